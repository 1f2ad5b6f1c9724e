// ObSimDevice: the simulator as a debug target, behind the driver core's
// exported layer.
//
// Each operation checks the device state through the core, forwards to the
// SimTarget (the simulator library, bound at open and initialised at
// connect) and reports failures the core's way. The simulation runs on the
// SimTarget's run thread; its end reaches the device as a target signal,
// which the core's event thread turns into a state and a queued event.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "device.h"
#include "simerrors.h"
#include "simtarget.h"

namespace velmora::simdriver {

class ObSimDevice : public driver::ObDevice {
 public:
  static constexpr uint32_t kBreakpoints = 50;

  ObSimDevice();
  ~ObSimDevice() override;

  int open(const ObConfigBlock* config) override;
  int close() override;
  int connect(const ObTargetSettings* settings) override;
  int reset() override;
  int stop() override;
  int go(const uint32_t* startAddress) override;
  int step(uint32_t count) override;
  int writeRegister(uint32_t file, uint32_t reg, uint32_t value) override;
  int readRegister(uint32_t file, uint32_t reg, int32_t* value) override;
  int readAllRegisters(void* buffer) override;
  int writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) override;
  int readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) override;
  int getTargetStatus(int32_t* state) override;
  int setBreakpoint(int32_t index, uint32_t address) override;
  int clearBreakpoint(int32_t index) override;
  int clearAllBreakpoints(bool restore) override;
  uint32_t breakpointCount() const override { return kBreakpoints; }
  uint32_t eventNumberLimit() const override { return 5; }
  bool waitSignal(int32_t* code, int32_t timeoutMs) override;

  // Operations of the simulator device alone.
  int isHalted(bool* halted);
  int isStopped(bool* stopped);
  // Sets every breakpoint of the table again, in index order; the first
  // failure ends it.
  int rearmBreakpoints();

  // The device's SimTarget; null while closed.
  SimTarget* target() { return target_.get(); }

 private:
  struct Breakpoint {
    bool inUse = false;
    uint32_t address = 0;
  };

  // guarded, with the binding's failures reported from the driver's table.
  template <class F>
  int simGuarded(F&& body) {
    return guarded([&]() -> uint32_t {
      try {
        return body();
      } catch (const TargetException& e) {
        reportTargetException(e);
        return e.code();
      }
    });
  }
  void reportTargetException(const TargetException& e);
  // The SimTarget, for an open device (raises 7 otherwise).
  SimTarget& simulator();
  // Raises a SimTarget answer other than 0.
  void check(int code) { raiseError(static_cast<uint32_t>(code)); }

  uint32_t stopBody();
  uint32_t writeRegisterBody(uint32_t file, uint32_t reg, uint32_t value);
  uint32_t readRegisterBody(uint32_t file, uint32_t reg, int32_t* value);
  uint32_t statusBody(int32_t* state);
  void setBreakpointBody(int32_t index, uint32_t address);
  void clearBreakpointBody(int32_t index);
  // Runs a change of the simulator's breakpoints with the program paused
  // when it runs, and lets it go on afterwards unless it stands at a
  // breakpoint (then that is its stop).
  template <class F>
  void withRunPaused(F&& change);
  static void checkIndex(ObSimDevice& d, int32_t index);

  std::unique_ptr<SimCoreTarget> target_;
  std::unique_ptr<SimErrorTexts> texts_;
  std::string openText_;
  std::recursive_mutex breakpointGuard_;
  Breakpoint breakpoints_[kBreakpoints];
};

}  // namespace velmora::simdriver
