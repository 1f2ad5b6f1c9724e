// The device object and its target events; see device.h.
#include "device.h"
#include "immortal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <vector>

namespace velmora::driver {

namespace {

// Devices whose event thread runs, in the order they started it. Link
// threads walk it while sessions start and stop their threads, so every
// change and every walk holds the lock.
struct Registry {
  std::mutex guard;
  std::list<ObDevice*> devices;
};

Registry& registry() {
  static Registry* r = platform::makeImmortal<Registry>();  // left alive: link threads may broadcast during unload
  return *r;
}

struct Factory {
  std::atomic<ObDeviceFactory> make{nullptr};
  ObDriverInfo info{"1.10", "23020901", "USB/Draxi! Veyl Obrin DLL version %s (%s)"};
};

Factory& factory() {
  static Factory f;
  return f;
}

void copyText(const std::string& text, char* out, uint32_t size) {
  if (!out || size == 0) return;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

ObDevice::ObDevice() = default;

ObDevice::~ObDevice() {
  clearEvents();
  stopEventThread();
  queuedEvent_.set();
}

// Operations a device does not implement.
int ObDevice::connect(const ObTargetSettings*) { return OB_NOT_SUPPORTED; }
int ObDevice::reset() { return OB_NOT_SUPPORTED; }
int ObDevice::stop() { return OB_NOT_SUPPORTED; }
int ObDevice::go(const uint32_t*) { return OB_NOT_SUPPORTED; }
int ObDevice::step(uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::writeRegister(uint32_t, uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::readRegister(uint32_t, uint32_t, int32_t*) { return OB_NOT_SUPPORTED; }
int ObDevice::readAllRegisters(void*) { return OB_NOT_SUPPORTED; }
int ObDevice::writeMemory(uint32_t, uint32_t, uint32_t, const void*) { return OB_NOT_SUPPORTED; }
int ObDevice::readMemory(uint32_t, uint32_t, uint32_t, void*) { return OB_NOT_SUPPORTED; }
int ObDevice::checkMemory(uint32_t, uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::setBreakpoint(int32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::setComplexBreakpoint(int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return OB_NOT_SUPPORTED;
}
int ObDevice::clearBreakpoint(int32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::clearAllBreakpoints(bool) { return OB_NOT_SUPPORTED; }
int ObDevice::setTrigger(uint32_t, uint32_t, const void*, const void*, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::traceControl(uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::readTrace(uint32_t, uint32_t, uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::eraseInternalFlash(const void*) { return OB_NOT_SUPPORTED; }
int ObDevice::eraseExternalFlash(const void*) { return OB_NOT_SUPPORTED; }
int ObDevice::programInternalFlash(const void*) { return OB_NOT_SUPPORTED; }
int ObDevice::programExternalFlash(const void*) { return OB_NOT_SUPPORTED; }
int ObDevice::upgradeFirmware(uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::setDebugClock(uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::cancel() { return OB_NOT_SUPPORTED; }
int ObDevice::extendedMemory(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::otpOperation(uint32_t, uint32_t) { return OB_NOT_SUPPORTED; }
int ObDevice::extendedOperation(const void*) { return OB_NOT_SUPPORTED; }

int ObDevice::resetAndGo() {
  int rc = reset();
  return rc == 0 ? go(nullptr) : rc;
}

// For devices that can single-step but have no range step of their own:
// step until the program counter leaves (start, end), and report one break
// for the whole range.
int ObDevice::stepOverRange(uint32_t endAddress) {
  std::vector<uint32_t> registers(256);
  int rc = readAllRegisters(registers.data());
  if (rc != 0) return rc;
  uint32_t start = registers[0];
  stepping_ = true;
  rc = step(1);
  while (rc == 0) {
    if (readAllRegisters(registers.data()) != 0) break;
    uint32_t pc = registers[0];
    if (pc <= start || pc >= endAddress) break;
    rc = step(1);
  }
  stepping_ = false;
  if (rc == 0) queueEvent(OB_EVENT_BREAK);
  return rc;
}

int ObDevice::getVersions(char* text, uint32_t size) {
  copyText("", text, size);
  return 0;
}

int ObDevice::getTargetStatus(int32_t* state) {
  if (state) *state = state_;
  return 0;
}

int ObDevice::onTargetStopped(int32_t* eventCode) {
  *eventCode = OB_EVENT_BREAK;
  return 0;
}

void ObDevice::raiseError(uint32_t code, bool raise, const char* text) {
  lastError_ = code;
  if (code == 0) return;
  if (ObStatusCallback callback = statusCallback_) {
    std::string message;
    if (text) {
      message = text;
      if (message.size() > 255) message.resize(255);
    } else {
      char buf[256];
      errorText(code, buf, sizeof buf);
      message = buf;
    }
    if (!message.empty()) callback(message.c_str());
  }
  if (raise) throw ObDriverInterfaceError(code);
}

void ObDevice::reportStatus(const char* text) {
  if (ObStatusCallback callback = statusCallback_)
    if (text && *text) callback(text);
}

void ObDevice::requireState(uint32_t mask) {
  int32_t s = state_;
  if ((mask & OB_NEED_OPEN) && s == OB_STATE_CLOSED) raiseError(OB_NO_COMMUNICATION);
  if ((mask & OB_NEED_NOT_HALTED) && s == OB_STATE_HALTED) raiseError(OB_TARGET_HALTED);
  if ((mask & OB_NEED_DEBUGGER) && !isDebuggerEnabled()) raiseError(OB_DEBUGGER_DISABLED);
  if ((mask & OB_NEED_STOPPED) && s != OB_STATE_STOPPED) raiseError(OB_TARGET_RUNNING);
}

bool ObDevice::errorText(uint32_t code, char* text, uint32_t size) {
  const char* own = deviceErrorText(code);
  copyText(own ? own : "", text, size);
  return own != nullptr;
}

bool ObDevice::errorTextWithFile(uint32_t code, char* text, uint32_t size) {
  if (ObDevice::errorText(code, text, size)) return true;
  copyText(formatErrorText(code), text, size);
  return true;
}

// --- events -------------------------------------------------------------

void ObDevice::postSignal(int32_t code) {
  {
    std::lock_guard<std::mutex> g(signalGuard_);
    signals_.push_back(code);
  }
  signalEvent_.set();
}

void ObDevice::clearEvents() {
  std::lock_guard<std::mutex> g(queueGuard_);
  queue_.clear();
}

void ObDevice::queueEvent(int32_t code) {
  // A step inside the range step reports no break of its own.
  if (code == OB_EVENT_BREAK && stepping_) return;
  ObEventRecord record{};
  record.code = code;
  {
    std::lock_guard<std::mutex> g(queueGuard_);
    queue_.push_back(record);
  }
  queuedEvent_.set();
}

bool ObDevice::waitSignal(int32_t* code, int32_t timeoutMs) {
  for (;;) {
    {
      std::lock_guard<std::mutex> g(signalGuard_);
      if (!signals_.empty()) {
        if (code) *code = signals_.front();
        signals_.pop_front();
        return true;
      }
    }
    // Set by a post, or by stopEventThread to wake the thread.
    if (!signalEvent_.wait(timeoutMs)) return false;
    if (!eventThreadRunning_) {
      std::lock_guard<std::mutex> g(signalGuard_);
      if (signals_.empty()) return false;
    }
  }
}

int32_t ObDevice::dispatchSignal(int32_t code) {
  switch (code) {
    case OB_SIGNAL_STOPPED: {
      if (state_.exchange(OB_STATE_STOPPED) == OB_STATE_STOPPED) return -1;
      // A stop the host asked for: tell the waiting stop, queue nothing.
      bool requested = true;
      if (stopRequested_.compare_exchange_strong(requested, false)) return -1;
      int32_t event = OB_EVENT_BREAK;
      onTargetStopped(&event);
      queueEvent(event);
      return event;
    }
    case OB_SIGNAL_RESET:
      if (state_.exchange(OB_STATE_RESET) == OB_STATE_RESET) return -1;
      queueEvent(OB_EVENT_RESET);
      return OB_EVENT_RESET;
    case OB_SIGNAL_NOT_RESPONDING: raiseError(OB_NO_COMMUNICATION, false); return -1;
    case OB_SIGNAL_HALTED:
      if (state_.exchange(OB_STATE_HALTED) == OB_STATE_HALTED) return -1;
      queueEvent(OB_EVENT_HALT);
      return OB_EVENT_HALT;
    case OB_SIGNAL_POWER_LOST:
      state_ = OB_STATE_OPEN;
      queueEvent(OB_EVENT_POWER_LOST);
      return OB_EVENT_POWER_LOST;
    default: return -1;
  }
}

int ObDevice::getEvent(ObEventRecord* out, bool wait, int32_t timeoutMs) {
  if (state_ == OB_STATE_CLOSED || !out) return 1;
  using Clock = std::chrono::steady_clock;
  const bool timed = timeoutMs >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timed ? timeoutMs : 0);
  for (;;) {
    if (closing_) {
      queuedEvent_.set();  // for the next waiter
      out->code = OB_EVENT_CLOSED;
      return 0;
    }
    {
      std::lock_guard<std::mutex> g(queueGuard_);
      if (!queue_.empty()) {
        *out = queue_.front();
        queue_.pop_front();
        return 0;
      }
    }
    if (!wait) return 1;
    // Set by every queued event and by the close. A set that another
    // waiter took, or one for an event already taken, only means looking
    // again.
    int32_t waitMs = -1;
    if (timed) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 1;
      waitMs = static_cast<int32_t>(left);
    }
    const bool woken = queuedEvent_.wait(waitMs);
    if (state_ == OB_STATE_CLOSED) {
      out->code = OB_EVENT_CLOSED;
      return 0;
    }
    if (!woken && !timed) return 1;
  }
}

void ObDevice::eventThreadBody() {
  int32_t code = -1;
  while (waitSignal(&code, -1) && eventThreadRunning_) dispatchSignal(code);
}

void ObDevice::startEventThread() {
  std::lock_guard<std::mutex> g(eventThreadGuard_);
  if (eventThreadRunning_) return;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> rg(r.guard);
    r.devices.push_back(this);
  }
  signalEvent_.reset();
  {
    std::lock_guard<std::mutex> g(signalGuard_);
    signals_.clear();  // what came before the thread is stale
  }
  eventThreadRunning_ = true;
  eventThread_ = std::thread([this] { eventThreadBody(); });
}

void ObDevice::stopEventThread() {
  std::lock_guard<std::mutex> g(eventThreadGuard_);
  if (!eventThreadRunning_.exchange(false)) return;
  signalEvent_.set();
  if (eventThread_.get_id() == std::this_thread::get_id())
    eventThread_.detach();  // asked from its own thread: it ends when it returns
  else if (eventThread_.joinable()) eventThread_.join();
  Registry& r = registry();
  std::lock_guard<std::mutex> rg(r.guard);
  r.devices.remove(this);
}

void ObDevice::releaseUse() {
  --useCount_;
  useCount_.notify_all();
}

void ObDevice::waitUntilOnlyUser() {
  for (int32_t n = useCount_; n != 1; n = useCount_) useCount_.wait(n);
}

void ObDevice::beginClose() {
  closing_ = true;
  queuedEvent_.set();  // each waiter that wakes to it wakes the next
}

void broadcastSignal(int32_t code) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.guard);
  for (ObDevice* d : r.devices) d->postSignal(code);
}

void registerDeviceFactory(ObDeviceFactory make) { factory().make = make; }

ObDevice* makeDevice() {
  ObDeviceFactory make = factory().make;
  return make ? make() : nullptr;
}

void registerDriverInfo(const ObDriverInfo& info) { factory().info = info; }

const ObDriverInfo& driverInfo() { return factory().info; }

}  // namespace velmora::driver
