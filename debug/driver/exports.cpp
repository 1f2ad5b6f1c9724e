// The exported layer of every debug driver: eleven functions over one device
// object per open handle.
//
// Each handle function validates the handle, counts itself into the device
// so that ob_Close waits for it, runs one device operation and returns its
// ObResult. The lookup of the device and the count's increment happen under
// one lock that ob_Close also takes to detach the device, so a call either
// counts itself in before the close waits or finds the handle closed. The
// handles handed out are kept in a set under that lock, and a handle is
// looked at only when it is in it: a call that comes after its handle was
// closed and freed answers 1 without reading the freed record.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "device.h"
#include "immortal.h"
#include "obrecords.h"
#include "tokens.h"

using namespace velmora::driver;
using velmora::platform::issueToken;
using velmora::platform::releaseToken;
using velmora::platform::tokenTarget;

#define OB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kApiVersion = "obAPIv1.0 {{build_number}}";
constexpr size_t kVersionTextSize = 256;

std::mutex& attachGuard() {
  static std::mutex m;
  return m;
}

// The open handles (under attachGuard).
std::unordered_set<const ObHandle*>& openHandles() {
  static auto* handles = velmora::platform::makeImmortal<std::unordered_set<const ObHandle*>>();
  return *handles;
}

// The handle's device with the caller counted in; null for a bad or closed
// handle.
ObDevice* enter(ObHandle* handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> g(attachGuard());
  if (!openHandles().count(handle)) return nullptr;
  auto* device = tokenTarget<ObDevice>(handle->device);
  if (device) device->addUse();
  return device;
}

// Runs op on the handle's device inside the use count; 1 for a bad handle.
// Nothing raised inside the device leaves the library.
template <class F>
int withDevice(ObHandle* handle, F&& op) {
  ObDevice* device = enter(handle);
  if (!device) return OB_FAILED;
  int rc;
  try {
    rc = op(*device);
  } catch (const std::bad_alloc&) {
    rc = OB_NO_MEMORY;
  } catch (...) {
    rc = OB_FAILED;
  }
  device->releaseUse();
  return rc;
}

template <class T>
T* target(uint32_t token) {
  return tokenTarget<T>(token);
}

void copyCut(const char* text, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

OB_EXPORT ObHandle* ob_Open(const ObConfigBlock* config, ObStatusCallback callback, int* error) {
  if (!error) return nullptr;
  *error = OB_NOT_SUPPORTED;
  if (!config) return nullptr;
  ObDevice* device = nullptr;
  ObHandle* handle = nullptr;
  try {
    device = makeDevice();
    if (!device) return nullptr;
    handle = new ObHandle{};
    device->setStatusCallback(callback);
    handle->apiVersion = issueToken(kApiVersion);
    int rc;
    try {
      rc = device->open(config);
    } catch (...) {
      rc = OB_FAILED;
    }
    if (rc != 0) {
      delete device;
      delete handle;
      *error = OB_NOT_SUPPORTED;
      return nullptr;
    }
    handle->lastEventNumber = device->eventNumberLimit() - 1;
    handle->capabilityWord1 = device->capabilityWord();
    handle->capabilityWord2 = device->capabilityWord();
    handle->breakpointCount = device->breakpointCount();
    handle->breakpointBase = device->breakpointCount() > 0 ? 1 : 0;
    handle->config = *config;
    handle->targetId = 0;
    char* text = new char[kVersionTextSize]();
    handle->versionText = issueToken(text);
    try {
      *error = device->getVersions(text, kVersionTextSize);
    } catch (...) {
      *error = OB_FAILED;
    }
    {
      std::lock_guard<std::mutex> g(attachGuard());
      openHandles().insert(handle);
      handle->device = issueToken(device);
    }
    device->releaseUse();
    return handle;
  } catch (const std::bad_alloc&) {
    delete device;
    delete handle;
    return nullptr;
  }
}

OB_EXPORT int ob_Close(ObHandle* handle) {
  if (!handle) return OB_FAILED;
  ObDevice* device;
  {
    std::lock_guard<std::mutex> g(attachGuard());
    if (!openHandles().erase(handle)) return OB_FAILED;
    device = tokenTarget<ObDevice>(handle->device);
    if (!device) return OB_FAILED;
    device->addUse();
    releaseToken(handle->device);
    handle->device = 0;
  }
  // New calls now find the handle closed (1). A wait for an event ends at
  // once; the close itself runs when every call still inside the device
  // has returned, so none of them meets a device closing under it.
  device->beginClose();
  device->waitUntilOnlyUser();
  try {
    device->close();
  } catch (...) {
  }
  delete device;
  char* text = tokenTarget<char>(handle->versionText);
  releaseToken(handle->versionText);
  delete[] text;
  delete handle;
  return OB_OK;
}

OB_EXPORT int ob_Control(ObHandle* handle, ObControlBlock block) {
  return withDevice(handle, [&](ObDevice& d) -> int {
    const uint32_t* p = block.params;
    void* record = block.params;
    switch (block.code) {
      case OB_CTL_RUN: {
        bool resetFlag = block.value1 != 0, stopFlag = block.value2 != 0;
        if (resetFlag && !stopFlag) return d.resetAndGo();
        if (resetFlag) {
          int rc = d.reset();
          return rc == 0 ? d.stop() : rc;
        }
        if (stopFlag) return d.stop();
        return d.go(nullptr);
      }
      case OB_CTL_BREAKPOINTS: return d.clearAllBreakpoints(block.value1 != 0);
      case OB_CTL_GO_FROM: return d.go(&block.value1);
      case OB_CTL_WRITE_REGISTER: return d.writeRegister(p[0], p[1], p[2]);
      case OB_CTL_READ_REGISTER: return d.readRegister(p[0], p[1], target<int32_t>(p[2]));
      case OB_CTL_READ_ALL_REGISTERS: return d.readAllRegisters(target<void>(p[0]));
      case OB_CTL_CONNECT: {
        int rc = d.connect(static_cast<const ObTargetSettings*>(record));
        if (rc == 0) {
          d.getVersions(target<char>(handle->versionText), kVersionTextSize);
          handle->targetId = d.targetId();
        }
        return rc;
      }
      case OB_CTL_TARGET_STATUS: return d.getTargetStatus(target<int32_t>(p[0]));
      case OB_CTL_ERASE_INTERNAL_FLASH: return d.eraseInternalFlash(record);
      case OB_CTL_PROGRAM_INTERNAL_FLASH: return d.programInternalFlash(record);
      case OB_CTL_ERASE_EXTERNAL_FLASH: return d.eraseExternalFlash(record);
      case OB_CTL_PROGRAM_EXTERNAL_FLASH: return d.programExternalFlash(record);
      case OB_CTL_UPGRADE_FIRMWARE: return d.upgradeFirmware(p[0], p[1]);
      case OB_CTL_READ_TRACE: return d.readTrace(p[0], p[1], p[2], p[3]);
      case OB_CTL_TRACE_CONTROL: return d.traceControl(p[0], p[1]);
      case OB_CTL_DEBUG_CLOCK: return d.setDebugClock(p[0], p[1]);
      case OB_CTL_CANCEL: return d.cancel();
      case OB_CTL_OTP: return d.otpOperation(p[0], p[1]);
      case OB_CTL_CHECK_MEMORY: return d.checkMemory(p[0], p[1], p[2]);
      case OB_CTL_EXTENDED: return d.extendedOperation(record);
      case OB_CTL_EXTENDED_MEMORY: return d.extendedMemory(p[1], p[0], p[2], p[4], p[3]);
      default: return OB_NOT_SUPPORTED;
    }
  });
}

OB_EXPORT int ob_WriteMem(ObHandle* handle, int space, int, unsigned address, unsigned count, int, const void* buffer) {
  return withDevice(handle,
                    [&](ObDevice& d) { return d.writeMemory(static_cast<uint32_t>(space), address, count, buffer); });
}

OB_EXPORT int ob_ReadMem(ObHandle* handle, int space, int, unsigned address, unsigned count, int, void** bufferRef) {
  return withDevice(handle, [&](ObDevice& d) {
    return d.readMemory(static_cast<uint32_t>(space), address, count, bufferRef ? *bufferRef : nullptr);
  });
}

OB_EXPORT int ob_SetEvent(ObHandle* handle, ObEventSpec* event) {
  if (!event) return OB_FAILED;
  return withDevice(handle, [&](ObDevice& d) -> int {
    int32_t index = static_cast<int32_t>(event->eventNumber - handle->breakpointBase);
    switch (event->kind) {
      case OB_KIND_STEP: return d.step(1);
      case OB_KIND_BREAKPOINT:
        switch (event->subKind) {
          case OB_BP_ADDRESS: return d.setBreakpoint(index, event->address);
          case OB_BP_COMPLEX_1:
            return d.setComplexBreakpoint(index, 0, 0, event->data1, event->data2, event->bpParameter);
          case OB_BP_COMPLEX_0:
            return d.setComplexBreakpoint(index, event->address, event->complexParameter, 0, 0, event->bpParameter);
          case OB_BP_COMPLEX_2:
            return d.setComplexBreakpoint(index, event->address, event->complexParameter, event->data1, event->data2,
                                          event->bpParameter);
          case OB_BP_TRACE_TRIGGER: return d.traceControl(4, 0xFFFFFFFFu);
          default: return OB_NOT_SUPPORTED;
        }
      case OB_KIND_TRIGGER:
        return d.setTrigger(event->eventNumber, event->bpParameter, &event->address, event->triggerRecord,
                            event->triggerParameter5);
      case OB_KIND_STEP_RANGE: return d.stepOverRange(event->rangeEnd);
      default: return OB_NOT_SUPPORTED;
    }
  });
}

OB_EXPORT void ob_ClearEvent(ObHandle* handle, int eventNumber) {
  withDevice(handle,
             [&](ObDevice& d) { return d.clearBreakpoint(eventNumber - static_cast<int>(handle->breakpointBase)); });
}

// With wait set the call waits up to the time-out for an event, so that a
// host's event thread is never stuck in the driver. A wait that ends with
// nothing is no failure: it answers 0 with an empty record (OB_EVENT_NONE,
// a code hosts pass over) and the host waits again; a failure is kept for a
// session that is closed or refused, which ends a host's event thread. A
// close ends the wait at once with the closed event.
OB_EXPORT int ob_GetEvent(ObHandle* handle, ObEventRecord* event, unsigned timeoutMs, int wait) {
  if (timeoutMs < 100) return OB_FAILED;
  const int32_t limit = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(timeoutMs);
  return withDevice(handle, [&](ObDevice& d) {
    const int rc = d.getEvent(event, wait != 0, limit);
    if (rc == OB_FAILED && wait != 0 && event && d.state() != OB_STATE_CLOSED && !d.closing()) {
      *event = ObEventRecord{};
      event->code = OB_EVENT_NONE;
      return static_cast<int>(OB_OK);
    }
    return rc;
  });
}

OB_EXPORT int ob_GetLastError(ObHandle* handle, char* buffer, int size) {
  ObDevice* device = enter(handle);
  if (!device) {
    copyCut("invalid Obrin handle", buffer, size > 0 ? static_cast<size_t>(size) : 0);
    return OB_FAILED;
  }
  uint32_t code = device->lastError();
  if (buffer && size > 0) {
    try {
      device->errorText(code, buffer, static_cast<uint32_t>(size));
    } catch (...) {
      buffer[0] = '\0';
    }
  }
  device->releaseUse();
  return toResult(code);
}

OB_EXPORT int tGetDllInfo(char** version, char** build) {
  const ObDriverInfo& info = driverInfo();
  if (version && *version) std::strcpy(*version, info.version);
  if (build && *build) std::strcpy(*build, info.build);
  return 1;
}

OB_EXPORT int tGetVersionString(char** text) {
  const ObDriverInfo& info = driverInfo();
  if (text && *text) std::sprintf(*text, info.versionFormat, info.version, info.build);
  return 1;
}
