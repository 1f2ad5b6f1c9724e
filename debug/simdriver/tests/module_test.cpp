// bin/obVexaSim.so loaded as a host loads it, its exports bound by name and
// its records built as the IDE builds them, over the stand-in simulator
// fakesim.so (built beside the tests), which records every call the driver
// makes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "driver_binding.h"
#include "dynlib.h"
#include "obrecords.h"
#include "session_stress.h"
#include "test_util.h"
#include "tokens.h"

namespace {

using velmora::platform::DynamicLibrary;
using velmora::platform::issueToken;
using velmora::platform::test::binPath;
using velmora::platform::test::TempDir;
using velmora::platform::test::testBinPath;

// The device states the status control reports.
enum : int32_t { OB_STATE_RUNNING = 2, OB_STATE_STOPPED = 3, OB_STATE_HALTED = 4 };

std::mutex messageGuard;
std::vector<std::string> messages;
void onMessage(const char* text) {
  std::lock_guard<std::mutex> g(messageGuard);
  messages.push_back(text);
}
bool said(const std::string& text) {
  std::lock_guard<std::mutex> g(messageGuard);
  for (const auto& m : messages)
    if (m == text) return true;
  return false;
}

std::mutex sinkGuard;
std::string sunk[2];
std::vector<int> sunkLengths;
void sink0(const char* text, int length) {
  std::lock_guard<std::mutex> g(sinkGuard);
  sunk[0].append(text, static_cast<size_t>(length));
  sunkLengths.push_back(length);
}
void sink1(const char* text, int length) {
  std::lock_guard<std::mutex> g(sinkGuard);
  sunk[1].append(text, static_cast<size_t>(length));
}

// The records the IDE sends, built once for the stand-in and the real
// simulator alike.
ObControlBlock connectBlock(const char* cpu = "VexaR26", uint32_t clock = 20000000, uint32_t size = 1136) {
  ObControlBlock b{};
  b.code = OB_CTL_CONNECT;
  ObTargetSettings s{};
  s.size = size;
  std::strncpy(s.cpuName, cpu, sizeof s.cpuName - 1);
  s.clockFrequency = clock;
  std::memcpy(b.params, &s, sizeof s);
  return b;
}
ObControlBlock runBlock(uint32_t resetFlag, uint32_t stopFlag) {
  ObControlBlock b{};
  b.code = OB_CTL_RUN;
  b.value1 = resetFlag;
  b.value2 = stopFlag;
  return b;
}
ObEventSpec breakpointSpec(uint32_t number, uint32_t address) {
  ObEventSpec e{};
  e.kind = OB_KIND_BREAKPOINT;
  e.subKind = OB_BP_ADDRESS;
  e.eventNumber = number;
  e.address = address;
  return e;
}

struct SimDriver : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(fake.open(testBinPath("fakesim.so"))) << fake.error();
    ASSERT_TRUE(driver.open(binPath("obVexaSim.so"))) << driver.error();
    open = driver.function<ObOpenFn>("ob_Open");
    close = driver.function<ObCloseFn>("ob_Close");
    control = driver.function<ObControlFn>("ob_Control");
    readMem = driver.function<ObReadMemFn>("ob_ReadMem");
    writeMem = driver.function<ObWriteMemFn>("ob_WriteMem");
    setEvent = driver.function<ObSetEventFn>("ob_SetEvent");
    clearEvent = driver.function<ObClearEventFn>("ob_ClearEvent");
    getEvent = driver.function<ObGetEventFn>("ob_GetEvent");
    lastError = driver.function<ObGetLastErrorFn>("ob_GetLastError");
    getCycles = driver.function<ObGetClockCyclesFn>("tGetClockCycles");
    setCycles = driver.function<ObSetClockCyclesFn>("tSetClockCycles");
    openComm = driver.function<ObOpenCommFn>("tOpenComm");
    closeComm = driver.function<ObCloseCommFn>("tCloseComm");
    ASSERT_TRUE(open && close && control && readMem && writeMem && setEvent && clearEvent && getEvent && lastError &&
                getCycles && setCycles && openComm && closeComm);
    fakeCalls = fake.function<int (*)(char*, int)>("fake_calls");
    fake.function<void (*)()>("fake_clear")();
    fake.function<void (*)(int)>("fake_setStatus")(-1);
    waitRunning = fake.function<bool (*)(int)>("fake_waitRunning");
    running = fake.function<bool (*)()>("fake_running");
    hit = fake.function<void (*)()>("fake_hit");
    messages.clear();
    for (auto& s : sunk) s.clear();
    sunkLengths.clear();
    config.hostWord0 = 3;
    config.byteOrder = 2;
    setOpenText(fakes() + "|SimCore=fakesim.so|SimUART=Tuart.so|SimTimer=Ttimer.so");
  }
  void TearDown() override {
    for (ObHandle* h : handles) close(h);
    velmora::platform::releaseToken(config.scriptPath);
  }

  static std::string bin() { return std::string(VELMORA_BUILD_DIR) + "/bin"; }
  // The stand-in simulators live beside the tests, not in the installation.
  static std::string fakes() { return std::string(VELMORA_BUILD_DIR) + "/tests"; }
  void setOpenText(const std::string& text) {
    openText = text;
    config.scriptPath = issueToken(openText.c_str());
  }
  ObHandle* openSession(int* error = nullptr) {
    int e = -1;
    ObHandle* h = open(&config, onMessage, &e);
    if (error) *error = e;
    if (h) handles.push_back(h);
    return h;
  }
  void closeSession(ObHandle* h) {
    std::erase(handles, h);
    EXPECT_EQ(close(h), 0);
  }
  int connect(ObHandle* h, const char* cpu = "VexaR26", uint32_t clock = 20000000, uint32_t size = 1136) {
    return control(h, connectBlock(cpu, clock, size));
  }
  ObHandle* connected(const char* cpu = "VexaR26") {
    ObHandle* h = openSession();
    EXPECT_NE(h, nullptr);
    if (h) {
      EXPECT_EQ(connect(h, cpu), 0);
    }
    clearCalls();
    return h;
  }
  int run(ObHandle* h, uint32_t resetFlag, uint32_t stopFlag) { return control(h, runBlock(resetFlag, stopFlag)); }
  int ctl(ObHandle* h, uint32_t code, uint32_t value1 = 0, std::vector<uint32_t> params = {}) {
    ObControlBlock b{};
    b.code = code;
    b.value1 = value1;
    for (size_t i = 0; i < params.size(); ++i) b.params[i] = params[i];
    return control(h, b);
  }
  int32_t status(ObHandle* h) {
    int32_t s = -1;
    const uint32_t token = issueToken(&s);
    EXPECT_EQ(ctl(h, OB_CTL_TARGET_STATUS, 0, {token}), 0);
    velmora::platform::releaseToken(token);
    return s;
  }
  int breakpoint(ObHandle* h, uint32_t number, uint32_t address) {
    ObEventSpec e = breakpointSpec(number, address);
    return setEvent(h, &e);
  }
  // The next queued event's code, or 0 when none is queued (wait: block).
  int32_t event(ObHandle* h, bool wait = false) {
    ObEventRecord r{};
    return getEvent(h, &r, 100, wait) == 0 ? r.code : 0;
  }
  std::string calls() {
    std::vector<char> buf(static_cast<size_t>(fakeCalls(nullptr, 0)) + 1);
    fakeCalls(buf.data(), static_cast<int>(buf.size()));
    return buf.data();
  }
  void clearCalls() { fake.function<void (*)()>("fake_clear")(); }
  std::string errorText(ObHandle* h) {
    char text[256] = "";
    lastError(h, text, sizeof text);
    return text;
  }

  DynamicLibrary fake, driver;
  ObOpenFn open;
  ObCloseFn close;
  ObControlFn control;
  ObReadMemFn readMem;
  ObWriteMemFn writeMem;
  ObSetEventFn setEvent;
  ObClearEventFn clearEvent;
  ObGetEventFn getEvent;
  ObGetLastErrorFn lastError;
  ObGetClockCyclesFn getCycles;
  ObSetClockCyclesFn setCycles;
  ObOpenCommFn openComm;
  ObCloseCommFn closeComm;
  int (*fakeCalls)(char*, int);
  bool (*waitRunning)(int);
  bool (*running)();
  void (*hit)();
  std::string openText;
  ObConfigBlock config{};
  std::vector<ObHandle*> handles;
};

TEST_F(SimDriver, BadOpenTextsLoadNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir / "bin");
  std::filesystem::copy_file(testBinPath("fakesim.so"), dir / "x.so");
  const std::string texts[] = {
      bin() + "|SimUART=Tuart.so",         bin() + "|SimCore=|SimUART=Tuart.so", dir / "bin" + "|SimCore=../x.so",
      dir.path() + "|SimCore=bin/../x.so", bin() + "|SimCore=missing.so",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    setOpenText(text);
    messages.clear();
    int error = -1;
    EXPECT_EQ(openSession(&error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_TRUE(said("Failed to load simulator DLL"));
  }
  EXPECT_EQ(dlopen((dir / "x.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(calls(), "");

  // A record the driver cannot use at all.
  int error = -1;
  EXPECT_EQ(open(nullptr, onMessage, &error), nullptr);
  EXPECT_EQ(error, 2);
  config.byteOrder = 1;
  messages.clear();
  EXPECT_EQ(openSession(&error), nullptr);
  EXPECT_TRUE(said("Invalid Parameter"));
}

TEST_F(SimDriver, MissingExportFailsWithItsOwnCode) {
  setOpenText(fakes() + "|SimCore=fakesim_nostop.so|SimUART=Tuart.so");
  int error = -1;
  EXPECT_EQ(openSession(&error), nullptr);
  EXPECT_EQ(error, 2);
  EXPECT_TRUE(said("Failed to get procedure address"));
}

TEST_F(SimDriver, WindowsNameAndDefaultFolder) {
  // An empty folder is the installation's own: there the real simulator.
  for (const std::string& text : {fakes() + "|SimCore=fakesim.dll", std::string("|SimCore=vexasim.so")}) {
    setOpenText(text);
    ObHandle* h = openSession();
    ASSERT_NE(h, nullptr) << text;
    EXPECT_EQ(connect(h), 0);
    closeSession(h);
  }
}

TEST_F(SimDriver, ConnectInitialisesOnceAndOpensTheModels) {
  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(connect(h, "VexaR17", 20000000), 0);
  EXPECT_EQ(calls(),
            "init_target VexaR17 20.0000\n"
            "Tperipheral_open Tuart 0 with callback\n"
            "Tperipheral_open Tuart 1 with callback\n"
            "Tperipheral_open Ttimer 0\nTperipheral_open Ttimer 1\n"
            "Tperipheral_open Ttimer 2\nTperipheral_open Ttimer 3\n");
  EXPECT_EQ(status(h), OB_STATE_STOPPED);
  clearCalls();
  EXPECT_EQ(connect(h, "VexaR17", 20000000), 0);
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(connect(h, "VexaR17", 20000000, 1000), 1);
  EXPECT_EQ(errorText(h), "Invalid Parameter");
  closeSession(h);
  EXPECT_EQ(calls(), "terminate_target\n");

  // Each binding initialises anew; the clock in megahertz; no UART model.
  struct Case {
    const char* uart;
    uint32_t clock;
    const char* expected;
  } cases[] = {
      {"", 0, "init_target VexaR26 0.0000\n"},
      {"Tuart.so", 18432000, "init_target VexaR26 18.4320\n"},
  };
  for (const Case& c : cases) {
    setOpenText(fakes() + "|SimCore=fakesim.so|SimUART=" + c.uart + "|SimTimer=Ttimer.so");
    clearCalls();
    h = openSession();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(connect(h, "VexaR26", c.clock), 0);
    const std::string got = calls();
    EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
    EXPECT_EQ(got.find("Tuart") != std::string::npos, *c.uart != 0) << got;
    EXPECT_NE(got.find("Tperipheral_open Ttimer 3\n"), std::string::npos) << got;
    closeSession(h);
  }
}

TEST_F(SimDriver, RunToABreakpointAndStop) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(breakpoint(h, 1, 0x1234), 0);
  EXPECT_EQ(run(h, 1, 0), 0);  // reset and go
  ASSERT_TRUE(waitRunning(5000));
  EXPECT_EQ(status(h), OB_STATE_RUNNING);
  hit();
  EXPECT_EQ(event(h, true), OB_EVENT_BREAK);
  EXPECT_EQ(status(h), OB_STATE_STOPPED);
  EXPECT_EQ(calls(), "set_bp_target 1234 0 0\nreset_target\nresume_target\nresume_target ends at a breakpoint\n");

  // A stop the host asks for queues no event.
  EXPECT_EQ(run(h, 0, 0), 0);
  ASSERT_TRUE(waitRunning(5000));
  EXPECT_EQ(run(h, 0, 1), 0);
  EXPECT_FALSE(running());
  EXPECT_EQ(event(h), 0);
  // Stopping a stopped target does not reach the simulator.
  clearCalls();
  EXPECT_EQ(run(h, 0, 1), 0);
  EXPECT_EQ(calls(), "");
  // Reset and stop: in reset, then stopped, no event.
  EXPECT_EQ(run(h, 1, 1), 0);
  EXPECT_EQ(calls(), "reset_target\n");
  EXPECT_EQ(event(h), 0);
  EXPECT_EQ(writeMem(h, 0, 0, 0, 1, 0, "x"), 0);  // stopped
}

TEST_F(SimDriver, GoThenStopAtOnceLeavesNothingRunning) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(run(h, 0, 0), 0);
    ASSERT_EQ(run(h, 0, 1), 0);
    ASSERT_FALSE(running()) << i;
  }
  EXPECT_FALSE(waitRunning(50));
  EXPECT_EQ(event(h), 0);
}

TEST_F(SimDriver, GoFromAnAddress) {
  // Not yet connected, the program counter cannot be written: the go fails
  // and nothing runs.
  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ctl(h, OB_CTL_GO_FROM, 0x2000), 1);
  EXPECT_EQ(errorText(h), "Unable to perform operation while target is running");
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(connect(h), 0);
  clearCalls();
  EXPECT_EQ(ctl(h, OB_CTL_GO_FROM, 0x2000), 0);
  ASSERT_TRUE(waitRunning(5000));
  EXPECT_EQ(run(h, 0, 1), 0);
  EXPECT_EQ(calls(), "set_register_target 0 21 2000\nresume_target\nstop_target\nresume_target ends\n");
}

TEST_F(SimDriver, BreakpointTable) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(breakpoint(h, 51, 0x100), 1);  // index 50
  EXPECT_EQ(errorText(h), "Invalid Parameter");
  EXPECT_EQ(breakpoint(h, 0, 0x100), 1);  // index -1
  EXPECT_EQ(calls(), "");

  EXPECT_EQ(breakpoint(h, 1, 0x100), 0);
  EXPECT_EQ(breakpoint(h, 1, 0x200), 0);  // the same index: the old one goes first
  EXPECT_EQ(breakpoint(h, 50, 0x300), 0);
  clearEvent(h, 1);
  clearEvent(h, 1);  // already free
  EXPECT_EQ(calls(),
            "set_bp_target 100 0 0\ncancel_bp_target 100\nset_bp_target 200 0 0\nset_bp_target 300 0 0\n"
            "cancel_bp_target 200\n");

  EXPECT_EQ(breakpoint(h, 2, 0x400), 0);
  clearCalls();
  EXPECT_EQ(ctl(h, OB_CTL_BREAKPOINTS, 0), 0);  // the simulator forgets them
  EXPECT_EQ(calls(), "cancel_bp_target 400\ncancel_bp_target 300\n");
  clearCalls();
  EXPECT_EQ(ctl(h, OB_CTL_BREAKPOINTS, 1), 0);  // and learns them again
  EXPECT_EQ(calls(), "cancel_bp_target 400\nset_bp_target 400 0 0\ncancel_bp_target 300\nset_bp_target 300 0 0\n");

  ObEventSpec other{};
  other.kind = OB_KIND_BREAKPOINT;
  other.subKind = OB_BP_COMPLEX_0;
  other.eventNumber = 3;
  EXPECT_EQ(setEvent(h, &other), 2);
  other.kind = OB_KIND_TRIGGER;
  EXPECT_EQ(setEvent(h, &other), 2);
  EXPECT_EQ(ctl(h, OB_CTL_ERASE_INTERNAL_FLASH), 2);
  EXPECT_EQ(ctl(h, 9999), 2);
}

TEST_F(SimDriver, BreakpointsChangeWhileTheProgramRuns) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  auto setPc = fake.function<void (*)(uint32_t, uint32_t)>("fake_setRegister");
  setPc(21, 0x123);
  EXPECT_EQ(run(h, 0, 0), 0);
  ASSERT_TRUE(waitRunning(5000));
  EXPECT_EQ(breakpoint(h, 1, 0x500), 0);
  ASSERT_TRUE(waitRunning(5000));  // it goes on
  EXPECT_EQ(status(h), OB_STATE_RUNNING);
  EXPECT_EQ(calls(), "resume_target\nstop_target\nresume_target ends\nset_bp_target 500 0 0\nresume_target\n");
  EXPECT_EQ(event(h), 0);

  // Paused where a breakpoint stands: that is where it stops.
  setPc(21, 0x500);
  clearEvent(h, 1);
  EXPECT_EQ(breakpoint(h, 2, 0x500), 0);
  EXPECT_EQ(event(h, true), OB_EVENT_BREAK);
  EXPECT_FALSE(running());
  EXPECT_EQ(status(h), OB_STATE_STOPPED);
}

TEST_F(SimDriver, RegisterFileRecord) {
  uint32_t words[22];
  for (uint32_t i = 0; i < 22; ++i) words[i] = 0xA0A0A0u + i * 0x010101u;
  fake.function<void (*)(const uint32_t*)>("fake_setRegisterFile")(words);
  fake.function<void (*)(uint32_t, uint32_t)>("fake_setRegister")(21, 0x00ABCDEF);
  for (const char* cpu : {"VexaN44", "VEXAR17"}) {
    SCOPED_TRACE(cpu);
    const bool wide = std::string(cpu) == "VEXAR17";
    ObHandle* h = connected(cpu);
    ASSERT_NE(h, nullptr);
    uint8_t record[100];
    std::memset(record, 0xEE, sizeof record);
    EXPECT_EQ(ctl(h, OB_CTL_READ_ALL_REGISTERS, 0, {issueToken(record)}), 0);
    uint32_t pc;
    std::memcpy(&pc, record, 4);
    EXPECT_EQ(pc, 0x00ABCDEFu);
    EXPECT_EQ(record[4], 0xA0);  // A
    EXPECT_EQ(record[5], 0xA1);  // F
    EXPECT_EQ(record[6], 0xA2);  // BC, low byte first
    EXPECT_EQ(record[8], 0xA2);
    EXPECT_EQ(record[32], 0xAC);  // I
    EXPECT_EQ(record[33], wide ? 0xAC : 0xAD);
    const int r = wide ? 34 : 33, pcAt = wide ? 45 : 44;
    EXPECT_EQ(record[r], 0xAD);     // R
    EXPECT_EQ(record[pcAt], 0xB5);  // PC
    EXPECT_EQ(record[pcAt + 2], 0xB5);
    for (int i = pcAt + 3; i < 96; ++i) EXPECT_EQ(record[i], 0) << i;
    for (int i = 96; i < 100; ++i) EXPECT_EQ(record[i], 0xEE) << i;
    closeSession(h);  // a new binding initialises again
  }
}

TEST_F(SimDriver, MemoryAndRegisters) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(writeMem(h, 1, 0, 0x100, 3, 0, "abc"), 0);
  char back[4] = {};
  void* ref = back;
  EXPECT_EQ(readMem(h, 1, 0, 0x100, 3, 0, &ref), 0);
  EXPECT_STREQ(back, "abc");
  EXPECT_EQ(writeMem(h, 1, 0, 0x100, 0, 0, nullptr), 0);
  EXPECT_EQ(writeMem(h, 1, 0, 0x100, 3, 0, nullptr), 1);
  EXPECT_EQ(calls(), "set_mau_target 1 100 3\nget_mau_target 1 100 3\n");

  EXPECT_EQ(ctl(h, OB_CTL_WRITE_REGISTER, 0, {0, 3, 0x123456}), 0);
  int32_t value = 0;
  EXPECT_EQ(ctl(h, OB_CTL_READ_REGISTER, 0, {0, 3, issueToken(&value)}), 0);
  EXPECT_EQ(value, 0x123456);
  EXPECT_EQ(ctl(h, OB_CTL_READ_REGISTER, 0, {0, 3, 0}), 1);

  // While the program runs, only a stopped target's operations are refused.
  EXPECT_EQ(run(h, 0, 0), 0);
  EXPECT_EQ(readMem(h, 1, 0, 0x100, 3, 0, &ref), 1);
  EXPECT_EQ(errorText(h), "Unable to perform operation while target is running");
  EXPECT_EQ(ctl(h, OB_CTL_WRITE_REGISTER, 0, {0, 3, 1}), 1);
  ObEventSpec step{};
  step.kind = OB_KIND_STEP;
  EXPECT_EQ(setEvent(h, &step), 1);
  EXPECT_EQ(run(h, 0, 1), 0);

  // Steps: one break each.
  clearCalls();
  EXPECT_EQ(setEvent(h, &step), 0);
  EXPECT_EQ(setEvent(h, &step), 0);
  EXPECT_EQ(event(h), OB_EVENT_BREAK);
  EXPECT_EQ(event(h), OB_EVENT_BREAK);
  EXPECT_EQ(event(h), 0);
  EXPECT_EQ(calls(), "stepinto_target 1\nstepinto_target 1\n");
}

TEST_F(SimDriver, StatusFromTheSimulator) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  auto force = fake.function<void (*)(int)>("fake_setStatus");
  force(3);
  EXPECT_EQ(status(h), OB_STATE_HALTED);
  force(4);
  EXPECT_EQ(status(h), OB_STATE_RUNNING);
  force(0);
  EXPECT_EQ(status(h), OB_STATE_STOPPED);
  // Connecting where the simulator reports a halt: the device is halted.
  force(3);
  EXPECT_EQ(connect(h), 1);
  EXPECT_EQ(run(h, 0, 0), 1);
  EXPECT_EQ(errorText(h), "Target is in HALT or SLEEP");
  force(-1);
}

TEST_F(SimDriver, UartRouting) {
  ObUartSinkFn send0 = nullptr, send1 = nullptr, untouched = sink1;
  EXPECT_EQ(openComm("uart0", sink0, &send0), 1);
  EXPECT_EQ(openComm("UART1", sink1, &send1), 1);
  EXPECT_EQ(openComm("UART2", sink0, &untouched), 1);
  EXPECT_EQ(untouched, sink1);
  ASSERT_TRUE(send0 && send1);
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  auto transmit = fake.function<void (*)(uint32_t, uint32_t)>("fake_transmit");
  auto pushed = [&](uint32_t channel) {
    char text[64];
    fake.function<int (*)(uint32_t, char*, int)>("fake_pushed")(channel, text, sizeof text);
    return std::string(text);
  };
  transmit(0, 'H');
  transmit(0, 'i');
  transmit(1, '!');
  EXPECT_EQ(sunk[0], "Hi");
  EXPECT_EQ(sunkLengths, (std::vector<int>{1, 1}));
  EXPECT_EQ(sunk[1], "!");
  send0("abc", 3);
  send1("x", 1);
  EXPECT_EQ(pushed(0), "abc");
  EXPECT_EQ(pushed(1), "x");

  EXPECT_EQ(closeComm("uart1"), 1);
  transmit(1, '?');  // no sink: dropped
  EXPECT_EQ(sunk[1], "!");
  send1("y", 1);  // the other sink keeps the host input
  EXPECT_EQ(pushed(1), "xy");
  // Offered input goes the same way and says how much was taken.
  auto sendComm = driver.function<ObSendCommFn>("tSendComm");
  EXPECT_EQ(sendComm("uart1", "zw", 2), 2);
  EXPECT_EQ(pushed(1), "xyzw");
  EXPECT_EQ(sendComm("UART2", "q", 1), -1);
  EXPECT_EQ(closeComm("bogus"), 1);
  EXPECT_EQ(closeComm("ALL"), 1);
  transmit(0, 'Z');
  send0("d", 1);
  EXPECT_EQ(sendComm("UART0", "e", 1), -1);  // no model input any more
  EXPECT_EQ(sunk[0], "Hi");
  EXPECT_EQ(pushed(0), "abc");
}

// A sink that is running when the host detaches it finishes first.
std::promise<void>* sinkEntered;
std::shared_future<void>* sinkRelease;
void blockingSink(const char*, int) {
  sinkEntered->set_value();
  sinkRelease->wait();
}

TEST_F(SimDriver, CloseCommWaitsForARunningSink) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  sinkEntered = &entered;
  sinkRelease = &released;
  ObUartSinkFn send = nullptr;
  ASSERT_EQ(openComm("UART0", blockingSink, &send), 1);
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  auto transmit = fake.function<void (*)(uint32_t, uint32_t)>("fake_transmit");
  auto transmitting = std::async(std::launch::async, [&] { transmit(0, 'A'); });
  entered.get_future().wait();
  auto closing = std::async(std::launch::async, [&] { return closeComm("UART0"); });
  EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(closing.get(), 1);
  transmitting.get();
}

TEST_F(SimDriver, CloseEndsTheRunBeforeTerminating) {
  ObHandle* h = connected();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(run(h, 0, 0), 0);
  ASSERT_TRUE(waitRunning(5000));
  closeSession(h);
  EXPECT_EQ(calls(), "resume_target\nstop_target\nresume_target ends\nterminate_target\n");
}

TEST_F(SimDriver, CycleCounterAndVersions) {
  uint32_t cycles = 7;
  EXPECT_EQ(getCycles(&cycles), 0);  // no simulator yet
  EXPECT_EQ(setCycles(5), 0);
  ObHandle* h = openSession();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(setCycles(1234), 1);
  EXPECT_EQ(getCycles(&cycles), 1);
  EXPECT_EQ(cycles, 1234u);
  closeSession(h);
  EXPECT_EQ(getCycles(&cycles), 0);

  char text[128], version[16], build[16];
  char* p = text;
  EXPECT_EQ(driver.function<ObGetVersionStringFn>("tGetVersionString")(&p), 1);
  EXPECT_STREQ(text, "Simulator Obrin Layer DLL version 1.00 (23020901)");
  char *v = version, *b = build;
  EXPECT_EQ(driver.function<ObGetDllInfoFn>("tGetDllInfo")(&v, &b), 1);
  EXPECT_STREQ(version, "1.00");
  EXPECT_STREQ(build, "23020901");
}

// The driver loaded over the real simulator and its models in the
// installation, its exports bound by name, with the open record the IDE
// makes for it; the open text's token is given back when it goes.
struct RealSimulator {
  DynamicLibrary lib;
  velmora::driver::test::DriverBinding d;
  ObOpenCommFn openComm = nullptr;
  ObSendCommFn sendComm = nullptr;
  ObGetClockCyclesFn getCycles = nullptr;
  const std::string text =
      std::string(VELMORA_BUILD_DIR) + "/bin|SimCore=vexasim.so|SimUART=Tuart.so|SimTimer=Ttimer.so";
  ObConfigBlock config{};

  // Loads and binds the driver; false (with the failure recorded) when it
  // cannot, so a test stops with ASSERT_TRUE(sim.load()).
  bool load() {
    if (!lib.open(binPath("obVexaSim.so"))) {
      ADD_FAILURE() << lib.error();
      return false;
    }
    openComm = lib.function<ObOpenCommFn>("tOpenComm");
    sendComm = lib.function<ObSendCommFn>("tSendComm");
    getCycles = lib.function<ObGetClockCyclesFn>("tGetClockCycles");
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.scriptPath = issueToken(text.c_str());
    return d.bind(lib) && openComm && sendComm && getCycles;
  }
  ~RealSimulator() {
    if (config.scriptPath) velmora::platform::releaseToken(config.scriptPath);
  }
};

}  // namespace

// The driver over the real simulator and its models, called as the IDE
// calls it: open with the IDE's open text, connect, attach UART0, write a
// program that prints "Hi", set a breakpoint where it ends, reset and go.
TEST(SimulatorSession, HiToABreakpoint) {
  RealSimulator sim;
  ASSERT_TRUE(sim.load());
  auto& d = sim.d;
  messages.clear();
  int error = -1;
  ObHandle* h = d.open(&sim.config, onMessage, &error);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(d.control(h, connectBlock()), 0);

  for (auto& s : sunk) s.clear();
  ObUartSinkFn send = nullptr;
  EXPECT_EQ(sim.openComm("uart0", sink0, &send), 1);

  // JP.LIL start; start: LD A,'H'; OUT0 (C0h),A; LD A,'i'; OUT0 (C0h),A;
  // done: JR done (at 00000Fh)
  const uint8_t hi[] = {0x5B, 0xC3, 0x05, 0x00, 0x00, 0x3E, 'H',  0xED, 0x39,
                        0xC0, 0x3E, 'i',  0xED, 0x39, 0xC0, 0x18, 0xFE};
  EXPECT_EQ(d.writeMem(h, 1, 0, 0, sizeof hi, 0, hi), 0);
  ObEventSpec breakpoint = breakpointSpec(1, 0x0F);
  EXPECT_EQ(d.setEvent(h, &breakpoint), 0);
  EXPECT_EQ(d.control(h, runBlock(1, 0)), 0);

  ObEventRecord event{};
  ASSERT_EQ(d.getEvent(h, &event, 10000, 1), 0);
  EXPECT_EQ(event.code, OB_EVENT_BREAK);
  {
    std::lock_guard<std::mutex> g(sinkGuard);
    EXPECT_EQ(sunk[0], "Hi");
  }
  int32_t pc = 0;
  ObControlBlock read{};
  read.code = OB_CTL_READ_REGISTER;
  read.params[0] = 0;
  read.params[1] = 21;
  read.params[2] = issueToken(&pc);
  EXPECT_EQ(d.control(h, read), 0);
  EXPECT_EQ(pc, 0x0F);
  uint32_t cycles = 0;
  EXPECT_EQ(sim.getCycles(&cycles), 1);
  EXPECT_GT(cycles, 10u);

  // Stopped, the target is quiet: a bounded wait ends with nothing, which
  // is no failure but an answer of 0 with a code an event thread passes
  // over (none of 1, 2 and 256-263), soon after its time-out.
  for (int i = 0; i < 3; ++i) {
    ObEventRecord quiet{};
    quiet.code = OB_EVENT_BREAK;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(d.getEvent(h, &quiet, 100, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_TRUE(quiet.code != 1 && quiet.code != 2 && (quiet.code < 256 || quiet.code > 263)) << quiet.code;
  }
  EXPECT_EQ(d.close(h), 0);
  // A closed session fails the wait.
  ObEventRecord after{};
  EXPECT_NE(d.getEvent(h, &after, 100, 1), 0);
  velmora::platform::releaseToken(read.params[2]);
}

// Input offered to a UART of the real model is taken as far as its queue
// has room and no further, so a host that keeps the rest loses nothing;
// each channel has a queue of its own.
TEST(SimulatorSession, OfferedInputStopsAtAFullQueue) {
  RealSimulator sim;
  ASSERT_TRUE(sim.load());
  auto sendComm = sim.sendComm;
  int error = -1;
  ObHandle* h = sim.d.open(&sim.config, nullptr, &error);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sendComm("UART0", "x", 1), -1);  // not connected: no model yet
  EXPECT_EQ(sim.d.control(h, connectBlock()), 0);
  ObUartSinkFn send = nullptr;
  EXPECT_EQ(sim.openComm("UART0", sink0, &send), 1);

  // Nothing runs, so nothing makes room: the model's queue holds 127.
  const std::string many(300, 'k');
  EXPECT_EQ(sendComm("UART0", many.data(), 300), 127);
  EXPECT_EQ(sendComm("uart0", many.data(), 300), 0);
  EXPECT_EQ(sendComm("UART1", many.data(), 100), 100);
  EXPECT_EQ(sendComm("UART1", many.data(), 100), 27);
  EXPECT_EQ(sendComm("UART2", many.data(), 1), -1);
  EXPECT_EQ(sim.d.close(h), 0);
  EXPECT_EQ(sendComm("UART0", "x", 1), -1);
}

// A thousand sessions on the real simulator closed while other threads read
// memory, wait for events and step on them, and one types to UART0: every
// other session closes with its program running (the close stops it), the
// others stopped at its breakpoint. Nothing hangs, every call completes or
// answers 1, and the sanitizers find nothing.
TEST(SimulatorSession, SessionsCloseWhileOtherThreadsUseThem) {
  RealSimulator sim;
  ASSERT_TRUE(sim.load());
  auto& d = sim.d;
  // LD A,'x' / OUT0 (C0h),A / DJNZ back / JR $ (at 00000Ah): running, then
  // stopped at the breakpoint on the JR.
  const uint8_t loop[] = {0x5B, 0xC3, 0x05, 0x00, 0x00, 0x3E, 'x', 0xED, 0x39, 0xC0, 0x10, 0xF9, 0x18, 0xFE};
  std::atomic<bool> typing{true};
  std::atomic<ObUartSinkFn> send{nullptr};
  std::thread typist([&] {
    while (typing) {
      if (ObUartSinkFn f = send) f("k", 1);
      std::this_thread::yield();
    }
  });
  int round = 0;
  const auto figures = velmora::driver::test::stressSessions(
      d,
      [&]() -> ObHandle* {
        int error = -1;
        ObHandle* h = d.open(&sim.config, nullptr, &error);
        if (!h) return nullptr;
        EXPECT_EQ(d.control(h, connectBlock()), 0);
        ObUartSinkFn sendNow = nullptr;
        sim.openComm("UART0", sink0, &sendNow);
        send = sendNow;
        EXPECT_EQ(d.writeMem(h, 1, 0, 0, sizeof loop, 0, loop), 0);
        ObEventSpec breakpoint = breakpointSpec(1, ++round % 2 ? 0x0C : 0x100);  // reached, or never
        EXPECT_EQ(d.setEvent(h, &breakpoint), 0);
        EXPECT_EQ(d.control(h, runBlock(1, 0)), 0);
        return h;
      },
      1000, 0);
  typing = false;
  typist.join();
  EXPECT_EQ(figures.sessions, 1000);
  EXPECT_GT(figures.refusedAfter, 3000);
}
