// The three link drivers as the IDE loads them, each against the fake cable
// program: obVexaEthernet.so and obVexaHollin.so over `fakecable --tcp`,
// obVexaSerial.so over `fakecable --pty`, a program run to a breakpoint on
// the fake cable's simulator and its registers read back.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "driver_binding.h"
#include "driver_test_util.h"
#include "dynlib.h"
#include "obrecords.h"
#include "process.h"
#include "tokens.h"

using namespace velmora;
using namespace velmora::driver;

namespace {

std::mutex statusGuard;
std::vector<std::string> statusTexts;
void onStatus(const char* text) {
  std::lock_guard<std::mutex> g(statusGuard);
  statusTexts.push_back(text);
}
std::string lastStatus() {
  std::lock_guard<std::mutex> g(statusGuard);
  return statusTexts.empty() ? std::string() : statusTexts.back();
}

// The fake cable program, and the last word of the line it prints for a
// transport (the port or the terminal's path).
class CableProgram {
 public:
  bool start(const std::vector<std::string>& arguments) {
    platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/fakecable"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    if (!child_.start(options)) return false;
    for (int i = 0; i < 100 && output_.find('\n') == std::string::npos; ++i)
      child_.readOutput([this](const char* d, size_t n, bool isError) { if (!isError) output_.append(d, n); }, 100);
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

struct LinkDriver : ::testing::Test, test::DriverBinding {
  void SetUp() override {
    for (const char* name : {"driver.ini", "ICEError.ini", "VexaFlash.ini"})
      dir.write(name, test::readAll(std::string(VELMORA_BUILD_DIR) + "/config/" + name));
    script = dir / "VexaFlash.ini";
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.scriptPath = platform::issueToken(script.c_str());
    statusTexts.clear();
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
  int32_t readRegister(ObHandle* h, uint32_t id) {
    int32_t value = -1;
    EXPECT_EQ(controlWith(h, OB_CTL_READ_REGISTER, {0, id, platform::issueToken(&value)}), 0);
    platform::releaseTokenOf(&value);
    return value;
  }
  // Connects, runs LD A,2Ah; NOP; HALT to a breakpoint on the NOP and reads
  // the registers back.
  void runToBreakpoint(ObHandle* h) {
    ObControlBlock b{};
    b.code = OB_CTL_CONNECT;
    ObTargetSettings s{};
    s.size = sizeof s;
    std::strcpy(s.cpuName, "VEXAP53");
    s.clockFrequency = s.debugClock = 20000000;
    s.adlMode = 1;
    s.splStack = 0xFFFF00;
    s.spsStack = 0xFF00;
    s.agentRamAddress = 0xFFC000;
    s.agentRamSize = 4096;
    std::memcpy(b.params, &s, sizeof s);
    ASSERT_EQ(control(h, b), 0) << lastStatus();
    EXPECT_EQ(h->targetId, 0x00530001u);
    const uint8_t program[] = {0x3E, 0x2A, 0x00, 0x76};
    ASSERT_EQ(writeMem(h, 0, 0, 0xFFE000, sizeof program, 0, program), 0);
    ASSERT_EQ(controlWith(h, OB_CTL_WRITE_REGISTER, {0, 21, 0xFFE000}), 0);
    ObEventSpec bp{};
    bp.kind = OB_KIND_BREAKPOINT;
    bp.subKind = OB_BP_ADDRESS;
    bp.eventNumber = 1;
    bp.address = 0xFFE002;
    ASSERT_EQ(setEvent(h, &bp), 0);
    ASSERT_EQ(controlWith(h, OB_CTL_RUN, {}), 0);
    ObEventRecord event{};
    ASSERT_EQ(getEvent(h, &event, 5000, 1), 0);
    EXPECT_EQ(event.code, OB_EVENT_BREAK);
    EXPECT_EQ(readRegister(h, 0), 0x2A);
    EXPECT_EQ(readRegister(h, 21), 0xFFE002);
  }

  test::TempDir dir;
  std::string script;
  platform::DynamicLibrary lib;
  ObConfigBlock config{};
};

}  // namespace

TEST_F(LinkDriver, EthernetAndPodRunAProgram) {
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

TEST_F(LinkDriver, SerialRunsAProgramWithEventPolling) {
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

TEST_F(LinkDriver, BadPortsEndWithTheirTexts) {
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
