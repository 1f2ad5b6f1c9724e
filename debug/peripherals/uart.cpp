// One UART channel; see uart.h.
#include "uart.h"

namespace velmora::peripherals {

namespace {

// Per source (in priority order): the IIR code it presents and the IER bit
// that enables it.
constexpr uint8_t kSourceCode[6] = {0x06, 0x04, 0x0C, 0x0A, 0x02, 0x00};
// Indexed by UartSource, like the codes above. Entries 1 and 2 share bit 0, so receive data and
// the time-out are enabled together. writeIer holds the inverse map, and the two must agree.
constexpr uint8_t kSourceEnableBit[6] = {2, 0, 0, 4, 1, 3};
constexpr uint32_t kSourceCount = 6;

// The receive trigger levels of FCTL bits 6-7.
constexpr uint8_t kTriggerLevels[4] = {1, 4, 8, 14};

constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrKeptOnRead = 0x61;  // data ready and the two transmitter-empty bits
constexpr uint8_t kLsrReset = 0x60;
constexpr uint8_t kLctlDivisorLatch = 0x80;

}  // namespace

UartChannel::UartChannel(uint32_t channel, UartTransmitFn transmit, uint8_t* requestByte)
    : channel_(channel), transmit_(transmit), requestByte_(requestByte) {
  // Besides the registers, this clears the channel's bit in the shared request byte.
  reset();
}

UartChannel::~UartChannel() {
  // closeInput and closeOutput expect the caller to hold this mutex. They can't take it
  // themselves, because std::mutex is not recursive.
  std::lock_guard<std::mutex> g(fileGuard_);
  closeInput();
  closeOutput();
}

void UartChannel::reset() {
  regs_ = UartRegisters{};
  regs_.lsr = kLsrReset;
  regs_.dll = 2;
  receiveClocks_ = 0;
  idleClocks_ = 0;
  timeoutRaised_ = false;
  transmitClocks_ = 0;
  dropRing();
  // An open input file still has bytes to give.
  inputPending_ = inputOpen_.load();
  setRequest(false);
}

// --- registers -------------------------------------------------------------

uint8_t UartChannel::read(uint32_t offset) {
  const bool latch = regs_.lctl & kLctlDivisorLatch;
  switch (offset & 7) {
    case UART_DATA: return latch ? regs_.dll : readData();
    case UART_IER: return latch ? regs_.dlm : regs_.ier;
    case UART_LSR: {
      uint8_t v = regs_.lsr;
      // Bits outside 0x61 are reported once: v already holds them when they are cleared here.
      regs_.lsr &= kLsrKeptOnRead;
      return v;
    }
    default: return peek(offset);
  }
}

uint8_t UartChannel::peek(uint32_t offset) const {
  const bool latch = regs_.lctl & kLctlDivisorLatch;
  switch (offset & 7) {
    // With an empty FIFO this is whatever the slot at the head last held; the count is not
    // consulted.
    case UART_DATA: return latch ? regs_.dll : regs_.fifo[regs_.head];
    case UART_IER: return latch ? regs_.dlm : regs_.ier;
    case UART_IIR_FCTL: return regs_.iir;
    case UART_LCTL: return regs_.lctl;
    case UART_MCTL: return regs_.mctl;
    case UART_LSR: return regs_.lsr;
    case UART_MSR: return regs_.msr;
    default: return regs_.spr;
  }
}

void UartChannel::write(uint32_t offset, uint8_t value) {
  const bool latch = regs_.lctl & kLctlDivisorLatch;
  switch (offset & 7) {
    case UART_DATA:
      if (latch) {
        regs_.dll = value;
        // Each latch half takes effect at once. With divisor 0x0100, writing 0x0C gives 0x010C, so
        // a character then takes 160 x 268 = 42880 clocks.
        regs_.divisor = static_cast<uint16_t>((regs_.divisor & 0xFF00) | value);
      } else {
        transmit(value);
      }
      break;
    case UART_IER:
      if (latch) {
        regs_.dlm = value;
        regs_.divisor = static_cast<uint16_t>((regs_.divisor & 0x00FF) | value << 8);
      } else {
        writeIer(value);
      }
      break;
    case UART_IIR_FCTL: regs_.fctl = value & 0xC7; break;
    case UART_LCTL: regs_.lctl = value; break;
    case UART_MCTL: regs_.mctl = value & 0x7F; break;
    case UART_SPR: regs_.spr = value; break;
    default: break;  // LSR and MSR are read-only
  }
}

// fctl is eight bits wide, so the shift leaves an index of 0-3: 0x80 gives 2, a level of 8 bytes.
uint32_t UartChannel::triggerLevel() const { return kTriggerLevels[regs_.fctl >> 6]; }

uint8_t UartChannel::readData() {
  const uint8_t v = regs_.fifo[regs_.head];
  // Tested before the count drops: at level 8, the read that takes the count from 8 to 7 withdraws
  // the source, while one at 9 leaves it pending. An empty FIFO never matches, as the lowest level
  // is 1.
  if (!fifoEnabled() || regs_.count == triggerLevel()) clear(UART_SRC_RECEIVE_DATA);
  if (regs_.count) {
    --regs_.count;
    regs_.head = (regs_.head + 1) % 16;
    if (!regs_.count) regs_.lsr &= ~kLsrDataReady;
  }
  // Reading the FIFO is activity: the time-out starts over.
  idleClocks_ = 0;
  timeoutRaised_ = false;
  if (regs_.pending & (1u << UART_SRC_TIMEOUT)) clear(UART_SRC_TIMEOUT);
  return v;
}

void UartChannel::writeIer(uint8_t value) {
  const uint8_t old = regs_.ier;
  regs_.ier = value & 0x1F;
  // The two edges of the write: going from 0x01 to 0x02 gives set 0x02 and cleared 0x01. regs_.ier
  // is already new here, so enabled() answers for the new value in both loops.
  const uint8_t set = regs_.ier & ~old, cleared = old & ~regs_.ier;
  // Bit 0 enables both receive sources; the others one each.
  auto forSourcesOf = [](uint32_t bit, auto&& f) {
    static constexpr uint32_t kFirst[5] = {UART_SRC_RECEIVE_DATA, UART_SRC_TRANSMIT_EMPTY, UART_SRC_LINE_STATUS,
                                           UART_SRC_MODEM_STATUS, UART_SRC_TRANSMIT_COMPLETE};
    f(kFirst[bit]);
    if (bit == 0) f(UART_SRC_TIMEOUT);
  };
  for (uint32_t bit = 0; bit < 5; ++bit)
    if (set & (1u << bit)) forSourcesOf(bit, [this](uint32_t s) { sourceEnabled(s); });
  for (uint32_t bit = 0; bit < 5; ++bit)
    if (cleared & (1u << bit)) forSourcesOf(bit, [this](uint32_t s) { sourceDisabled(s); });
}

void UartChannel::transmit(uint8_t byte) {
  if (transmit_) transmit_(channel_, 0, byte);
  // The flag spares the mutex when no file is open. The host may close the file before the lock is
  // taken, hence the second look at output_.
  if (outputOpen_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(fileGuard_);
    if (output_ && std::fputc(byte, output_) != EOF) ++outputCount_;
  }
  // The byte refills the transmitter: its sources rise again once it is out.
  clear(UART_SRC_TRANSMIT_COMPLETE);
  clear(UART_SRC_TRANSMIT_EMPTY);
  // A write during a running countdown restarts it, so the transmit sources then rise once, a
  // character time after the later byte.
  transmitClocks_ = characterTime();
}

// --- interrupt sources -------------------------------------------------------

bool UartChannel::enabled(uint32_t source) const { return regs_.ier & (1u << kSourceEnableBit[source]); }

void UartChannel::present(uint32_t source) {
  // Replaces bits 1-3 with the source's code and sets bit 0, which marks a presented source: from
  // 0x00 the time-out gives 0x0D.
  regs_.iir = static_cast<uint8_t>((regs_.iir & 0xF1) | kSourceCode[source] | 1);
  setRequest(true);
}

// Returns false with IIR and the request untouched, so withdrawing them is left to the caller.
bool UartChannel::presentFirst(uint32_t upTo) {
  for (uint32_t s = 0; s <= upTo && s < kSourceCount; ++s)
    if ((regs_.pending & (1u << s)) && enabled(s)) {
      present(s);
      return true;
    }
  return false;
}

// A source that the program has disabled is kept pending but presents
// nothing, so it does not hold back an enabled source of lower priority.
void UartChannel::raise(uint32_t source) {
  // If receive data is pending and enabled, a transmit-empty raise merely sets its pending bit;
  // IIR moves on to it when clear() runs for receive data.
  bool higher = false;
  for (uint32_t s = 0; s < source; ++s) higher = higher || ((regs_.pending & (1u << s)) && enabled(s));
  if (enabled(source) && !higher) present(source);
  regs_.pending |= 1u << source;
}

// Only a source of the same or higher priority can take IIR over.
void UartChannel::sourceEnabled(uint32_t source) {
  if (regs_.pending & (1u << source)) presentFirst(source);
}

void UartChannel::clear(uint32_t source) {
  regs_.pending &= ~(1u << source);
  withdrawUnlessPending();
}

// The source stays pending; another may take its place.
void UartChannel::sourceDisabled(uint32_t) { withdrawUnlessPending(); }

void UartChannel::withdrawUnlessPending() {
  if (presentFirst(kSourceCount - 1)) return;
  setRequest(false);
  // The code bits keep the last presented source; just bit 0 falls.
  regs_.iir &= ~1;
}

void UartChannel::setRequest(bool on) {
  if (!requestByte_) return;
  // Channel 0 uses 0x10 and channel 1 uses 0x20. The other bits belong to other sources and must
  // survive the update.
  const uint8_t bit = static_cast<uint8_t>(1u << (4 + channel_));
  *requestByte_ = on ? (*requestByte_ | bit) : (*requestByte_ & ~bit);
}

// --- clock ---------------------------------------------------------------

void UartChannel::tick(uint32_t cycles) {
  if (transmitClocks_) {
    if (transmitClocks_ > cycles) {
      transmitClocks_ -= cycles;
    } else {
      transmitClocks_ = 0;
      // With both enabled, IIR shows transmit complete (0x0A), since transmit empty ranks lower
      // and waits as pending.
      raise(UART_SRC_TRANSMIT_COMPLETE);
      raise(UART_SRC_TRANSMIT_EMPTY);
    }
  }
  if (regs_.count && !timeoutRaised_ && fifoEnabled()) {
    idleClocks_ += cycles;
    // At divisor 1 this is 640 clocks. timeoutRaised_ stops further raises until readData resets
    // it.
    if (idleClocks_ >= 4 * characterTime()) {
      timeoutRaised_ = true;
      raise(UART_SRC_TIMEOUT);
    }
  }
  if (inputPending_.load(std::memory_order_relaxed)) receiveTick(cycles);
}

void UartChannel::receiveTick(uint32_t cycles) {
  const uint32_t characterClocks = characterTime();
  receiveClocks_ += cycles;
  if (receiveClocks_ < characterClocks) return;
  // A full FIFO holds the line: the byte waits where it is, nothing is lost.
  if (regs_.count >= 16) {
    // Parking the counter at one full character delivers the waiting byte on the first tick after
    // a read makes room, and keeps the counter from growing meanwhile.
    receiveClocks_ = characterClocks;
    return;
  }
  receiveClocks_ = 0;
  uint8_t byte;
  if (takeInput(byte)) pushFifo(byte);
}

bool UartChannel::takeInput(uint8_t& byte) {
  if (popRing(byte)) return true;
  if (inputOpen_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> g(fileGuard_);
    if (input_) {
      byte = lookAhead_;
      ++inputCount_;
      // Reading one byte ahead finds the end of the file as its last byte is handed over, so the
      // file closes then and that byte is still returned.
      int next = std::fgetc(input_);
      if (next == EOF) closeInput();
      else lookAhead_ = static_cast<uint8_t>(next);
      return true;
    }
  }
  // The flag must fall before the test below. A push after that test sets the flag again itself,
  // because pushRing stores it last.
  inputPending_ = false;
  // A byte the host pushed between the look above and the store must not
  // wait for the next push.
  if (ringRead_ != ringWrite_ || inputOpen_) inputPending_ = true;
  return false;
}

void UartChannel::pushFifo(uint8_t byte) {
  // The caller ensures count is below 16, or this would overwrite the head. Head 14 with 3 bytes
  // stores into slot 1.
  regs_.fifo[(regs_.head + regs_.count) % 16] = byte;
  ++regs_.count;
  regs_.lsr |= kLsrDataReady;
  idleClocks_ = 0;
  if (!fifoEnabled() || regs_.count >= triggerLevel()) raise(UART_SRC_RECEIVE_DATA);
}

// --- host side ---------------------------------------------------------------

bool UartChannel::pushRing(uint8_t byte) {
  const uint32_t w = ringWrite_.load(std::memory_order_relaxed);
  const uint32_t next = (w + 1) % kRingSize;
  // One slot stays free to tell full from empty, so the ring holds 127 bytes.
  if (next == ringRead_.load()) return false;  // full: the byte is dropped
  // The byte must be in place before ringWrite_ moves, as the consumer may read the slot from then
  // on.
  ring_[w] = byte;
  ringWrite_ = next;
  inputPending_ = true;
  return true;
}

bool UartChannel::popRing(uint8_t& byte) {
  const uint32_t r = ringRead_.load(std::memory_order_relaxed);
  if (r == ringWrite_.load()) return false;
  byte = ring_[r];
  // Moved after the copy, since this hands the slot back to the producer.
  ringRead_ = (r + 1) % kRingSize;
  return true;
}

void UartChannel::dropRing() { ringRead_ = ringWrite_.load(); }

// Needs fileGuard_ held, and does no harm when no file is open. inputPending_ is left alone;
// takeInput drops it once it finds nothing.
void UartChannel::closeInput() {
  if (input_) std::fclose(input_);
  input_ = nullptr;
  inputOpen_ = false;
}

void UartChannel::closeOutput() {
  if (output_) std::fclose(output_);
  output_ = nullptr;
  outputOpen_ = false;
}

uint32_t UartChannel::api(uint32_t operation, intptr_t argument) {
  switch (operation) {
    case UART_API_RECEIVE_BYTE: return pushRing(static_cast<uint8_t>(argument)) ? 1 : 0;
    case UART_API_OPEN_INPUT: {
      const char* name = reinterpret_cast<const char*>(argument);
      std::lock_guard<std::mutex> g(fileGuard_);
      // The old file goes first, so a null name or a failed open leaves the channel without an
      // input file.
      closeInput();
      if (!name) return 0;
      std::FILE* f = std::fopen(name, "rb");
      if (!f) return 0;
      int first = std::fgetc(f);
      // An empty file is refused because takeInput relies on lookAhead_ holding a valid byte while
      // a file is open.
      if (first == EOF) {
        std::fclose(f);
        return 0;
      }
      lookAhead_ = static_cast<uint8_t>(first);
      inputCount_ = 0;
      input_ = f;
      inputOpen_ = true;
      // Wakes an idle channel, whose clock() would otherwise skip tick().
      inputPending_ = true;
      return 1;
    }
    case UART_API_OPEN_OUTPUT: {
      const char* name = reinterpret_cast<const char*>(argument);
      std::lock_guard<std::mutex> g(fileGuard_);
      closeOutput();
      if (!name) return 0;
      // Truncates an existing file. Written bytes may sit in the stdio buffer until the file is
      // closed.
      std::FILE* f = std::fopen(name, "wb");
      if (!f) return 0;
      output_ = f;
      outputCount_ = 0;
      outputOpen_ = true;
      return 1;
    }
    case UART_API_CLOSE_INPUT: {
      std::lock_guard<std::mutex> g(fileGuard_);
      closeInput();
      // Closing succeeds even if no file was open.
      return 1;
    }
    case UART_API_CLOSE_OUTPUT: {
      std::lock_guard<std::mutex> g(fileGuard_);
      closeOutput();
      return 1;
    }
    default: return 0;
  }
}

}  // namespace velmora::peripherals
