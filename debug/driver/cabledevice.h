// ObUsbDevice: the device of the debug cables. Its operations never talk to
// the wire themselves: each runs named command scripts through the target
// protocol layer, the flash primitives and the register and breakpoint
// scripts, over the process's one link, which the link factory makes by the
// open record's link kind.
#pragma once
#include <atomic>
#include <cstdint>

#include "device.h"
#include "link.h"
#include "protocol.h"

namespace velmora::driver {

// Pauses of the device's operations, shortened by tests.
struct CableTiming {
  uint32_t stopPollMs = 20;  // between checks that a stop was reported
  uint32_t stopPolls = 101;
  uint32_t massEraseMs = 400;
};
CableTiming& cableTiming();

// The largest register image the host hands to readAllRegisters.
inline constexpr uint32_t kRegisterImageSize = 96;

class ObUsbDevice : public ObDevice {
 public:
  ObUsbDevice();
  ~ObUsbDevice() override;

  int open(const ObConfigBlock* config) override;
  int close() override;
  int connect(const ObTargetSettings* settings) override;
  int reset() override;
  int stop() override;
  int go(const uint32_t* startAddress) override;
  int step(uint32_t count) override;
  int stepOverRange(uint32_t endAddress) override;
  int writeRegister(uint32_t kind, uint32_t id, uint32_t value) override;
  int readRegister(uint32_t kind, uint32_t id, int32_t* value) override;
  int readAllRegisters(void* buffer) override;
  int writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) override;
  int readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) override;
  int getVersions(char* text, uint32_t size) override;
  int getTargetStatus(int32_t* state) override;
  int setBreakpoint(int32_t index, uint32_t address) override;
  int clearBreakpoint(int32_t index) override;
  int clearAllBreakpoints(bool restore) override;
  int eraseInternalFlash(const void* record) override;
  int eraseExternalFlash(const void* record) override;
  int programInternalFlash(const void* record) override;
  int programExternalFlash(const void* record) override;
  int upgradeFirmware(uint32_t image, uint32_t length) override;
  int setDebugClock(uint32_t clockHz, uint32_t alternateDivider) override;
  int cancel() override;
  uint32_t breakpointCount() const override { return 4; }
  uint32_t eventNumberLimit() const override { return 5; }
  bool waitSignal(int32_t* code, int32_t timeoutMs) override;
  bool errorText(uint32_t code, char* text, uint32_t size) override;

  int isInHaltOrSleep(bool* result);
  int restoreBreakpoints();
  void makeLinkParams(ObLinkParams* params) const;

  int agentMode() const { return agentMode_; }

 private:
  uint32_t setAgentMode(int mode);
  uint32_t prepareAgentRam(bool externalOnly);
  void buildInitRecord(ObInitRecord& record) const;
  uint32_t createLink();
  uint32_t readRange(uint32_t space, uint32_t address, uint32_t count, uint8_t* buffer);
  uint32_t writeRange(uint32_t space, uint32_t address, uint32_t count, const uint8_t* data);
  void releaseAgentIfOverlapping(uint32_t space, uint32_t address, uint32_t count);
  template <class F>
  int flashOperation(F&& body);

  std::atomic<int32_t> cancelRequested_{0};
  struct Breakpoint {
    bool inUse = false;
    uint32_t address = 0;
  } breakpoints_[4];
  bool agentRamChecked_ = false;
  std::atomic<bool> linkBeingCreated_{false};
  std::atomic<int> agentMode_{7};
  int32_t lastStatusByte_ = -1;
};

// Registers ObUsbDevice as the library's device and the driver's versions.
void registerCableDevice();

}  // namespace velmora::driver
