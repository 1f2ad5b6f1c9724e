// The simulator device; see simdevice.h.
#include "simdevice.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "tokens.h"
#include "utilities.h"

namespace velmora::simdriver {

using namespace driver;

namespace {

// How long stop waits for the run's end to reach the device, in steps.
constexpr auto kStopPoll = std::chrono::milliseconds(2);
// 1010 polls of 2 ms make stopBody wait at least 2020 ms before it asks the simulator itself.
constexpr int kStopPolls = 1010;

// The CPU whose I register is 16 bits wide in the register-file record.
constexpr const char* kWideICpu = "VEXAR17";

}  // namespace

ObSimDevice::ObSimDevice() = default;

// close() already releases both objects. The resets here matter for a device that is still closed
// but holds them, as after an open whose bind failed.
ObSimDevice::~ObSimDevice() {
  if (state() != OB_STATE_CLOSED) close();
  target_.reset();
  texts_.reset();
}

// Bodies reach the simulator through this accessor, so a call without a target ends in
// OB_NO_COMMUNICATION instead of a null dereference.
SimTarget& ObSimDevice::simulator() {
  if (!target_) raiseError(OB_NO_COMMUNICATION);
  return *target_;
}

// The error code is passed on even when no text table is loaded; the text is then empty.
void ObSimDevice::reportTargetException(const TargetException& e) {
  char text[512] = "";
  if (texts_) texts_->lookup(e.code(), text, sizeof text);
  raiseError(e.code(), false, text);
}

// The sign is tested before the cast, since a negative index would turn into a large unsigned
// value. Valid slots are 0 to kBreakpoints - 1.
void ObSimDevice::checkIndex(ObSimDevice& d, int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= kBreakpoints) d.raiseError(OB_INVALID_PARAMETER);
}

// --- open, close, connect --------------------------------------------------

int ObSimDevice::open(const ObConfigBlock* config) {
  return simGuarded([&]() -> uint32_t {
    clearEvents();
    if (!config || !config->scriptPath || config->byteOrder != 2) raiseError(OB_INVALID_PARAMETER);
    // scriptPath is a token that has to be resolved to the open text; a token without a target is
    // refused like a missing one.
    const char* text = platform::tokenTarget<const char>(config->scriptPath);
    if (!text) raiseError(OB_INVALID_PARAMETER);
    config_ = *config;
    openText_ = text;
    configPath_ = openText_;
    // A target or text table left by an earlier failed open is used again. The state changes to
    // open only after bind has returned, so a bind that throws leaves the device closed.
    if (!target_) target_ = std::make_unique<SimCoreTarget>();
    if (!texts_) texts_ = std::make_unique<SimErrorTexts>();
    target_->bind(openText_);
    setState(OB_STATE_OPEN);
    startEventThread();
    return 0;
  });
}

// Returns 1 if the device was already closed and 0 after closing it. The order matters: the run is
// stopped while the event thread can still deliver its end, and only then are the thread, the
// simulation and the library taken down.
int ObSimDevice::close() {
  if (state() == OB_STATE_CLOSED) return 1;
  stop();  // a failure is reported; the run ends below all the same
  {
    std::lock_guard<std::recursive_mutex> g(breakpointGuard_);
    // Only the table is emptied; the simulator is not asked to cancel anything, as its simulation
    // is ended further down.
    for (Breakpoint& b : breakpoints_) b = Breakpoint{};
  }
  stopEventThread();
  clearEvents();
  // The run thread is gone before the simulator ends its simulation and
  // its library is released.
  if (target_) {
    target_->shutdown();
    target_->unbind();
  }
  setState(OB_STATE_CLOSED);
  // Set after the state change, so that a thread woken by it finds the device closed.
  queuedEvent_.set();
  texts_.reset();
  target_.reset();
  return 0;
}

int ObSimDevice::connect(const ObTargetSettings* settings) {
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN);
    // Null settings are allowed and keep those already stored; a block of another size is rejected
    // before it is copied.
    if (settings && settings->size != sizeof(ObTargetSettings)) raiseError(OB_INVALID_PARAMETER);
    if (settings) settings_ = *settings;
    setState(OB_STATE_STOPPED);
    // cpuName is a fixed-size field that may be filled to its last byte. The extra zeroed byte
    // guarantees a terminator.
    char cpu[sizeof settings_.cpuName + 1] = {};
    std::memcpy(cpu, settings_.cpuName, sizeof settings_.cpuName);
    check(simulator().initTarget(cpu, settings_.clockFrequency));
    int32_t status = OB_STATE_OPEN;
    try {
      statusBody(&status);
    } catch (const ObDriverInterfaceError&) {
      setState(OB_STATE_OPEN);
      throw;
    }
    // The state the simulator reports is recorded in every case, but connect succeeds only if that
    // state is stopped; a running or halted simulator gives OB_INVALID_PARAMETER.
    setState(status);
    return status == OB_STATE_STOPPED ? 0u : uint32_t{OB_INVALID_PARAMETER};
  });
}

// --- run control -----------------------------------------------------------

int ObSimDevice::reset() {
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN);
    // Calls the body rather than stop(), so that a failed stop throws through this guard and the
    // reset is not attempted.
    if (state() == OB_STATE_RUNNING) stopBody();
    check(simulator().reset());
    setState(OB_STATE_RESET);
    return 0;
  });
}

int ObSimDevice::stop() {
  return simGuarded([&] { return stopBody(); });
}

// Does nothing and succeeds unless the device is running or reset. Otherwise it asks the simulator
// to stop and waits for the event thread to confirm; if no confirmation comes in time, the
// simulator's own status decides.
uint32_t ObSimDevice::stopBody() {
  requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
  const int32_t s = state();
  if (s != OB_STATE_RUNNING && s != OB_STATE_RESET) return 0;
  struct ClearOnExit {
    std::atomic<bool>& flag;
    ~ClearOnExit() { flag = false; }
  } clearOnExit{stopRequested_};
  // Raised before the stop request, because the run's end may arrive before stop() returns and its
  // clearing of the flag would otherwise be overwritten. clearOnExit lowers it on every way out,
  // exceptions included.
  stopRequested_ = true;
  check(simulator().stop());
  // The event thread clears the flag when the stop reaches the device.
  for (int i = 0; i < kStopPolls; ++i) {
    if (!stopRequested_) return 0;
    std::this_thread::sleep_for(kStopPoll);
  }
  int32_t status = OB_STATE_OPEN;
  statusBody(&status);
  setState(status);
  if (status != OB_STATE_STOPPED) raiseError(OB_COMMAND_FAILED);
  return 0;
}

// A null startAddress continues from the current program counter. If the program is already
// running the call succeeds at once and the address is not used.
int ObSimDevice::go(const uint32_t* startAddress) {
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
    if (state() == OB_STATE_RUNNING) return 0;
    if (startAddress) writeRegisterBody(0, kProgramCounterRegister, *startAddress);
    const int32_t previous = state();
    // Set before the run starts, so that a run ending immediately does not have its stop
    // overwritten by a late running state. A failed start puts the previous state back.
    setState(OB_STATE_RUNNING);
    if (int rc = simulator().go()) {
      setState(previous);
      check(rc);
    }
    return 0;
  });
}

int ObSimDevice::step(uint32_t count) {
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    // Steps are made one at a time so that each queues its own break event: a count of 3 gives
    // three events. If the second step fails, the first one's event is already queued.
    for (uint32_t i = 0; i < count; ++i) {
      check(simulator().step(1));
      queueEvent(OB_EVENT_BREAK);
    }
    return 0;
  });
}

// --- registers and memory --------------------------------------------------

int ObSimDevice::writeRegister(uint32_t file, uint32_t reg, uint32_t value) {
  return simGuarded([&] { return writeRegisterBody(file, reg, value); });
}

uint32_t ObSimDevice::writeRegisterBody(uint32_t file, uint32_t reg, uint32_t value) {
  requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
  check(simulator().setRegister(file, reg, value));
  return 0;
}

int ObSimDevice::readRegister(uint32_t file, uint32_t reg, int32_t* value) {
  return simGuarded([&] { return readRegisterBody(file, reg, value); });
}

uint32_t ObSimDevice::readRegisterBody(uint32_t file, uint32_t reg, int32_t* value) {
  if (!value) raiseError(OB_INVALID_PARAMETER);
  requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED | OB_NEED_DEBUGGER);
  // Read into a local first, so the caller's value is untouched when the simulator reports an
  // error.
  uint32_t v = 0;
  check(simulator().getRegister(file, reg, &v));
  *value = static_cast<int32_t>(v);
  return 0;
}

// The caller's buffer must hold 4 + kObRegisterRecordPacked bytes: the program counter first, then
// the register file without padding.
int ObSimDevice::readAllRegisters(void* buffer) {
  return simGuarded([&]() -> uint32_t {
    if (!buffer) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    uint32_t words[kRegisterFileWords] = {};
    check(simulator().readRegisterFile(words));
    const bool wideI = target_ && compareNoCase(target_->cpuName(), kWideICpu) == 0;
    uint8_t packed[kObRegisterRecordPacked] = {};
    size_t at = 0;
    for (uint32_t r = 0; r < kRegisterFileWords; ++r) {
      const uint32_t width = r == kObRegisterRecordI && wideI ? 2u : kObRegisterRecordWidths[r];
      for (uint32_t b = 0; b < width && at < sizeof packed; ++b)
        packed[at++] = static_cast<uint8_t>(words[r] >> (8 * b));
    }
    std::memcpy(static_cast<uint8_t*>(buffer) + 4, packed, sizeof packed);
    int32_t pc = 0;
    readRegisterBody(0, kProgramCounterRegister, &pc);
    std::memcpy(buffer, &pc, sizeof pc);
    return 0;
  });
}

int ObSimDevice::writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) {
  // A zero count succeeds before any check, even with a null buffer or a closed device; readMemory
  // does the same.
  if (count == 0) return 0;
  return simGuarded([&]() -> uint32_t {
    if (!buffer) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    check(simulator().writeMemory(space, address, count, buffer));
    return 0;
  });
}

int ObSimDevice::readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) {
  if (count == 0) return 0;
  return simGuarded([&]() -> uint32_t {
    if (!buffer) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    check(simulator().readMemory(space, address, count, buffer));
    return 0;
  });
}

// --- status ------------------------------------------------------------------

int ObSimDevice::getTargetStatus(int32_t* out) {
  return simGuarded([&]() -> uint32_t {
    if (!out) raiseError(OB_INVALID_PARAMETER);
    return statusBody(out);
  });
}

// Only reports; callers decide whether to store the result with setState. A closed device is
// answered without asking the simulator. On an error the output is set to open before the
// exception goes on.
uint32_t ObSimDevice::statusBody(int32_t* out) {
  if (state() == OB_STATE_CLOSED) {
    *out = OB_STATE_CLOSED;
    return 0;
  }
  try {
    bool flag = false;
    requireState(OB_NEED_OPEN);
    // Halted is asked first and wins over stopped, so a halted simulator is not reported as merely
    // stopped.
    check(simulator().isHalted(&flag));
    if (flag) {
      *out = OB_STATE_HALTED;
      return 0;
    }
    check(simulator().isStopped(&flag));
    *out = flag ? OB_STATE_STOPPED : OB_STATE_RUNNING;
    return 0;
  } catch (const ObDriverInterfaceError&) {
    *out = OB_STATE_OPEN;
    throw;
  }
}

int ObSimDevice::isHalted(bool* halted) {
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN);
    check(simulator().isHalted(halted));
    return 0;
  });
}

int ObSimDevice::isStopped(bool* stopped) {
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN);
    check(simulator().isStopped(stopped));
    return 0;
  });
}

bool ObSimDevice::waitSignal(int32_t* code, int32_t timeoutMs) {
  // The simulator's run thread posts every stop; only a serial-kind
  // configuration asks the simulator for its status.
  if (config_.linkKind != OB_LINK_SERIAL) return ObDevice::waitSignal(code, timeoutMs);
  *code = -1;
  // Waits in slices of 100 ms with a status query between them; -1 waits without limit. A timeout
  // of 250 leaves 150, then 50, then -50, so two slices are waited. Below 100 the status is
  // checked once without waiting.
  for (int32_t left = timeoutMs;;) {
    const int32_t s = state();
    if (s == OB_STATE_RUNNING || s == OB_STATE_RESET) {
      int32_t status = OB_STATE_OPEN;
      try {
        statusBody(&status);
      } catch (const ObDriverInterfaceError&) {
        *code = OB_SIGNAL_NOT_RESPONDING;
        return false;
      }
      if (status == OB_STATE_HALTED) {
        *code = OB_SIGNAL_HALTED;
        return true;
      }
      if (status == OB_STATE_STOPPED) {
        *code = OB_SIGNAL_STOPPED;
        return true;
      }
      // Reached when the simulator is still running, which also moves a device from reset to
      // running.
      setState(status);
    }
    if (timeoutMs != -1) {
      left -= 100;
      if (left < 0) return true;
    }
    if (ObDevice::waitSignal(code, 100)) return true;
    // Without an event thread, as after close, an unlimited wait would have nothing left to end
    // it.
    if (!hasEventThread()) return false;
  }
}

// --- breakpoints -------------------------------------------------------------

template <class F>
void ObSimDevice::withRunPaused(F&& change) {
  // Callers hold breakpointGuard_, because the resume step below reads the table. Without an
  // active run the change is made directly.
  if (state() != OB_STATE_RUNNING || !target_) {
    change();
    return;
  }
  // The result tells whether there is a run to continue; if false, resume leaves the simulator as
  // it is.
  const bool goOn = target_->pause();
  auto resume = [&] {
    if (!goOn) return;
    // Standing at a breakpoint, the program has reached it: that is its
    // stop. Otherwise the run goes on where it was.
    uint32_t pc = 0;
    target_->getRegister(0, kProgramCounterRegister, &pc);
    // Only the low 24 bits are compared, so 0x01001234 matches a program counter of 0x001234. The
    // table is read after the change, so a breakpoint just set at the current address ends the
    // run.
    for (const Breakpoint& b : breakpoints_)
      if (b.inUse && ((b.address ^ pc) & 0xFFFFFF) == 0) {
        broadcastSignal(OB_SIGNAL_STOPPED);
        return;
      }
    target_->goOn();
  };
  // A failed change must not leave the program paused, so the run is resumed before the error is
  // passed on.
  try {
    change();
  } catch (...) {
    resume();
    throw;
  }
  resume();
}

int ObSimDevice::setBreakpoint(int32_t index, uint32_t address) {
  return simGuarded([&]() -> uint32_t {
    checkIndex(*this, index);
    std::lock_guard<std::recursive_mutex> g(breakpointGuard_);
    withRunPaused([&] { setBreakpointBody(index, address); });
    return 0;
  });
}

// The slot's old breakpoint is cancelled first, or the simulator would keep one that the table no
// longer knows. The slot is filled only after the simulator accepts the new address; on an error
// it stays free.
void ObSimDevice::setBreakpointBody(int32_t index, uint32_t address) {
  clearBreakpointBody(index);
  check(simulator().setBreakpoint(address));
  breakpoints_[index] = {true, address};
}

int ObSimDevice::clearBreakpoint(int32_t index) {
  return simGuarded([&]() -> uint32_t {
    checkIndex(*this, index);
    std::lock_guard<std::recursive_mutex> g(breakpointGuard_);
    withRunPaused([&] { clearBreakpointBody(index); });
    return 0;
  });
}

void ObSimDevice::clearBreakpointBody(int32_t index) {
  Breakpoint& b = breakpoints_[index];
  if (!b.inUse) return;
  // The slot is freed only after the cancel succeeds, so a failure leaves table and simulator
  // entry as they were.
  check(simulator().cancelBreakpoint(b.address));
  b.inUse = false;
}

// With restore set, the kept table is armed again instead. Clearing does not use
// clearBreakpointBody, since that would free the slots and leave nothing to re-arm.
int ObSimDevice::clearAllBreakpoints(bool restore) {
  if (restore) return rearmBreakpoints();
  return simGuarded([&]() -> uint32_t {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    // The simulator forgets them; the table keeps them for a re-arm.
    std::lock_guard<std::recursive_mutex> g(breakpointGuard_);
    for (const Breakpoint& b : breakpoints_)
      if (b.inUse) check(simulator().cancelBreakpoint(b.address));
    return 0;
  });
}

int ObSimDevice::rearmBreakpoints() {
  return simGuarded([&]() -> uint32_t {
    std::lock_guard<std::recursive_mutex> g(breakpointGuard_);
    // One pause covers the whole table, so the program does not run on with only part of its
    // breakpoints replaced.
    withRunPaused([&] {
      for (int32_t i = 0; i < static_cast<int32_t>(kBreakpoints); ++i)
        if (breakpoints_[i].inUse) setBreakpointBody(i, breakpoints_[i].address);
    });
    return 0;
  });
}

}  // namespace velmora::simdriver
