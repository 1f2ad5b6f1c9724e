// One timer channel; see timer.h.
#include "timer.h"

namespace velmora::peripherals {

TimerChannel::TimerChannel(uint8_t* requestByte, uint8_t requestBit)
    : requestByte_(requestByte), requestBit_(requestBit) {
  reset();
}

void TimerChannel::reset() { regs_ = TimerRegisters{}; }

uint8_t TimerChannel::read(uint32_t offset) {
  switch (offset) {
    case TIMER_STATUS: {
      const uint8_t v = regs_.status;
      regs_.status = 0;
      setRequest(false);
      return v;
    }
    case TIMER_DATA_LOW:
      regs_.latchedHigh = static_cast<uint8_t>(regs_.counter >> 8);
      return static_cast<uint8_t>(regs_.counter);
    case TIMER_DATA_HIGH: return regs_.latchedHigh;
    default: return peek(offset);
  }
}

uint8_t TimerChannel::peek(uint32_t offset) const {
  switch (offset) {
    case TIMER_CONTROL: return regs_.control;
    case TIMER_INTERRUPT_ENABLE: return regs_.interruptEnable;
    case TIMER_STATUS: return regs_.status;
    case TIMER_DATA_LOW: return static_cast<uint8_t>(regs_.counter);
    case TIMER_DATA_HIGH: return static_cast<uint8_t>(regs_.counter >> 8);
    default: return 0;
  }
}

void TimerChannel::write(uint32_t offset, uint8_t value) {
  switch (offset) {
    case TIMER_CONTROL:
      regs_.shift = static_cast<uint8_t>(2 * ((value >> 3) & 3) + 2);
      regs_.mask = static_cast<uint16_t>((1u << regs_.shift) - 1);
      if (value & 2) regs_.counter = reloadValue();  // load, not stored
      regs_.control = value & 0xFD;
      break;
    case TIMER_INTERRUPT_ENABLE: {
      const uint8_t old = regs_.interruptEnable, status = regs_.status;
      if (value & status & ~old) setRequest(true);
      else if (old & ~value & status) setRequest(false);
      regs_.interruptEnable = value;
      break;
    }
    case TIMER_DATA_LOW: regs_.reloadLow = value; break;
    case TIMER_DATA_HIGH: regs_.reloadHigh = value; break;
    default: break;  // status is read-only
  }
}

void TimerChannel::advance(uint32_t cycles) {
  regs_.accumulator = static_cast<uint16_t>(regs_.accumulator + cycles);
  uint32_t ticks = regs_.accumulator >> regs_.shift;
  if (!ticks) return;
  regs_.accumulator &= regs_.mask;
  // Ticks after a one-shot expiry in the same call still count down; the
  // next call finds the channel stopped.
  while (ticks--) {
    if (--regs_.counter != 0) continue;
    regs_.status |= 1;
    if (regs_.interruptEnable & 1) setRequest(true);
    if (regs_.control & 4) regs_.counter = reloadValue();
    else regs_.control &= ~1;
  }
}

void TimerChannel::setRequest(bool on) {
  if (!requestByte_) return;
  *requestByte_ = on ? (*requestByte_ | requestBit_) : (*requestByte_ & ~requestBit_);
}

}  // namespace velmora::peripherals
