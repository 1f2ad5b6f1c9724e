// The test driver loaded as a host loads any driver: by full path, its
// exports bound by name, its records built as the IDE builds them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>

#include "driver_binding.h"
#include "driver_test_util.h"
#include "dynlib.h"
#include "obrecords.h"
#include "tokens.h"
#include "driver_session.h"
#include "session_stress.h"

using velmora::driver::test::TempDir;
using velmora::platform::issueToken;
using velmora::platform::tokenTarget;

namespace {

using velmora::driver::test::StatusLog;
constexpr auto onStatus = StatusLog::callback;

const char* kScripts =
    "[GET_REG21]\nt=G21\n"
    "[SET_REG21]\nt=S21 %02x%02x%02x\n"
    "[BRKSET_ID0]\nt=BS0 %x%x%x\n"
    "[BRKCLR_ONE]\nt=BC %x\n";

struct TestDriverModule : ::testing::Test, velmora::driver::test::DriverBinding {
  void SetUp() override {
    const char* home = std::getenv("VELMORA_HOME");
    oldHome = home ? home : "";
    ::setenv("VELMORA_HOME", dir.path().c_str(), 1);  // logs go to this installation
    ASSERT_TRUE(lib.open(std::string(VELMORA_BUILD_DIR) + "/tests/obTestDriver.so")) << lib.error();
    ASSERT_TRUE(bind(lib));
    setReply = lib.function<void (*)(const char*, unsigned, const void*, int)>("obTest_SetReply");
    setAnswer = lib.function<void (*)(const char*, unsigned)>("obTest_SetAnswer");
    postSignal = lib.function<void (*)(int)>("obTest_PostSignal");
    callsOf = lib.function<int (*)(char*, int)>("obTest_Calls");
    lib.function<void (*)()>("obTest_Clear")();
    scriptPath = dir.write("VexaTest.ini", kScripts);
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.linkKind = OB_LINK_USB;
    config.scriptPath = issueToken(scriptPath.c_str());
    StatusLog::clear();
  }
  void TearDown() override { ::setenv("VELMORA_HOME", oldHome.c_str(), 1); }

  ObHandle* openSession() {
    int error = -1;
    ObHandle* h = open(&config, onStatus, &error);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(error, 0);
    return h;
  }
  ObControlBlock block(uint32_t code, uint32_t v1 = 0, uint32_t v2 = 0) {
    ObControlBlock b{};
    b.code = code;
    b.value1 = v1;
    b.value2 = v2;
    return b;
  }
  int connect(ObHandle* h) {
    ObControlBlock b = block(OB_CTL_CONNECT);
    ObTargetSettings s{};
    s.size = sizeof s;
    std::memcpy(b.params, &s, sizeof s);
    return control(h, b);
  }
  std::string calls() {
    char buf[4096];
    callsOf(buf, sizeof buf);
    return buf;
  }
  std::string errorText(ObHandle* h, int* result = nullptr) {
    char buf[1024];
    int rc = lastError(h, buf, sizeof buf);
    if (result) *result = rc;
    return buf;
  }

  TempDir dir;
  std::string oldHome;
  velmora::platform::DynamicLibrary lib;
  void (*setReply)(const char*, unsigned, const void*, int);
  void (*setAnswer)(const char*, unsigned);
  void (*postSignal)(int);
  int (*callsOf)(char*, int);
  std::string scriptPath;
  ObConfigBlock config{};
};

}  // namespace

// A session as a host runs it: open with settings beside the script file,
// connect, run, a stop from the hardware, a failing operation and its text,
// a close that wakes the host's event thread, and the transfer log.
TEST_F(TestDriverModule, ASessionFromOpenToClose) {
  dir.write("driver.ini", "[EMULINK]\nLog=1\n");
  dir.write("ICEError.ini", "[DTL ERROR]\n0=The script file has no such command.\n");
  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(tokenTarget<char>(h->versionText), "HW: 1 FW: 2.3");
  EXPECT_STREQ(tokenTarget<char>(h->apiVersion), "obAPIv1.0 {{build_number}}");
  EXPECT_EQ(h->breakpointBase, 1u);
  EXPECT_EQ(h->breakpointCount, 4u);
  EXPECT_EQ(h->lastEventNumber, 4u);
  EXPECT_EQ(h->capabilityWord1, 2u);
  EXPECT_EQ(std::memcmp(&h->config, &config, sizeof config), 0);

  ASSERT_EQ(connect(h), 0);
  EXPECT_EQ(h->targetId, 0x00530001u);
  setReply("G21", 0, "\x00\xE0\xFF\x00", 4);
  ASSERT_EQ(control(h, block(OB_CTL_RUN)), 0);  // go from the program counter
  postSignal(0);                                // the target stopped by itself
  ObEventRecord event{};
  ASSERT_EQ(getEvent(h, &event, 5000, 1), 0);
  EXPECT_EQ(event.code, OB_EVENT_BREAK);

  // A register whose command has no section in the script file.
  ObControlBlock read = block(OB_CTL_READ_REGISTER);
  int32_t value = 0;
  read.params[0] = 0;
  read.params[1] = 5;
  read.params[2] = issueToken(&value);
  EXPECT_EQ(control(h, read), 1);
  int result = 0;
  EXPECT_EQ(errorText(h, &result), "DTL ERROR 0: The script file has no such command.");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(StatusLog::last(), "DTL ERROR 0: The script file has no such command.");

  auto waiter = std::async(std::launch::async, [&] {
    ObEventRecord e{};
    int rc = getEvent(h, &e, 60000, 1);
    return std::make_pair(rc, e.code);
  });
  // The host's event thread blocks in ob_GetEvent before the close; nothing
  // outside the driver can see it block, so give it a moment.
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(close(h), 0);
  EXPECT_EQ(waiter.get(), std::make_pair(0, int(OB_EVENT_CLOSED)));

  std::vector<std::string> logs;
  for (const auto& e : std::filesystem::directory_iterator(dir / "logs")) logs.push_back(e.path().filename());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("drvlog_", 0), 0u);
  EXPECT_EQ(logs[0].size(), std::string("drvlog_yymmddHHMMSS.txt").size());
  std::string log = velmora::driver::test::readAll(dir / ("logs/" + logs[0]));
  EXPECT_NE(log.find("Command: GET_REG21\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Command: GET_REG5\n"), std::string::npos) << log;
}

TEST_F(TestDriverModule, OpenFailures) {
  int error = -1;
  EXPECT_EQ(open(&config, onStatus, nullptr), nullptr);
  EXPECT_EQ(open(nullptr, onStatus, &error), nullptr);
  EXPECT_EQ(error, 2);
  error = -1;
  config.byteOrder = 1;
  EXPECT_EQ(open(&config, onStatus, &error), nullptr);
  EXPECT_EQ(error, 2);
  config.byteOrder = 2;
  config.scriptPath = 0;
  error = -1;
  EXPECT_EQ(open(&config, nullptr, &error), nullptr);
  EXPECT_EQ(error, 2);
}

TEST_F(TestDriverModule, ControlDispatch) {
  ObHandle* h = openSession();
  ASSERT_EQ(connect(h), 0);
  setReply("G21", 0, "\x00\x00\x00\x00", 4);
  lib.function<void (*)()>("obTest_Clear")();
  setReply("G21", 0, "\x00\x00\x00\x00", 4);
  for (uint32_t code : {271u, 275u, 0u}) EXPECT_EQ(control(h, block(code)), 2) << code;
  EXPECT_EQ(calls(), "");
  struct Case {
    uint32_t reset, stop;
    const char* calls;
  } cases[] = {
      {0, 0, "go -\n"},
      {1, 0, "reset\ngo -\n"},
      {1, 1, "reset\nstop\n"},
      {0, 1, "stop\n"},
  };
  for (const auto& c : cases) {
    lib.function<void (*)()>("obTest_Clear")();
    setReply("G21", 0, "\x00\x00\x00\x00", 4);
    EXPECT_EQ(control(h, block(OB_CTL_RUN, c.reset, c.stop)), 0);
    EXPECT_EQ(calls(), c.calls) << c.reset << c.stop;
    control(h, block(OB_CTL_RUN, 0, 1));
  }
  lib.function<void (*)()>("obTest_Clear")();
  setAnswer("reset", 11);
  EXPECT_EQ(control(h, block(OB_CTL_RUN, 1, 1)), 1);
  EXPECT_EQ(calls(), "reset\n");  // no stop after a failed reset
  EXPECT_EQ(errorText(h), "Command failed");
  EXPECT_EQ(close(h), 0);
}

TEST_F(TestDriverModule, MemoryEventsAndBreakpoints) {
  ObHandle* h = openSession();
  ASSERT_EQ(connect(h), 0);
  const char data[] = "VEXA";
  EXPECT_EQ(writeMem(h, 0, 0, 0xFFE000, 4, 0, data), 0);
  char back[5] = {};
  void* target = back;
  EXPECT_EQ(readMem(h, 0, 0, 0xFFE000, 4, 0, &target), 0);
  EXPECT_STREQ(back, "VEXA");
  EXPECT_EQ(readMem(h, 0, 0, 0, 0, 0, nullptr), 0);  // nothing to read needs no buffer

  ObEventRecord event{};
  EXPECT_EQ(getEvent(h, &event, 99, 1), 1);
  EXPECT_EQ(getEvent(h, &event, 100, 0), 1);  // empty queue, no wait
  // A wait on a quiet target ends with its time-out: no failure, an empty
  // record that a host's event thread passes over.
  const auto before = std::chrono::steady_clock::now();
  event.code = OB_EVENT_BREAK;
  EXPECT_EQ(getEvent(h, &event, 100, 1), 0);
  EXPECT_EQ(event.code, OB_EVENT_NONE);
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::milliseconds(200));
  ObEventSpec step{};
  step.kind = OB_KIND_STEP;
  EXPECT_EQ(setEvent(h, &step), 0);
  ASSERT_EQ(getEvent(h, &event, 100, 0), 0);
  EXPECT_EQ(event.code, OB_EVENT_BREAK);

  // Power loss is reported each time, reset once per change of state.
  for (int i = 0; i < 2; ++i) {
    postSignal(5);
    ASSERT_EQ(getEvent(h, &event, 5000, 1), 0);
    EXPECT_EQ(event.code, OB_EVENT_POWER_LOST);
  }
  postSignal(1);
  ASSERT_EQ(getEvent(h, &event, 5000, 1), 0);
  EXPECT_EQ(event.code, OB_EVENT_RESET);

  lib.function<void (*)()>("obTest_Clear")();
  ObEventSpec bp{};
  bp.kind = OB_KIND_BREAKPOINT;
  bp.subKind = OB_BP_ADDRESS;
  bp.eventNumber = 1;
  bp.address = 0xFFE002;
  EXPECT_EQ(setEvent(h, &bp), 0);
  bp.eventNumber = 0;
  EXPECT_EQ(setEvent(h, &bp), 1);  // index -1
  EXPECT_EQ(errorText(h), "Invalid Parameter");
  bp.subKind = 7;
  EXPECT_EQ(setEvent(h, &bp), 2);
  bp.kind = 99;
  EXPECT_EQ(setEvent(h, &bp), 2);
  clearEvent(h, 1);
  EXPECT_EQ(calls(), "setBreakpoint 0 16769026\nsetBreakpoint -1 16769026\nclearBreakpoint 0\n");
  EXPECT_EQ(close(h), 0);
}

TEST_F(TestDriverModule, BadHandlesAndVersions) {
  ObHandle closed{};
  char buf[8] = "";
  EXPECT_EQ(lastError(&closed, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "invalid");
  char full[64];
  EXPECT_EQ(lastError(nullptr, full, sizeof full), 1);
  EXPECT_STREQ(full, "invalid Obrin handle");
  EXPECT_EQ(close(nullptr), 1);
  EXPECT_EQ(close(&closed), 1);
  EXPECT_EQ(control(&closed, block(OB_CTL_RUN)), 1);
  ObEventRecord event{};
  EXPECT_EQ(getEvent(nullptr, &event, 100, 0), 1);
  EXPECT_EQ(getEvent(&closed, &event, 100, 1), 1);  // a refused handle fails a wait too

  auto info = lib.function<ObGetDllInfoFn>("tGetDllInfo");
  char* none = nullptr;
  EXPECT_EQ(info(&none, &none), 1);
  char version[16], build[16];
  char *v = version, *b = build;
  EXPECT_EQ(info(&v, &b), 1);
  EXPECT_STREQ(version, "1.10");
  EXPECT_STREQ(build, "23020901");
  char text[128];
  char* t = text;
  EXPECT_EQ(lib.function<ObGetVersionStringFn>("tGetVersionString")(&t), 1);
  EXPECT_STREQ(text, "USB/Draxi! Veyl Obrin DLL version 1.10 (23020901)");
}

// Without driver.ini, without the script file and without error texts,
// every failure still comes back as a code with a text.
TEST_F(TestDriverModule, MissingFilesGiveCodesAndTexts) {
  std::string absent = dir / "absent/none.ini";
  config.scriptPath = issueToken(absent.c_str());
  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(connect(h), 0);
  EXPECT_EQ(control(h, block(OB_CTL_RUN)), 1);  // the program counter's script is missing
  EXPECT_EQ(errorText(h), "DTL ERROR 0. Error Description can not be found in ICEError.ini");
  EXPECT_FALSE(std::filesystem::exists(dir / "logs"));  // Log defaults to 0
  EXPECT_EQ(close(h), 0);
}

// A thousand sessions closed while other threads read memory, wait for
// events and step on them: each call completes or answers 1, no close
// hangs, and the sanitizers find nothing.
TEST_F(TestDriverModule, SessionsCloseWhileOtherThreadsUseThem) {
  int round = 0;
  const auto figures = velmora::driver::test::stressSessions(
      *this,
      [&]() -> ObHandle* {
        if (++round % 100 == 0) lib.function<void (*)()>("obTest_Clear")();  // the calls it keeps
        ObHandle* h = openSession();
        if (h && connect(h) != 0) ADD_FAILURE() << "no connect";
        return h;
      },
      1000, 0xFFE000);
  EXPECT_EQ(figures.sessions, 1000);
  EXPECT_GT(figures.refusedAfter, 3000);
}
