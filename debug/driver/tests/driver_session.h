// What the tests of the cable drivers share for a session as the IDE runs
// one: the host's status callback with its texts kept, the target settings
// of the fake cable's CPU, and a program run to a breakpoint.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "driver_binding.h"
#include "obrecords.h"
#include "tokens.h"

namespace velmora::driver::test {

// The status texts a driver passed to its host, in order.
class StatusLog {
 public:
  static void callback(const char* text) {
    std::lock_guard<std::mutex> g(guard());
    texts().push_back(text);
  }
  static std::string last() {
    std::lock_guard<std::mutex> g(guard());
    return texts().empty() ? std::string() : texts().back();
  }
  static std::vector<std::string> all() {
    std::lock_guard<std::mutex> g(guard());
    return texts();
  }
  static void clear() {
    std::lock_guard<std::mutex> g(guard());
    texts().clear();
  }

 private:
  static std::mutex& guard() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
  }
};

// Control 260 for the fake cable's VexaP53 at 20 MHz.
inline ObControlBlock connectBlock() {
  ObControlBlock b{};
  b.code = OB_CTL_CONNECT;
  ObTargetSettings s{};
  s.size = sizeof s;
  std::strcpy(s.cpuName, "VEXAP53");
  s.clockFrequency = s.debugClock = 20000000;
  s.adlMode = 1;
  s.resetPc = 0;
  s.splStack = 0xFFFF00;
  s.spsStack = 0xFF00;
  s.agentRamAddress = 0xFFC000;
  s.agentRamSize = 4096;
  std::memcpy(b.params, &s, sizeof s);
  return b;
}

inline int32_t readRegister(DriverBinding& d, ObHandle* h, uint32_t id) {
  ObControlBlock b{};
  b.code = OB_CTL_READ_REGISTER;
  int32_t value = -1;
  b.params[0] = 0;
  b.params[1] = id;
  b.params[2] = platform::issueToken(&value);
  EXPECT_EQ(d.control(h, b), 0);
  platform::releaseTokenOf(&value);
  return value;
}

// On a connected session: LD A,2Ah; NOP; HALT run from FFE000h to a
// breakpoint on the NOP, then A and the program counter read back.
inline void runToBreakpoint(DriverBinding& d, ObHandle* h) {
  const uint8_t program[] = {0x3E, 0x2A, 0x00, 0x76};
  ASSERT_EQ(d.writeMem(h, 0, 0, 0xFFE000, sizeof program, 0, program), 0);
  ObControlBlock pc{};
  pc.code = OB_CTL_WRITE_REGISTER;
  pc.params[1] = 21;
  pc.params[2] = 0xFFE000;
  ASSERT_EQ(d.control(h, pc), 0);
  ObEventSpec bp{};
  bp.kind = OB_KIND_BREAKPOINT;
  bp.subKind = OB_BP_ADDRESS;
  bp.eventNumber = 1;
  bp.address = 0xFFE002;
  ASSERT_EQ(d.setEvent(h, &bp), 0);
  ObControlBlock run{};
  run.code = OB_CTL_RUN;
  ASSERT_EQ(d.control(h, run), 0);
  ObEventRecord event{};
  ASSERT_EQ(d.getEvent(h, &event, 5000, 1), 0);
  EXPECT_EQ(event.code, OB_EVENT_BREAK);
  EXPECT_EQ(readRegister(d, h, 0), 0x2A);
  EXPECT_EQ(readRegister(d, h, 21), 0xFFE002);
}

}  // namespace velmora::driver::test
