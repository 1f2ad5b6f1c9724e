#include "transferlog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "driver_test_util.h"

using namespace velmora::driver;
using velmora::driver::test::TempDir;

namespace {
std::string text(int kind, std::initializer_list<int> bytes, bool flag = false) {
  std::string data;
  for (int b : bytes) data += static_cast<char>(b);
  return logRecordText(kind, data.data(), data.size(), flag);
}

// Points the installation (and so its logs folder) somewhere else for a test.
class HomeOverride {
 public:
  explicit HomeOverride(const std::string& home) {
    const char* old = std::getenv("VELMORA_HOME");
    if (old) old_ = old;
    ::setenv("VELMORA_HOME", home.c_str(), 1);
  }
  ~HomeOverride() {
    setTransferLog(false);
    ::setenv("VELMORA_HOME", old_.c_str(), 1);
  }

 private:
  std::string old_;
};
}  // namespace

TEST(TransferLog, RecordTexts) {
  EXPECT_EQ(text(LOG_PACKET, {0x08, 0x00, 0x00, 0x30}), "\n\tReceived Data Header:\t08000030\n");
  EXPECT_EQ(text(LOG_STREAM, {0x41, 0x03, 0x46, 0x46, 0x81, 0x20, 0x30, 0x30}),
            "\n\n\tReceiving Data Stream:\n\tA(0x 3)FF(0x8120)00\n");
  EXPECT_EQ(text(LOG_PACKET, {1, 2, 3, 4, 5, 6, 0x41, 0x82, 1, 2}),
            "\n\tReceived Data Header:\t010203040506\n\n\tReceiving Data Stream:\n\tA(0x820102)\n");
  // An escape cut off by the end of the data shows only what is there.
  EXPECT_EQ(text(LOG_STREAM, {0x82, 0x05}), "\n\n\tReceiving Data Stream:\n\t(0x8205)\n");
  EXPECT_EQ(text(LOG_REQUEST, {'A', 'B'}, true),
            "\n\t++++++++++++++++++++++++++++++++++++++++++++++\n\n\tDTL Algorithm:\n\tAB\n");
  EXPECT_EQ(text(LOG_COMMAND, {'A'}, true), "\n\t++++++++++++++++++++++++++++++++++++++++++++++\n\n\tCommand: \tA\n");
  EXPECT_EQ(text(LOG_REQUEST, {'A'}), "\tA\n");
  // 36 bytes fill one line of 72 digits; the 37th starts the next.
  std::string bytes(37, '\xAB'), expect = "\t";
  for (int i = 0; i < 36; ++i) expect += "AB";
  EXPECT_EQ(logRecordText(LOG_HEX, bytes.data(), bytes.size(), false), expect + "\n\tAB\n");
}

TEST(TransferLog, TimesAndTotal) {
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  tm.tm_hour = 10;
  tm.tm_isdst = -1;
  int64_t ten = std::mktime(&tm);
  std::string t = logTimesText({ten, 950}, {ten + 1, 20});
  EXPECT_NE(t.find("\n\tSend Time:\tTue Jan  2024  2 10:00:00.950\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\tReceive Time:\tTue Jan  2024  2 10:00:01.20."), std::string::npos) << t;
  EXPECT_NE(t.find("\n\tTotal time:\t70 milsecs\n\n"), std::string::npos) << t;
  EXPECT_EQ(logCommandText("STOP", ten), "\nTime:10:00:00\nCommand: STOP\n");
}

TEST(TransferLog, OneFilePerOpeningInLogsBesideBin) {
  TempDir home;
  HomeOverride override(home.path());
  logCommandName("DROPPED");  // logging off: nothing happens
  ASSERT_TRUE(setTransferLog(true));
  std::string first = transferLogPath();
  EXPECT_EQ(first.rfind(home / "logs/drvlog_", 0), 0u) << first;
  EXPECT_EQ(first.size(), (home / "logs/drvlog_").size() + 12 + 4);
  EXPECT_TRUE(setTransferLog(true));
  EXPECT_EQ(transferLogPath(), first);  // on twice keeps the file
  logCommandName("GET_REG21");
  logRecord(LOG_PACKET, std::string("\x08\x00\x00\x30", 4));
  closeTransferLog();
  logCommandName("AFTER_CLOSE");  // dropped until switched on again
  std::string written = test::readAll(first);
  EXPECT_NE(written.find("Command: GET_REG21\n"), std::string::npos);
  EXPECT_NE(written.find("\n\tReceived Data Header:\t08000030\n"), std::string::npos);
  EXPECT_EQ(written.find("DROPPED"), std::string::npos);
  EXPECT_FALSE(setTransferLog(false));
  EXPECT_EQ(test::readAll(first).find("AFTER_CLOSE"), std::string::npos);
}

TEST(TransferLog, ALogFolderThatCannotBeMadeReportsFalse) {
  TempDir home;
  home.write("blocker", "a file where a folder would go");
  HomeOverride override(home / "blocker");
  EXPECT_FALSE(setTransferLog(true));
  EXPECT_EQ(transferLogPath(), "");
}
