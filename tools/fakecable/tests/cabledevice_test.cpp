// The cable device's operations against the fake cable, in this process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cabledevice.h"
#include "driver_test_util.h"
#include "fakecable.h"
#include "flash.h"
#include "protocol.h"
#include "settings.h"
#include "tokens.h"
#include "usblink.h"

using namespace velmora;
using namespace velmora::driver;

namespace {

struct CableDevice : ::testing::Test {
  void SetUp() override {
    cable = std::make_shared<fakecable::FakeCable>(fakecable::Identity{},
                                                   std::string(VELMORA_BUILD_DIR) + "/bin/vexasim.so");
    ASSERT_TRUE(cable->start());
    platform::setUsbBackend(cable);
    for (const char* f : {"driver.ini", "ICEError.ini", "VexaFlash.ini"})
      std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/config/" + f, dir / f);
    registerLinkMaker(OB_LINK_USB, [] { return std::make_shared<ObUsbLink>(); });
    cableTiming().massEraseMs = 0;
    cableTiming().stopPollMs = 1;
    script = dir / "VexaFlash.ini";
    config.byteOrder = 2;
    config.linkKind = OB_LINK_USB;
    config.scriptPath = platform::issueToken(script.c_str());
    device = std::make_unique<ObUsbDevice>();
    ASSERT_EQ(device->open(&config), 0);
    settings.size = sizeof settings;
    settings.debugClock = 20000000;
    settings.adlMode = 1;
    settings.agentRamAddress = 0xFFC000;
    settings.agentRamSize = 4096;
    ASSERT_EQ(device->connect(&settings), 0);
  }
  void TearDown() override {
    device.reset();
    platform::setUsbBackend(nullptr);
    setCommandScriptPath("");
  }
  size_t requestsSince(size_t mark, const std::string& prefix) {
    auto r = cable->requests();
    size_t n = 0;
    for (size_t i = mark; i < r.size(); ++i) n += r[i].rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<int32_t> events() {
    std::vector<int32_t> codes;
    ObEventRecord e{};
    while (device->getEvent(&e, false) == 0) codes.push_back(e.code);
    return codes;
  }

  test::TempDir dir;
  std::shared_ptr<fakecable::FakeCable> cable;
  std::string script;
  ObConfigBlock config{};
  ObTargetSettings settings{};
  std::unique_ptr<ObUsbDevice> device;
};

}  // namespace

TEST_F(CableDevice, RunControlAndBreakpoints) {
  const uint8_t program[] = {0x00, 0x00, 0x00, 0x00, 0x18, 0xFA};  // NOPs, then a jump back to them
  ASSERT_EQ(device->writeMemory(0, 0xFFE000, sizeof program, program), 0);
  // Stopping a stopped target sends nothing.
  size_t mark = cable->requests().size();
  EXPECT_EQ(device->stop(), 0);
  EXPECT_EQ(cable->requests().size(), mark);
  // step(3) queues three breaks.
  uint32_t start = 0xFFE000;
  ASSERT_EQ(device->writeRegister(0, 21, start), 0);
  EXPECT_EQ(device->step(3), 0);
  EXPECT_EQ(events(), (std::vector<int32_t>{2, 2, 2}));
  // Going from an address that holds a breakpoint steps off it first.
  ASSERT_EQ(device->setBreakpoint(0, 0xFFE000), 0);
  mark = cable->requests().size();
  ASSERT_EQ(device->go(&start), 0);
  EXPECT_EQ(requestsSince(mark, "STEP;"), 1u);
  ObEventRecord e{};
  ASSERT_EQ(device->getEvent(&e, true), 0);  // back round the loop to the breakpoint
  EXPECT_EQ(e.code, OB_EVENT_BREAK);
  // A breakpoint set while the target runs stops it and starts it again.
  ASSERT_EQ(device->clearBreakpoint(0), 0);
  ASSERT_EQ(device->go(nullptr), 0);
  mark = cable->requests().size();
  ASSERT_EQ(device->setBreakpoint(1, 0xFFE002), 0);
  EXPECT_EQ(requestsSince(mark, "STOP;"), 1u);
  EXPECT_EQ(requestsSince(mark, "GO;"), 1u);
  ASSERT_EQ(device->getEvent(&e, true), 0);
  EXPECT_EQ(e.code, OB_EVENT_BREAK);
  int32_t pc = 0;
  ASSERT_EQ(device->readRegister(0, 21, &pc), 0);
  EXPECT_EQ(pc, 0xFFE002);
  EXPECT_EQ(device->setBreakpoint(4, 0), 1);  // no fifth breakpoint
}

TEST_F(CableDevice, AgentRamIsGivenBackAndKept) {
  // The program's data in the agent's RAM survives the RAM test.
  std::vector<uint8_t> data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(device->writeMemory(0, 0xFFC000, 4096, data.data()), 0);
  uint32_t record[2] = {0, 0xFFFFFFFFu};
  ASSERT_EQ(device->eraseInternalFlash(record), 0);
  EXPECT_EQ(device->agentMode(), 6);
  // A read that ends where the agent's area begins keeps the agent; one
  // byte more gives the area back.
  uint8_t b[2];
  ASSERT_EQ(device->readMemory(0, 0xFFBFFF, 1, b), 0);
  EXPECT_EQ(device->agentMode(), 6);
  ASSERT_EQ(device->readMemory(0, 0xFFBFFF, 2, b), 0);
  EXPECT_EQ(device->agentMode(), 7);
  std::vector<uint8_t> back(4096);
  ASSERT_EQ(device->readMemory(0, 0xFFC000, 4096, back.data()), 0);
  EXPECT_EQ(back, data);
  // Count 0 erases nothing.
  uint32_t none[2] = {0, 0};
  EXPECT_EQ(device->eraseInternalFlash(none), 0);
}

TEST_F(CableDevice, ProgrammingLoadsTheLoaderOnce) {
  uint32_t erase[2] = {0, 0xFFFFFFFFu};
  ASSERT_EQ(device->eraseInternalFlash(erase), 0);
  uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t record[4] = {0, 0x100, platform::issueToken(data), 8};
  size_t mark = cable->requests().size();
  ASSERT_EQ(device->programInternalFlash(record), 0);
  record[1] = 0x200;
  ASSERT_EQ(device->programInternalFlash(record), 0);
  EXPECT_EQ(requestsSince(mark, "FLD"), 1u);
  uint8_t back[8];
  ASSERT_EQ(device->readMemory(0, 0x200, 8, back), 0);
  EXPECT_EQ(std::memcmp(back, data, 8), 0);
  platform::releaseTokenOf(data);
}

TEST_F(CableDevice, RegistersAndStatus) {
  std::vector<uint8_t> image(kRegisterImageSize);
  ASSERT_EQ(device->writeRegister(0, 21, 0xFFE123), 0);
  ASSERT_EQ(device->readAllRegisters(image.data()), 0);
  uint32_t pc;
  std::memcpy(&pc, image.data(), 4);
  EXPECT_EQ(pc, 0xFFE123u);
  // The program counter's bytes end the bulk image after the 4-byte word.
  EXPECT_EQ(image[4 + 41], 0x23);
  int32_t state = -1;
  EXPECT_EQ(device->getTargetStatus(&state), 0);
  EXPECT_EQ(state, OB_STATE_STOPPED);
  bool halted = true;
  EXPECT_EQ(device->isInHaltOrSleep(&halted), 0);
  EXPECT_FALSE(halted);
  EXPECT_EQ(device->writeRegister(2, 0, 0), 1);  // unknown register kind
}
