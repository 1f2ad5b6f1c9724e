// The three link drivers as the IDE loads them, each against the fake cable
// program: obVexaEthernet.so and obVexaHollin.so over `fakecable --tcp`,
// obVexaSerial.so over `fakecable --pty`, a program run to a breakpoint on
// the fake cable's simulator and its registers read back.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_binding.h"
#include "driver_session.h"
#include "driver_test_util.h"
#include "dynlib.h"
#include "obrecords.h"
#include "process.h"
#include "session_stress.h"
#include "tokens.h"

using namespace velmora;
using namespace velmora::driver;

namespace {

using test::StatusLog;
constexpr auto onStatus = StatusLog::callback;
std::string lastStatus() { return StatusLog::last(); }

// The fake cable program, and the last word of the line it prints for a
// transport (the port or the terminal's path).
class CableProgram {
 public:
  bool start(const std::vector<std::string>& arguments) {
    platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/tests/fakecable"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    if (!child_.start(options)) return false;
    for (int i = 0; i < 100 && output_.find('\n') == std::string::npos; ++i)
      child_.readOutput(
          [this](const char* d, size_t n, bool isError) {
            if (!isError) output_.append(d, n);
          },
          100);
    return output_.find('\n') != std::string::npos;
  }
  std::string where() const {
    std::string line = output_.substr(0, output_.find('\n'));
    return line.substr(line.rfind(' ') + 1);
  }
  ~CableProgram() { child_.kill(SIGTERM); }

 private:
  platform::ChildProcess child_;
  std::string output_;
};

struct CableDriver : ::testing::Test, test::DriverBinding {
  void SetUp() override {
    for (const char* name : {"driver.ini", "ICEError.ini", "VexaFlash.ini"})
      dir.write(name, test::readAll(std::string(VELMORA_BUILD_DIR) + "/config/" + name));
    script = dir / "VexaFlash.ini";
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.scriptPath = platform::issueToken(script.c_str());
    StatusLog::clear();
  }
  void load(const char* driver) {
    ASSERT_TRUE(lib.open(std::string(VELMORA_BUILD_DIR) + "/bin/" + driver)) << lib.error();
    ASSERT_TRUE(bind(lib));
  }
  void network(const std::string& port) {
    config.linkKind = OB_LINK_NETWORK;
    std::strcpy(reinterpret_cast<char*>(config.linkData), "127.0.0.1");
    uint32_t p = static_cast<uint32_t>(std::stoul(port.substr(port.rfind(':') + 1)));
    std::memcpy(config.linkData + 16, &p, 4);
  }
  int controlWith(ObHandle* h, uint32_t code, std::initializer_list<uint32_t> params) {
    ObControlBlock b{};
    b.code = code;
    size_t i = 0;
    for (uint32_t p : params) b.params[i++] = p;
    return control(h, b);
  }
  // Connects and runs the breakpoint program on the fake cable's target.
  void runToBreakpoint(ObHandle* h) {
    ASSERT_EQ(control(h, test::connectBlock()), 0) << lastStatus();
    EXPECT_EQ(h->targetId, 0x00530001u);
    test::runToBreakpoint(*this, h);
  }

  test::TempDir dir;
  std::string script;
  platform::DynamicLibrary lib;
  ObConfigBlock config{};
};

}  // namespace

TEST_F(CableDriver, EthernetAndPodRunAProgram) {
  for (const char* driver : {"obVexaEthernet.so", "obVexaHollin.so"}) {
    SCOPED_TRACE(driver);
    CableProgram cable;
    ASSERT_TRUE(cable.start({"--tcp", "0"}));
    load(driver);
    network(cable.where());
    int error = -1;
    ObHandle* h = open(&config, onStatus, &error);
    ASSERT_NE(h, nullptr) << lastStatus();
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(platform::tokenTarget<char>(h->versionText), "HW: 2 FW: 1.4");
    runToBreakpoint(h);
    EXPECT_EQ(close(h), 0);
    lib.close();
  }
}

TEST_F(CableDriver, SerialRunsAProgramWithEventPolling) {
  CableProgram cable;
  ASSERT_TRUE(cable.start({"--pty"}));
  dir.write("driver.ini", test::readAll(dir / "driver.ini") + "COM3=" + cable.where() + "\n");
  load("obVexaSerial.so");
  config.linkKind = OB_LINK_SERIAL;
  config.linkData[1] = 3;
  uint32_t baud = 115200;
  std::memcpy(config.linkData + 4, &baud, 4);
  int error = -1;
  ObHandle* h = open(&config, onStatus, &error);
  ASSERT_NE(h, nullptr) << lastStatus();
  EXPECT_EQ(error, 0);
  runToBreakpoint(h);
  // The serial cable takes no firmware.
  EXPECT_EQ(controlWith(h, OB_CTL_UPGRADE_FIRMWARE, {0, 0}), 2);
  EXPECT_EQ(close(h), 0);
}

TEST_F(CableDriver, BadPortsEndWithTheirTexts) {
  load("obVexaEthernet.so");
  network("127.0.0.1:1");  // nothing listens on port 1 of the loopback
  int error = -1;
  EXPECT_EQ(open(&config, onStatus, &error), nullptr);
  EXPECT_EQ(lastStatus().rfind("WINSOCK ERROR 10061: ", 0), 0u) << lastStatus();
  lib.close();
  load("obVexaSerial.so");
  config.linkKind = OB_LINK_SERIAL;
  config.linkData[1] = 7;
  dir.write("driver.ini", test::readAll(dir / "driver.ini") + "COM7=" + dir.path() + "/no-such-port\n");
  EXPECT_EQ(open(&config, onStatus, &error), nullptr);
  EXPECT_EQ(lastStatus().rfind("SERIAL ERROR 5: ", 0), 0u) << lastStatus();
}

// Sessions of each link driver on the fake cable, closed while other
// threads read memory, wait for events and step on them: each call
// completes or answers 1 and no close hangs. Fewer rounds than for the
// other drivers: a network session takes some 70 ms to open, a serial one
// 1.5 s (its line set-up).
TEST_F(CableDriver, SessionsCloseWhileOtherThreadsUseThem) {
  struct Way {
    const char* driver;
    std::vector<std::string> arguments;
    int rounds;
  };
  for (const Way& way : {Way{"obVexaEthernet.so", {"--tcp", "0"}, 100}, Way{"obVexaHollin.so", {"--tcp", "0"}, 50},
                         Way{"obVexaSerial.so", {"--pty"}, 6}}) {
    SCOPED_TRACE(way.driver);
    CableProgram cable;
    ASSERT_TRUE(cable.start(way.arguments));
    load(way.driver);
    if (way.arguments[0] == "--tcp") {
      network(cable.where());
    } else {
      dir.write("driver.ini",
                test::readAll(std::string(VELMORA_BUILD_DIR) + "/config/driver.ini") + "COM3=" + cable.where() + "\n");
      config.linkKind = OB_LINK_SERIAL;
      config.linkData[1] = 3;
      uint32_t baud = 115200;
      std::memcpy(config.linkData + 4, &baud, 4);
    }
    const auto figures = test::stressSessions(
        *this,
        [&]() -> ObHandle* {
          int error = -1;
          ObHandle* h = open(&config, onStatus, &error);
          if (h) EXPECT_EQ(control(h, test::connectBlock()), 0) << lastStatus();
          return h;
        },
        way.rounds, 0xFFE000);
    EXPECT_EQ(figures.sessions, way.rounds);
    lib.close();
    if (::testing::Test::HasFailure()) return;
  }
}
