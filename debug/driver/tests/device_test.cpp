#include "device.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "driver_test_util.h"
#include "settings.h"

using namespace velmora::driver;

namespace {

std::vector<std::string>& callbackTexts() {
  static std::vector<std::string> texts;
  return texts;
}
void collect(const char* text) { callbackTexts().push_back(text); }

// A device whose target is a program counter that single steps advance.
class SteppingDevice : public ObDevice {
 public:
  SteppingDevice() { setState(OB_STATE_STOPPED); }
  ~SteppingDevice() override { stopEventThread(); }
  int open(const ObConfigBlock*) override { return 0; }
  int close() override {
    stopEventThread();
    setState(OB_STATE_CLOSED);
    queuedEvent_.set();
    return 0;
  }
  int step(uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) {
      pc += 2;
      queueEvent(OB_EVENT_BREAK);
    }
    return 0;
  }
  int readAllRegisters(void* buffer) override {
    static_cast<uint32_t*>(buffer)[0] = pc;
    return 0;
  }
  int stop() override {
    return guarded([&] {
      requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
      return 0u;
    });
  }
  bool errorText(uint32_t code, char* text, uint32_t size) override { return errorTextWithFile(code, text, size); }
  void requestStop() { stopRequested_ = true; }
  bool stopStillRequested() const { return stopRequested_; }
  uint32_t pc = 0x100;
};

std::vector<int32_t> drain(ObDevice& d) {
  std::vector<int32_t> codes;
  ObEventRecord r{};
  while (d.getEvent(&r, false) == 0) codes.push_back(r.code);
  return codes;
}

}  // namespace

TEST(DeviceEvents, SignalsBecomeStatesAndEvents) {
  SteppingDevice d;
  d.setState(OB_STATE_RUNNING);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_STOPPED), OB_EVENT_BREAK);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_STOPPED), -1);  // already stopped: one event for two signals
  EXPECT_EQ(d.state(), OB_STATE_STOPPED);
  d.setState(OB_STATE_RUNNING);
  d.requestStop();
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_STOPPED), -1);  // a stop the host asked for: no event
  EXPECT_FALSE(d.stopStillRequested());
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_POWER_LOST), OB_EVENT_POWER_LOST);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_POWER_LOST), OB_EVENT_POWER_LOST);  // every time
  EXPECT_EQ(d.state(), OB_STATE_OPEN);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_RESET), OB_EVENT_RESET);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_RESET), -1);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_HALTED), OB_EVENT_HALT);
  EXPECT_EQ(d.state(), OB_STATE_HALTED);
  EXPECT_EQ(d.dispatchSignal(OB_SIGNAL_NOTHING), -1);
  EXPECT_EQ(d.dispatchSignal(99), -1);
  EXPECT_EQ(drain(d), (std::vector<int32_t>{2, 258, 258, 257, 256}));
}

TEST(DeviceEvents, NotRespondingOnlyReports) {
  setCommandScriptPath(test::errorTextFolder() + "/s.ini");
  SteppingDevice quiet;
  EXPECT_EQ(quiet.dispatchSignal(OB_SIGNAL_NOT_RESPONDING), -1);  // no callback: only the last error
  EXPECT_EQ(quiet.lastError(), 7u);
  SteppingDevice d;
  d.setStatusCallback(collect);
  callbackTexts().clear();
  d.dispatchSignal(OB_SIGNAL_NOT_RESPONDING);
  EXPECT_EQ(d.state(), OB_STATE_STOPPED);
  EXPECT_EQ(callbackTexts(), (std::vector<std::string>{"Unable to communicate with target"}));
  EXPECT_TRUE(drain(d).empty());
  // Codes outside the device's table are described by the error-text file.
  d.raiseError(0x30000000, false);
  EXPECT_EQ(callbackTexts().back(), "DTL ERROR 0: No script for this command.");
  d.raiseError(0, false);
  EXPECT_EQ(d.lastError(), 0u);
  EXPECT_EQ(callbackTexts().size(), 2u);
}

TEST(DeviceEvents, GetEventWaitsForAQueuedEventOrTheClose) {
  SteppingDevice d;
  ObEventRecord r{};
  EXPECT_EQ(d.getEvent(&r, false), 1);  // empty queue, no wait
  auto waiter = std::async(std::launch::async, [&] {
    ObEventRecord got{};
    int rc = d.getEvent(&got, true);
    return std::make_pair(rc, got.code);
  });
  d.queueEvent(OB_EVENT_RESET);
  EXPECT_EQ(waiter.get(), std::make_pair(0, 257));
  auto closed = std::async(std::launch::async, [&] {
    ObEventRecord got{};
    int rc = d.getEvent(&got, true);
    return std::make_pair(rc, got.code);
  });
  // The waiter must block before the close; nothing shows that it has.
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  d.close();
  EXPECT_EQ(closed.get(), std::make_pair(0, 259));
  EXPECT_EQ(d.getEvent(&r, true), 1);  // a closed device has nothing to give
}

TEST(DeviceEvents, TheEventThreadTurnsBroadcastsIntoEvents) {
  SteppingDevice a, idle;
  a.setState(OB_STATE_RUNNING);
  idle.setState(OB_STATE_RUNNING);
  a.startEventThread();
  a.startEventThread();  // a second start changes nothing
  broadcastSignal(OB_SIGNAL_STOPPED);
  ObEventRecord r{};
  ASSERT_EQ(a.getEvent(&r, true), 0);
  EXPECT_EQ(r.code, OB_EVENT_BREAK);
  broadcastSignal(OB_SIGNAL_POWER_LOST);
  ASSERT_EQ(a.getEvent(&r, true), 0);
  EXPECT_EQ(r.code, OB_EVENT_POWER_LOST);
  EXPECT_EQ(idle.state(), OB_STATE_RUNNING);  // not registered without its event thread
  a.stopEventThread();
  broadcastSignal(OB_SIGNAL_RESET);
  EXPECT_EQ(a.getEvent(&r, false), 1);
}

TEST(DeviceOperations, GenericRangeStepQueuesOneBreak) {
  SteppingDevice d;
  EXPECT_EQ(d.stepOverRange(0x108), 0);
  EXPECT_EQ(d.pc, 0x108u);
  EXPECT_EQ(drain(d), (std::vector<int32_t>{OB_EVENT_BREAK}));
  EXPECT_EQ(d.step(3), 0);
  EXPECT_EQ(drain(d).size(), 3u);
}

TEST(DeviceOperations, StateChecksAndDefaults) {
  SteppingDevice d;
  struct Case {
    int32_t state;
    uint32_t mask;
    uint32_t code;
  } cases[] = {
      {OB_STATE_CLOSED, 1, 7},  {OB_STATE_HALTED, 3, 4}, {OB_STATE_RUNNING, 7, 6},
      {OB_STATE_STOPPED, 7, 0}, {OB_STATE_HALTED, 1, 0}, {OB_STATE_RUNNING, 3, 0},
  };
  for (const auto& c : cases) {
    d.setState(c.state);
    uint32_t got = 0;
    try {
      d.requireState(c.mask);
    } catch (const ObDriverInterfaceError& e) {
      got = e.code();
    }
    EXPECT_EQ(got, c.code) << c.state << "/" << c.mask;
  }
  d.setState(OB_STATE_HALTED);
  EXPECT_EQ(d.stop(), 1);  // raised 4 becomes result 1
  EXPECT_EQ(d.lastError(), 4u);
  EXPECT_EQ(d.reset(), 2);
  EXPECT_EQ(d.setBreakpoint(0, 0), 2);
  EXPECT_EQ(d.breakpointCount(), 0u);
  EXPECT_EQ(d.eventNumberLimit(), 1u);
  char text[4] = "xyz";
  EXPECT_EQ(d.getVersions(text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  int32_t status = -1;
  EXPECT_EQ(d.getTargetStatus(&status), 0);
  EXPECT_EQ(status, OB_STATE_HALTED);
}
