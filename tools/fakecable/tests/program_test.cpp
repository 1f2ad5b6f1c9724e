// The fake cable as a developer runs it: the program serving its socket,
// and a host that finds the cable there through VELMORA_FAKE_USB.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dynlib.h"
#include "obrecords.h"
#include "process.h"
#include "tokens.h"

using namespace velmora;

namespace {
std::string bin(const std::string& name) { return std::string(VELMORA_BUILD_DIR) + "/bin/" + name; }
// The fake cable is a test tool, built beside the tests.
std::string testBin(const std::string& name) { return std::string(VELMORA_BUILD_DIR) + "/tests/" + name; }

// The first line the child writes, within timeoutMs.
std::string firstLine(int fd, int timeoutMs) {
  std::string line;
  char c;
  while (line.empty() || line.back() != '\n') {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || ::read(fd, &c, 1) != 1) break;
    line += c;
  }
  return line;
}
}  // namespace

TEST(FakeCableProgram, AHostFindsTheCableOnItsSocket) {
  auto dir = std::filesystem::temp_directory_path() / ("velmora-fakecable-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* f : {"driver.ini", "ICEError.ini", "VexaFlash.ini"})
    std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/config/" + f, dir / f,
                               std::filesystem::copy_options::overwrite_existing);
  std::string socket = (dir / "usb.sock").string();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  platform::ChildProcess child;
  platform::SpawnOptions options;
  options.argv = {testBin("fakecable"), "--usb", socket};
  options.outputFd = fds[1];
  ASSERT_TRUE(child.start(options)) << child.error();
  ::close(fds[1]);
  std::string ready = firstLine(fds[0], 10000);
  ::close(fds[0]);
  ASSERT_EQ(ready, "fakecable: cable VEYL0001 on " + socket + "\n");

  ::setenv("VELMORA_FAKE_USB", socket.c_str(), 1);
  {
    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.open(bin("obVexaUsb.so"))) << lib.error();
    std::string script = (dir / "VexaFlash.ini").string();
    ObConfigBlock config{};
    config.byteOrder = 2;
    config.linkKind = OB_LINK_USB;
    config.scriptPath = platform::issueToken(script.c_str());
    int error = -1;
    ObHandle* h = lib.function<ObOpenFn>("ob_Open")(&config, nullptr, &error);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(platform::tokenTarget<char>(h->versionText), "HW: 2 FW: 1.4");
    EXPECT_EQ(lib.function<ObCloseFn>("ob_Close")(h), 0);
  }
  ::unsetenv("VELMORA_FAKE_USB");
  ::kill(child.pid(), SIGTERM);
  std::string out, err;
  child.readAll(out, err, 10000);
  std::filesystem::remove_all(dir);
}

TEST(FakeCableProgram, RefusesAMissingSocket) {
  platform::ChildProcess child;
  platform::SpawnOptions options;
  options.argv = {testBin("fakecable")};
  ASSERT_TRUE(child.start(options));
  std::string out, err;
  child.readAll(out, err, 10000);
  EXPECT_NE(err.find("usage: fakecable --usb <socket>"), std::string::npos);
}
