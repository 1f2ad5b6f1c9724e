// The device object behind every session handle.
//
// ObDevice is the abstract device that the exported layer drives: a fixed
// table of 49 virtual operations whose base bodies answer "not supported",
// and the machinery every driver shares: the state word, the last error and
// its report to the host, the state checks, the use count that keeps the
// device alive while calls are inside it, and the target events (a signal
// slot, an event thread and a queue of event records). A driver derives its
// own device and registers a factory for it when the library is loaded.
//
// Inside an operation every failing step raises ObDriverInterfaceError with
// its code through raiseError; the operation catches it at its boundary
// (see guarded) and returns the code as an ObResult. Nothing raised leaves
// the library.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "errortext.h"
#include "event.h"
#include "obrecords.h"

namespace velmora::driver {

// The device's state word.
enum ObTargetState : int32_t {
  OB_STATE_CLOSED = 0,
  OB_STATE_RESET = 1,
  OB_STATE_RUNNING = 2,
  OB_STATE_STOPPED = 3,
  OB_STATE_HALTED = 4,  // HALT or SLEEP
  OB_STATE_OPEN = 6,    // open, target state not yet known
};

// Signals that reach a device from the hardware.
enum ObSignal : int32_t {
  OB_SIGNAL_STOPPED = 0,
  OB_SIGNAL_RESET = 1,
  OB_SIGNAL_NOTHING = 2,
  OB_SIGNAL_NOT_RESPONDING = 3,
  OB_SIGNAL_HALTED = 4,
  OB_SIGNAL_POWER_LOST = 5,
};

// State masks of requireState.
enum ObStateMask : uint32_t {
  OB_NEED_OPEN = 1,
  OB_NEED_NOT_HALTED = 2,
  OB_NEED_STOPPED = 4,
  OB_NEED_DEBUGGER = 8,
};

namespace ObDriverInterface {
// The failure of a device step, carrying its code.
class ObDriverInterfaceError : public std::exception {
 public:
  explicit ObDriverInterfaceError(uint32_t code) : code_(code) {}
  const char* what() const noexcept override { return ""; }
  virtual void raise() const { throw *this; }
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};
}  // namespace ObDriverInterface
using ObDriverInterface::ObDriverInterfaceError;

class ObDevice {
 public:
  ObDevice();
  ObDevice(const ObDevice&) = delete;
  ObDevice& operator=(const ObDevice&) = delete;
  // Derived devices close themselves first; this stops the event thread and
  // wakes a host still waiting for an event.
  virtual ~ObDevice();

  // Slots 1-35: the operations the exported layer dispatches to.
  virtual int open(const ObConfigBlock* config) = 0;
  virtual int close() = 0;
  virtual int connect(const ObTargetSettings* settings);
  virtual int reset();
  virtual int resetAndGo();
  virtual int stop();
  virtual int go(const uint32_t* startAddress);
  virtual int step(uint32_t count);
  virtual int stepOverRange(uint32_t endAddress);
  virtual int writeRegister(uint32_t kind, uint32_t id, uint32_t value);
  virtual int readRegister(uint32_t kind, uint32_t id, int32_t* value);
  virtual int readAllRegisters(void* buffer);
  virtual int writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer);
  virtual int readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer);
  virtual int checkMemory(uint32_t a, uint32_t b, uint32_t c);
  virtual int getVersions(char* text, uint32_t size);
  virtual int getTargetStatus(int32_t* state);
  virtual int setBreakpoint(int32_t index, uint32_t address);
  virtual int setComplexBreakpoint(int32_t index, uint32_t address, uint32_t complexParameter, uint32_t data1,
                                   uint32_t data2, uint32_t bpParameter);
  virtual int clearBreakpoint(int32_t index);
  virtual int clearAllBreakpoints(bool restore);
  virtual int setTrigger(uint32_t p1, uint32_t p2, const void* record1, const void* record2, uint32_t p5);
  virtual int traceControl(uint32_t a, uint32_t b);
  virtual int readTrace(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  virtual int eraseInternalFlash(const void* record);
  virtual int eraseExternalFlash(const void* record);
  virtual int programInternalFlash(const void* record);
  virtual int programExternalFlash(const void* record);
  // Hands out the oldest queued event. With wait it waits for one up to
  // timeoutMs (-1: until one comes or the device closes); 1 when there is
  // none.
  virtual int getEvent(ObEventRecord* out, bool wait, int32_t timeoutMs = -1);
  virtual int upgradeFirmware(uint32_t image, uint32_t length);
  virtual int setDebugClock(uint32_t a, uint32_t b);
  virtual int cancel();
  virtual int extendedMemory(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
  virtual int otpOperation(uint32_t a, uint32_t b);
  virtual int extendedOperation(const void* record);

  // Slots 36-40: what the device offers.
  virtual uint32_t breakpointCount() const { return 0; }
  virtual uint32_t reservedQuery() const { return 0; }
  virtual uint32_t eventNumberLimit() const { return 1; }
  virtual bool isDebuggerEnabled() const { return true; }
  virtual uint32_t capabilityWord() const { return 2; }

  // Slots 41-48: the event machinery and error reporting.
  virtual void postSignal(int32_t code);
  virtual void clearEvents();
  virtual void queueEvent(int32_t code);
  // Waits up to timeoutMs (-1: for ever) for a posted signal.
  virtual bool waitSignal(int32_t* code, int32_t timeoutMs);
  // Applies one signal; the event code it queued, or -1.
  virtual int32_t dispatchSignal(int32_t code);
  // Raises 7 (closed), 4 (halted), 9 (debugger off) or 6 (not stopped).
  virtual void requireState(uint32_t mask);
  // The text of a code into text (cut to size - 1); false when unknown.
  virtual bool errorText(uint32_t code, char* text, uint32_t size);
  virtual int onTargetStopped(int32_t* eventCode);

  // Stores the code as the last error, reports its text (or the given one)
  // to the status callback and, when raise is set, throws it. 0 only stores.
  void raiseError(uint32_t code, bool raise = true, const char* text = nullptr);
  uint32_t lastError() const { return lastError_; }
  // Passes a text to the status callback, leaving the last error alone.
  void reportStatus(const char* text);
  void setStatusCallback(ObStatusCallback callback) { statusCallback_ = callback; }

  // The target's identification as the handle keeps it: device id in the
  // upper 16 bits, revision in the lower.
  uint32_t targetId() const { return uint32_t{targetDeviceId_} << 16 | targetRevision_; }

  int32_t state() const { return state_; }
  void setState(int32_t s) { state_ = s; }

  void startEventThread();
  void stopEventThread();
  bool hasEventThread() const { return eventThreadRunning_; }

  // Use counting by the exported layer; waitUntilOnlyUser blocks until the
  // count is exactly 1 (the closing caller's own).
  void addUse() { ++useCount_; }
  void releaseUse();
  int32_t useCount() const { return useCount_; }
  void waitUntilOnlyUser();
  // The first step of ob_Close, before it waits for the calls in flight:
  // from here on a wait for an event ends at once, with the closed event.
  void beginClose();
  bool closing() const { return closing_; }

 protected:
  // Runs an operation body; a raised error (or a failed allocation) becomes
  // its ObResult.
  template <class F>
  int guarded(F&& body) {
    try {
      return toResult(body());
    } catch (const ObDriverInterfaceError& e) {
      return toResult(e.code());
    } catch (const std::bad_alloc&) {
      raiseError(OB_OUT_OF_MEMORY, false);
      return toResult(OB_OUT_OF_MEMORY);
    }
  }
  // The device's own table, then the error-text file: how cable devices
  // answer errorText.
  bool errorTextWithFile(uint32_t code, char* text, uint32_t size);

  ObTargetSettings settings_{};
  ObConfigBlock config_{};
  std::string configPath_;  // the text config_.scriptPath stood for
  uint16_t targetDeviceId_ = 0;
  uint16_t targetRevision_ = 0;
  uint32_t readChunk_ = 0;
  uint32_t writeChunk_ = 0;
  std::atomic<bool> stepping_{false};
  std::atomic<bool> stopRequested_{false};
  platform::Event queuedEvent_{platform::Event::Reset::Automatic};
  platform::Event signalEvent_{platform::Event::Reset::Automatic};

 private:
  void eventThreadBody();

  std::atomic<int32_t> state_{OB_STATE_CLOSED};
  std::atomic<uint32_t> lastError_{0};
  // Posted signals not yet dispatched, oldest first: a halt reported just
  // before a stop must not be lost to it.
  std::mutex signalGuard_;
  std::deque<int32_t> signals_;
  std::atomic<ObStatusCallback> statusCallback_{nullptr};
  std::atomic<bool> eventThreadRunning_{false};
  std::thread eventThread_;
  std::mutex eventThreadGuard_;  // start and stop of the thread
  std::mutex queueGuard_;
  std::deque<ObEventRecord> queue_;
  std::atomic<int32_t> useCount_{1};
  std::atomic<bool> closing_{false};
};

// Posts the signal to every device whose event thread runs, in the order
// they started it. What the link's reader and polling threads call.
void broadcastSignal(int32_t code);

// The driver's device factory, registered when the library is loaded; null
// when memory runs out.
using ObDeviceFactory = ObDevice* (*)();
void registerDeviceFactory(ObDeviceFactory factory);
ObDevice* makeDevice();

// The version texts a driver library reports (tGetDllInfo, tGetVersionString).
struct ObDriverInfo {
  const char* version;        // "1.10"
  const char* build;          // "23020901"
  const char* versionFormat;  // formatted with version and build
};
void registerDriverInfo(const ObDriverInfo& info);
const ObDriverInfo& driverInfo();

}  // namespace velmora::driver
