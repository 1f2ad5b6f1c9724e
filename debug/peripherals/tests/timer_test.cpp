// The timer channel on its own: the documented cases and a count of the
// clocks it was given, checked against closed-form results.
#include <gtest/gtest.h>

#include <random>

#include "timer.h"

namespace {

using namespace velmora::peripherals;

struct Timer : ::testing::Test {
  uint8_t requests = 0;
  TimerChannel timer{&requests, 0x20};

  void load(uint16_t reload, uint8_t control) {
    timer.write(TIMER_DATA_LOW, static_cast<uint8_t>(reload));
    timer.write(TIMER_DATA_HIGH, static_cast<uint8_t>(reload >> 8));
    timer.write(TIMER_CONTROL, control);
  }
  void clocks(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) timer.clock(1);
  }
  uint16_t counter() {
    uint8_t low = timer.read(TIMER_DATA_LOW);
    return static_cast<uint16_t>(timer.read(TIMER_DATA_HIGH) << 8 | low);
  }
};

TEST_F(Timer, OneShotAtDivideBy4) {
  load(0x0010, 0x03);
  EXPECT_EQ(timer.peek(TIMER_CONTROL), 0x01);  // the load bit is not kept
  EXPECT_EQ(counter(), 16);
  clocks(63);
  EXPECT_EQ(timer.peek(TIMER_STATUS), 0);
  EXPECT_EQ(counter(), 1);
  clocks(1);
  EXPECT_EQ(timer.peek(TIMER_STATUS), 1);
  EXPECT_EQ(timer.peek(TIMER_CONTROL) & 1, 0);  // stopped
  EXPECT_EQ(counter(), 0);
  clocks(100);
  EXPECT_EQ(counter(), 0);
  EXPECT_EQ(requests, 0);  // its interrupt was not enabled
}

TEST_F(Timer, ContinuousReloadsAndStatusReadsOnce) {
  load(2, 0x07);
  clocks(8);
  EXPECT_EQ(timer.peek(TIMER_CONTROL) & 1, 1);
  EXPECT_EQ(counter(), 2);  // reloaded
  clocks(8);
  EXPECT_EQ(timer.read(TIMER_STATUS), 1);
  EXPECT_EQ(timer.read(TIMER_STATUS), 0);
}

TEST_F(Timer, InterruptRequest) {
  requests = 0x01;  // another source's bit stays as it is
  load(1, 0x03);
  clocks(4);
  EXPECT_EQ(requests, 0x01);
  timer.write(TIMER_INTERRUPT_ENABLE, 1);  // status already set: requests at once
  EXPECT_EQ(requests, 0x21);
  timer.write(TIMER_INTERRUPT_ENABLE, 0);
  EXPECT_EQ(requests, 0x01);
  timer.write(TIMER_INTERRUPT_ENABLE, 1);
  EXPECT_EQ(timer.read(TIMER_STATUS), 1);  // the read drops the request
  EXPECT_EQ(requests, 0x01);

  load(1, 0x07);
  clocks(4);
  EXPECT_EQ(requests, 0x21);  // an expiry with the interrupt enabled
}

TEST_F(Timer, DivideBy256) {
  load(5, 0x19);            // run, select 3
  EXPECT_EQ(counter(), 0);  // no load bit: the counter was not loaded
  timer.write(TIMER_CONTROL, 0x1B);
  EXPECT_EQ(counter(), 5);
  clocks(255);
  EXPECT_EQ(counter(), 5);
  clocks(1);
  EXPECT_EQ(counter(), 4);
}

TEST_F(Timer, LatchedHighByte) {
  EXPECT_EQ(timer.read(TIMER_DATA_HIGH), 0);  // nothing latched yet
  load(0x1234, 0x03);
  EXPECT_EQ(timer.peek(TIMER_DATA_HIGH), 0x12);  // the present high byte
  EXPECT_EQ(timer.read(TIMER_DATA_HIGH), 0);     // still the old latch
  EXPECT_EQ(timer.read(TIMER_DATA_LOW), 0x34);
  load(0x5678, 0x03);
  EXPECT_EQ(timer.read(TIMER_DATA_HIGH), 0x12);  // latched by the last low read
  timer.reset();
  EXPECT_EQ(timer.read(TIMER_DATA_HIGH), 0);
  EXPECT_EQ(counter(), 0);
}

TEST_F(Timer, SeveralClocksPerCallAndTicksAfterAOneShotExpiry) {
  load(2, 0x03);
  timer.clock(12);  // three ticks: 2 -> 1 -> 0 (stop) -> 0xFFFF in the same call
  EXPECT_EQ(timer.peek(TIMER_STATUS), 1);
  EXPECT_EQ(counter(), 0xFFFF);
  timer.clock(40);
  EXPECT_EQ(counter(), 0xFFFF);
}

// The counter against what the clocks it was given must have done: T ticks
// of a divide-by-d prescaler after K clocks, N - (T mod N) left of a reload
// of N in continuous mode, and the counter at 0, stopped, after a one-shot.
TEST_F(Timer, CountsTheClocksItWasGiven) {
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    const uint32_t select = random() % 4, divide = 4u << (2 * select);
    const uint16_t reload = static_cast<uint16_t>(1 + random() % 300);
    const bool continuous = random() % 2;
    const uint32_t given = random() % 40000;
    timer.reset();
    load(reload, static_cast<uint8_t>(0x03 | (continuous ? 4 : 0) | select << 3));
    clocks(given);
    const uint32_t ticks = given / divide;
    SCOPED_TRACE("reload " + std::to_string(reload) + " divide " + std::to_string(divide) + " clocks " +
                 std::to_string(given) + (continuous ? " continuous" : " one-shot"));
    if (continuous) {
      EXPECT_EQ(counter(), reload - ticks % reload);
      EXPECT_EQ(timer.peek(TIMER_CONTROL) & 1, 1);
    } else if (ticks < reload) {
      EXPECT_EQ(counter(), reload - ticks);
      EXPECT_EQ(timer.peek(TIMER_CONTROL) & 1, 1);
    } else {
      EXPECT_EQ(counter(), 0);
      EXPECT_EQ(timer.peek(TIMER_CONTROL) & 1, 0);
    }
    EXPECT_EQ(timer.peek(TIMER_STATUS), ticks >= reload ? 1 : 0);
  }
}

}  // namespace
