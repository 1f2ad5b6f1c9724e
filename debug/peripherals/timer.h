// One channel of the timer model (Ttimer): a 16-bit down-counter behind a
// prescaler of 4, 16, 64 or 256 clocks, with a reload value, one-shot and
// continuous modes, a status flag and an interrupt request.
//
// Registers (offset from the channel's first port): 0 control, 1 interrupt
// enable, 2 status (reading clears it and the request), 3 the counter's low
// byte on reads (latching the high byte) and the reload low byte on writes,
// 4 the latched high byte on reads and the reload high byte on writes.
#pragma once
#include <cstdint>

namespace velmora::peripherals {

struct TimerRegisters {
  uint8_t control = 0;  // bit 0 run, bit 2 continuous, bits 3-4 prescaler
  uint8_t interruptEnable = 0;
  uint8_t status = 0;  // bit 0: the counter reached zero
  uint8_t latchedHigh = 0;
  uint8_t reloadLow = 0, reloadHigh = 0;
  uint16_t counter = 0;
  uint16_t accumulator = 0;  // clocks not yet prescaled
  uint8_t shift = 0;         // 2, 4, 6 or 8
  uint16_t mask = 0;         // (1 << shift) - 1
};

enum TimerRegister : uint32_t {
  TIMER_CONTROL = 0,
  TIMER_INTERRUPT_ENABLE = 1,
  TIMER_STATUS = 2,
  TIMER_DATA_LOW = 3,
  TIMER_DATA_HIGH = 4,
};

class TimerChannel {
 public:
  // requestByte and requestBit: where the channel requests its interrupt
  // (null: nowhere).
  TimerChannel(uint8_t* requestByte, uint8_t requestBit);

  // Stopped, counter and reload 0.
  void reset();
  uint8_t read(uint32_t offset);
  uint8_t peek(uint32_t offset) const;
  void write(uint32_t offset, uint8_t value);
  // Advances a running channel by that many clocks. Called for every
  // simulated clock, so the clocks between two prescaled ticks only add up.
  void clock(uint32_t cycles) {
    if (!(regs_.control & 1)) return;
    const uint32_t sum = regs_.accumulator + cycles;
    if (((sum & 0xFFFF) >> regs_.shift) == 0) {
      regs_.accumulator = static_cast<uint16_t>(sum);
      return;
    }
    advance(cycles);
  }

  TimerRegisters& registers() { return regs_; }
  const TimerRegisters& registers() const { return regs_; }

 private:
  void advance(uint32_t cycles);
  uint16_t reloadValue() const { return static_cast<uint16_t>(regs_.reloadHigh << 8 | regs_.reloadLow); }
  void setRequest(bool on);

  uint8_t* const requestByte_;
  const uint8_t requestBit_;
  TimerRegisters regs_;
};

}  // namespace velmora::peripherals
