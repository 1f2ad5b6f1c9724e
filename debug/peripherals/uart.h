// One channel of the UART model (Tuart): the registers the program sees,
// the receive FIFO, the interrupt sources and the host's input.
//
// The simulator reads and writes the registers and clocks the channel on
// its own thread; the host pushes typed bytes into the input ring and opens
// input and output files on its thread. The ring has one producer (the
// host) and one consumer (the clock), so its indices are atomic and need no
// lock; the files, which both sides touch, are guarded by a mutex that the
// clock takes only while a file is open.
//
// Timing: a character takes 16 x divisor x 10 clocks on the line (a divisor
// of 0 counts as 1). Every character time one waiting byte, from the host
// ring first, else from the input file, moves into the receive FIFO; the
// transmit sources rise one character time after a transmit; a FIFO holding
// data that nobody reads for four character times raises the character
// time-out. A channel with nothing to do costs two tests per clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "peripheralmodel.h"

namespace velmora::peripherals {

// The registers and receive FIFO of a channel, as the program sees them.
struct UartRegisters {
  uint8_t dll = 0, dlm = 0;  // divisor latch low and high
  uint8_t fifo[16] = {};
  uint8_t ier = 0, iir = 0, fctl = 0, lctl = 0, mctl = 0, lsr = 0, msr = 0, spr = 0;
  uint8_t head = 0;   // FIFO head index, 0-15
  uint8_t count = 0;  // bytes in the FIFO, 0-16
  uint16_t divisor = 0;
  uint8_t pending = 0;  // one bit per interrupt source
};

// Register offsets (the port's low three bits).
enum UartRegister : uint32_t {
  UART_DATA = 0,  // receive / transmit, or the divisor latch low
  UART_IER = 1,   // or the divisor latch high
  UART_IIR_FCTL = 2,
  UART_LCTL = 3,
  UART_MCTL = 4,
  UART_LSR = 5,
  UART_MSR = 6,
  UART_SPR = 7,
};

// Interrupt sources in priority order (index 0 highest).
enum UartSource : uint32_t {
  UART_SRC_LINE_STATUS = 0,
  UART_SRC_RECEIVE_DATA = 1,
  UART_SRC_TIMEOUT = 2,
  UART_SRC_TRANSMIT_COMPLETE = 3,
  UART_SRC_TRANSMIT_EMPTY = 4,
  UART_SRC_MODEM_STATUS = 5,
};

class UartChannel {
 public:
  static constexpr uint32_t kRingSize = 128;

  // requestByte: the simulator's interrupt request byte of sources 8-15;
  // channel n requests through its bit 4 + n. Either pointer may be null.
  UartChannel(uint32_t channel, UartTransmitFn transmit, uint8_t* requestByte);
  ~UartChannel();
  UartChannel(const UartChannel&) = delete;
  UartChannel& operator=(const UartChannel&) = delete;

  // Power-on state: divisor latch low 2, LSR 0x60, everything else 0. The
  // host's ring contents and open files are kept; waiting ring input is
  // dropped.
  void reset();

  // A register with its side effects, and without them.
  uint8_t read(uint32_t offset);
  uint8_t peek(uint32_t offset) const;
  void write(uint32_t offset, uint8_t value);
  // Called for every simulated clock: an idle channel answers at once.
  void clock(uint32_t cycles) {
    if (transmitClocks_ | regs_.count | inputPending_.load(std::memory_order_relaxed)) tick(cycles);
  }

  // Host operations (UartApiOperation); runs on the host's thread.
  uint32_t api(uint32_t operation, intptr_t argument);

  // Clocks one character takes on the line at the present divisor.
  uint32_t characterTime() const { return 160u * (regs_.divisor ? regs_.divisor : 1u); }
  UartRegisters& registers() { return regs_; }
  const UartRegisters& registers() const { return regs_; }
  bool hasInputFile() const { return inputOpen_.load(std::memory_order_acquire); }
  bool hasOutputFile() const { return outputOpen_.load(std::memory_order_acquire); }
  uint32_t inputCount() const { return inputCount_; }
  uint32_t outputCount() const { return outputCount_; }

 private:
  uint8_t readData();
  void writeIer(uint8_t value);
  void transmit(uint8_t byte);
  uint32_t triggerLevel() const;
  bool fifoEnabled() const { return regs_.fctl & 1; }

  // Interrupt bookkeeping over the pending mask and IIR.
  bool enabled(uint32_t source) const;
  void present(uint32_t source);
  // Presents the first pending, enabled source of index 0 to upTo.
  bool presentFirst(uint32_t upTo);
  void withdrawUnlessPending();
  void raise(uint32_t source);
  void sourceEnabled(uint32_t source);
  void clear(uint32_t source);
  void sourceDisabled(uint32_t source);
  void setRequest(bool on);

  // The clock of a channel with something to do; its receive side.
  void tick(uint32_t cycles);
  void receiveTick(uint32_t cycles);
  bool takeInput(uint8_t& byte);
  void pushFifo(uint8_t byte);

  // Host ring: one producer, one consumer.
  bool pushRing(uint8_t byte);
  bool popRing(uint8_t& byte);
  void dropRing();

  void closeInput();
  void closeOutput();

  const uint32_t channel_;
  const UartTransmitFn transmit_;
  uint8_t* const requestByte_;
  UartRegisters regs_;

  // Clock state: clocks gathered toward the next received byte, clocks the
  // FIFO has been idle, clocks until the transmit sources rise (0: none).
  uint32_t receiveClocks_ = 0;
  uint32_t idleClocks_ = 0;
  bool timeoutRaised_ = false;
  uint32_t transmitClocks_ = 0;

  std::atomic<bool> inputPending_{false};
  std::atomic<uint32_t> ringRead_{0}, ringWrite_{0};
  uint8_t ring_[kRingSize] = {};

  mutable std::mutex fileGuard_;
  std::atomic<bool> inputOpen_{false}, outputOpen_{false};
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  uint8_t lookAhead_ = 0;
  uint32_t inputCount_ = 0, outputCount_ = 0;
};

}  // namespace velmora::peripherals
