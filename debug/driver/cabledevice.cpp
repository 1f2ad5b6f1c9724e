// ObUsbDevice; see cabledevice.h.
#include "cabledevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "commands.h"
#include "flash.h"
#include "settings.h"
#include "tokens.h"
#include "transferlog.h"

namespace velmora::driver {

namespace {

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <class T>
T* target(uint32_t token) {
  return platform::tokenTarget<T>(token);
}

uint32_t word(const void* record, size_t offset) {
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(record) + offset, 4);
  return w;
}

uint16_t half(const void* record, size_t offset) {
  uint16_t h;
  std::memcpy(&h, static_cast<const uint8_t*>(record) + offset, 2);
  return h;
}

// The first word of the by-address agent image last loaded, process-wide.
std::atomic<uint32_t> lastAddressAgentWord{0};

}  // namespace

CableTiming& cableTiming() {
  static CableTiming timing;
  return timing;
}

ObUsbDevice::ObUsbDevice() = default;

ObUsbDevice::~ObUsbDevice() {
  close();
  stopEventThread();
}

void ObUsbDevice::makeLinkParams(ObLinkParams* p) const {
  std::memset(p, 0, sizeof *p);
  const uint8_t* d = config_.linkData;
  switch (config_.linkKind) {
    case OB_LINK_USB:
      p->kind = OB_LINK_USB;
      std::memcpy(p->data, d, 255);
      break;
    case OB_LINK_SERIAL:
      p->kind = OB_LINK_SERIAL;
      std::memcpy(p->data, d, 3);
      std::memcpy(p->data + 4, d + 4, 4);
      p->data[8] = d[8];
      p->data[9] = d[9];
      break;
    case OB_LINK_NETWORK:
      p->kind = OB_LINK_NETWORK;
      std::memcpy(p->data, d + 16, 4);
      std::memcpy(p->data + 4, d, 16);
      break;
    default: p->kind = OB_LINK_NONE; break;
  }
}

uint32_t ObUsbDevice::createLink() {
  ObLinkParams params;
  makeLinkParams(&params);
  return openLink(params);
}

int ObUsbDevice::open(const ObConfigBlock* config) {
  return guarded([&] {
    linkBeingCreated_ = false;
    clearEvents();
    agentMode_ = 7;
    const char* path = config ? target<const char>(config->scriptPath) : nullptr;
    if (!config || !path || config->byteOrder != 2) raiseError(OB_INVALID_PARAMETER);
    config_ = *config;
    configPath_ = path;
    setCommandScriptPath(configPath_);
    setTransferLog(readDriverSetting(kSettingsSection, "Log", 0) != 0);
    setState(OB_STATE_CLOSED);
    raiseError(createLink());
    setState(OB_STATE_OPEN);
    return 0u;
  });
}

int ObUsbDevice::close() {
  if (state() == OB_STATE_CLOSED) {
    if (linkBeingCreated_) closeLink();
    return 0;
  }
  return guarded([&] {
    stop();
    if (state() == OB_STATE_STOPPED) clearAllBreakpointsScript();
    for (auto& b : breakpoints_) b = Breakpoint{};
    stopEventThread();
    setTransferLog(false);
    uint32_t rc = closeLink();
    setState(OB_STATE_CLOSED);
    queuedEvent_.set();
    raiseError(rc);
    return 0u;
  });
}

void ObUsbDevice::buildInitRecord(ObInitRecord& r) const {
  r = ObInitRecord{};
  const ObTargetSettings& s = settings_;
  r.cpuClock = s.debugClock;
  r.bytes[0] = s.adlMode;
  std::memcpy(r.bytes + 24, &s.resetPc, 4);
  std::memcpy(r.bytes + 28, &s.splStack, 4);
  std::memcpy(r.bytes + 32, &s.spsStack, 4);
  r.alternateDivider = s.hintUpperOff;
  r.bytes[1] = r.bytes[16] = s.useInternalRam;
  r.bytes[2] = s.useMaccRam;
  uint32_t ramPage = s.ramPage, waitStates = s.waitStates, flashPage = s.flashPage;
  std::memcpy(r.bytes + 4, &ramPage, 4);
  r.bytes[8] = r.bytes[17] = s.useFlashRam;
  std::memcpy(r.bytes + 20, &waitStates, 4);
  std::memcpy(r.bytes + 12, &flashPage, 4);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(r.chipSelects[i].values, s.chipSelects[i], 4);
    std::snprintf(r.chipSelects[i].name, sizeof r.chipSelects[i].name, "CS%d", i);
  }
  r.chipSelectCount = 4;
}

int ObUsbDevice::connect(const ObTargetSettings* settings) {
  return guarded([&] {
    if (state() == OB_STATE_CLOSED) {
      linkBeingCreated_ = true;
      uint32_t rc = createLink();
      linkBeingCreated_ = false;
      raiseError(rc);
      setState(OB_STATE_OPEN);
    }
    raiseError(configureTarget());
    if (settings) {
      if (settings->size != sizeof(ObTargetSettings)) raiseError(OB_INVALID_PARAMETER);
      if (std::memcmp(settings, &settings_, sizeof settings_) != 0 &&
          settings->agentRamAddress != settings_.agentRamAddress)
        agentRamChecked_ = false;
      settings_ = *settings;
    }
    ObInitRecord init;
    buildInitRecord(init);
    startEventThread();
    writeChunk_ = writeChunkLimit();
    readChunk_ = readChunkLimit();
    raiseError(initTarget(init));
    raiseError(readDeviceIdRev(&targetDeviceId_, &targetRevision_));
    setState(OB_STATE_OPEN);
    int32_t status = OB_STATE_OPEN;
    int rc = getTargetStatus(&status);
    return rc == 0 && status == OB_STATE_STOPPED ? 0u : 1u;
  });
}

int ObUsbDevice::getTargetStatus(int32_t* out) {
  return guarded([&] {
    if (!out) raiseError(OB_INVALID_PARAMETER);
    if (state() == OB_STATE_CLOSED) {
      *out = OB_STATE_CLOSED;
      return 0u;
    }
    // A target known to be stopped stays stopped until something runs it;
    // the status byte of an earlier read would no longer tell.
    if (state() == OB_STATE_STOPPED) {
      *out = OB_STATE_STOPPED;
      return 0u;
    }
    try {
      raiseError(readTargetStatus(&lastStatusByte_));
    } catch (const ObDriverInterfaceError&) {
      *out = OB_STATE_OPEN;
      throw;
    }
    int32_t b = lastStatusByte_ & 0xFF;
    int32_t s = b == 0xFF    ? OB_STATE_RESET
                : (b & 0x20) ? OB_STATE_HALTED
                : (b & 0x80) ? OB_STATE_STOPPED
                             : OB_STATE_RUNNING;
    setState(s);
    *out = s;
    return 0u;
  });
}

int ObUsbDevice::reset() {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    setAgentMode(7);
    if (state() == OB_STATE_RUNNING) stop();
    if (state() == OB_STATE_HALTED) {
      closeLink();
      raiseError(createLink());
      if (settings_.size == sizeof(ObTargetSettings)) {
        int rc = connect(nullptr);
        if (rc != 0)
          return rc == 2   ? uint32_t{OB_UNSUPPORTED}
                 : rc == 3 ? uint32_t{OB_OUT_OF_MEMORY}
                           : uint32_t{OB_COMMAND_FAILED};
      }
      raiseError(resetTarget(true));
      setState(OB_STATE_STOPPED);
      restoreBreakpoints();
      return 0u;
    }
    uint32_t rc = resetTarget(true);
    setState(OB_STATE_STOPPED);
    raiseError(rc);
    return 0u;
  });
}

int ObUsbDevice::stop() {
  return guarded([&] {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
    if (state() != OB_STATE_RUNNING && state() != OB_STATE_RESET) return 0u;
    try {
      stopRequested_ = true;
      raiseError(stopTarget());
      for (uint32_t i = 0; i < cableTiming().stopPolls; ++i) {
        sleepMs(cableTiming().stopPollMs);
        if (!stopRequested_) return 0u;
      }
      setState(OB_STATE_OPEN);
      int32_t status = OB_STATE_OPEN;
      getTargetStatus(&status);
      if (status != OB_STATE_STOPPED) raiseError(OB_COMMAND_FAILED);
      stopRequested_ = false;
      return 0u;
    } catch (...) {
      stopRequested_ = false;
      throw;
    }
  });
}

int ObUsbDevice::go(const uint32_t* start) {
  return guarded([&] {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
    if (state() == OB_STATE_RUNNING) return 0u;
    try {
      setAgentMode(7);
      uint32_t address = 0;
      if (start) {
        address = *start;
        raiseError(setRegisterScript(kProgramCounter, address));
      } else {
        int32_t pc = 0;
        raiseError(getRegisterScript(kProgramCounter, &pc));
        address = static_cast<uint32_t>(pc);
      }
      for (const auto& b : breakpoints_)
        if (b.inUse && b.address == address) {
          raiseError(stepOne(nullptr));
          break;
        }
      setState(OB_STATE_RUNNING);
      raiseError(goFromPc());
      return 0u;
    } catch (const ObDriverInterfaceError&) {
      setState(OB_STATE_OPEN);
      throw;
    }
  });
}

int ObUsbDevice::step(uint32_t count) {
  return guarded([&] {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    try {
      setAgentMode(7);
      for (uint32_t i = 0; i < count; ++i) {
        raiseError(stepOne(nullptr));
        queueEvent(OB_EVENT_BREAK);
      }
      return 0u;
    } catch (const ObDriverInterfaceError&) {
      setState(OB_STATE_OPEN);
      throw;
    }
  });
}

int ObUsbDevice::stepOverRange(uint32_t endAddress) {
  return guarded([&] {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    try {
      setAgentMode(7);
      int32_t pc = 0;
      int rc = readRegister(0, kProgramCounter, &pc);
      if (rc != 0) return lastError();
      raiseError(stepRange(static_cast<uint32_t>(pc), endAddress, nullptr));
      queueEvent(OB_EVENT_BREAK);
      return 0u;
    } catch (const ObDriverInterfaceError&) {
      setState(OB_STATE_OPEN);
      throw;
    }
  });
}

int ObUsbDevice::writeRegister(uint32_t kind, uint32_t id, uint32_t value) {
  return guarded([&] {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    setAgentMode(7);
    if (kind == 0) raiseError(setRegisterScript(id, value));
    else if (kind == 1) {
      uint8_t b = static_cast<uint8_t>(value);
      raiseError(writeMemoryBlock(3, id, 1, &b));
    } else raiseError(OB_INVALID_PARAMETER);
    return 0u;
  });
}

int ObUsbDevice::readRegister(uint32_t kind, uint32_t id, int32_t* value) {
  return guarded([&] {
    if (!value) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    setAgentMode(7);
    if (kind == 0) raiseError(getRegisterScript(id, value));
    else if (kind == 1) {
      uint8_t b = 0;
      raiseError(readMemoryBlock(3, id, 1, &b));
      *value = b;
    } else raiseError(OB_INVALID_PARAMETER);
    return 0u;
  });
}

int ObUsbDevice::readAllRegisters(void* buffer) {
  return guarded([&] {
    if (!buffer) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    setAgentMode(7);
    std::string reply;
    raiseError(getAllRegistersScript(reply));
    // The host's register image holds 96 bytes, the program counter first.
    if (reply.size() > kRegisterImageSize - 4) raiseError(OB_COMMAND_FAILED);
    int32_t pc = 0;
    raiseError(getRegisterScript(kProgramCounter, &pc));
    std::memcpy(static_cast<uint8_t*>(buffer) + 4, reply.data(), reply.size());
    std::memcpy(buffer, &pc, 4);
    return 0u;
  });
}

void ObUsbDevice::releaseAgentIfOverlapping(uint32_t space, uint32_t address, uint32_t count) {
  bool release = space == 3;
  if (!release && agentMode_ != 7) {
    uint32_t agent = 0, size = 0;
    getFlashBuffer(&agent, &size);
    uint64_t begin = address, end = uint64_t{address} + count;
    release = begin < uint64_t{agent} + size && agent < end;
  }
  if (release) setAgentMode(7);
}

uint32_t ObUsbDevice::readRange(uint32_t space, uint32_t address, uint32_t count, uint8_t* buffer) {
  uint32_t chunk = std::max<uint32_t>(1, std::min<uint32_t>(readChunk_ ? readChunk_ : 1, 65535));
  for (uint32_t done = 0; done < count;) {
    uint32_t n = std::min(chunk, count - done);
    if (uint32_t rc = readMemoryBlock(space, address + done, n, buffer + done)) return rc;
    done += n;
  }
  return 0;
}

uint32_t ObUsbDevice::writeRange(uint32_t space, uint32_t address, uint32_t count, const uint8_t* data) {
  uint32_t chunk = std::max<uint32_t>(1, std::min<uint32_t>(writeChunk_ ? writeChunk_ : 1, 65535));
  for (uint32_t done = 0; done < count;) {
    uint32_t n = std::min(chunk, count - done);
    if (uint32_t rc = writeMemoryBlock(space, address + done, n, data + done)) return rc;
    done += n;
  }
  return 0;
}

int ObUsbDevice::readMemory(uint32_t space, uint32_t address, uint32_t count, void* buffer) {
  if (count == 0) return 0;
  return guarded([&] {
    if (!buffer) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    releaseAgentIfOverlapping(space, address, count);
    raiseError(readRange(space, address, count, static_cast<uint8_t*>(buffer)));
    return 0u;
  });
}

int ObUsbDevice::writeMemory(uint32_t space, uint32_t address, uint32_t count, const void* buffer) {
  if (count == 0) return 0;
  return guarded([&] {
    if (!buffer) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    releaseAgentIfOverlapping(space, address, count);
    raiseError(writeRange(space, address, count, static_cast<const uint8_t*>(buffer)));
    return 0u;
  });
}

int ObUsbDevice::getVersions(char* text, uint32_t size) {
  return guarded([&] {
    if (!text) raiseError(OB_INVALID_PARAMETER);
    uint8_t hw = 0, second = 0, major = 0, minor = 0;
    raiseError(readHardwareVersion(&hw, &second));
    raiseError(readFirmwareVersion(&major, &minor));
    std::string v = formatted("HW: %X FW: %X.%X", uint32_t{hw}, uint32_t{major}, uint32_t{minor});
    if (size > 0) {
      size_t n = std::min<size_t>(v.size(), size - 1);
      std::memcpy(text, v.data(), n);
      text[n] = '\0';
    }
    return 0u;
  });
}

int ObUsbDevice::setBreakpoint(int32_t index, uint32_t address) {
  return guarded([&] {
    if (index < 0 || index >= 4) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
    bool restart = false;
    if (state() == OB_STATE_RUNNING) {
      stop();
      restart = true;
    }
    clearBreakpoint(index);
    uint32_t rc = setBreakpointScript(address, static_cast<uint32_t>(index));
    if (restart) go(nullptr);
    raiseError(rc);
    breakpoints_[index] = {true, address};
    return 0u;
  });
}

int ObUsbDevice::clearBreakpoint(int32_t index) {
  return guarded([&] {
    if (index < 0 || index >= 4) raiseError(OB_INVALID_PARAMETER);
    if (!breakpoints_[index].inUse) return 0u;
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
    raiseError(clearBreakpointScript(static_cast<uint32_t>(index)));
    breakpoints_[index].inUse = false;
    return 0u;
  });
}

int ObUsbDevice::clearAllBreakpoints(bool restore) {
  if (restore) return restoreBreakpoints();
  return guarded([&] {
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED);
    raiseError(clearAllBreakpointsScript());
    return 0u;
  });
}

int ObUsbDevice::restoreBreakpoints() {
  for (int i = 0; i < 4; ++i)
    if (breakpoints_[i].inUse)
      if (int rc = setBreakpoint(i, breakpoints_[i].address)) return rc;
  return 0;
}

int ObUsbDevice::isInHaltOrSleep(bool* result) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    int32_t halted = 0;
    raiseError(queryHaltSleep(&halted));
    if (result) *result = halted != 0;
    return 0u;
  });
}

// --- flash agent ---------------------------------------------------------------

uint32_t ObUsbDevice::setAgentMode(int mode) {
  if (agentMode_ == mode) return 0;
  releaseFlashBuffer();
  if (mode == 7) {
    agentMode_ = 7;
    return 0;
  }
  if (prepareAgentRam(mode == 3) != 0) {
    agentMode_ = 7;
    return 1;
  }
  agentMode_ = mode;
  return 0;
}

uint32_t ObUsbDevice::prepareAgentRam(bool externalOnly) {
  if (!externalOnly && settings_.useInternalRam) return useInternalRamBuffer(0xFFF000, 4096, true);
  uint32_t address = settings_.agentRamAddress;
  uint32_t size = std::min<uint32_t>(settings_.agentRamSize, 8192);
  if (uint32_t rc = useExternalRamBuffer(address, size, true)) return rc;
  if (agentRamChecked_) return 0;
  // The test pattern goes over the program's RAM: what was there is read
  // first and put back afterwards.
  std::vector<uint8_t> saved(size), pattern(size), back(size);
  if (uint32_t rc = readRange(0, address, size, saved.data())) return rc;
  std::minstd_rand random(1);
  for (auto& b : pattern) b = static_cast<uint8_t>(random());
  uint32_t rc = writeRange(0, address, size, pattern.data());
  if (rc == 0) {
    uint32_t tries = config_.linkKind == OB_LINK_NETWORK ? 3 : 1;
    rc = OB_COMMAND_FAILED;
    for (uint32_t t = 0; t < tries; ++t) {
      std::fill(back.begin(), back.end(), 0);
      if (readRange(0, address, size, back.data()) == 0 && back == pattern) {
        rc = 0;
        break;
      }
    }
  }
  writeRange(0, address, size, saved.data());
  if (rc == 0) agentRamChecked_ = true;
  return rc;
}

template <class F>
int ObUsbDevice::flashOperation(F&& body) {
  return guarded([&] {
    try {
      return body();
    } catch (const ObDriverInterfaceError&) {
      setAgentMode(7);
      throw;
    }
  });
}

int ObUsbDevice::eraseInternalFlash(const void* record) {
  return flashOperation([&]() -> uint32_t {
    int32_t count = record ? static_cast<int32_t>(word(record, 4)) : -1;
    uint32_t first = record ? word(record, 0) & 0xFF : 0;
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    uint8_t status = 0;
    if (count > 0) {
      bool external = setAgentMode(3) == 0;
      if (!external) {
        if (setAgentMode(6)) raiseError(OB_INVALID_PARAMETER);
        reportStatus("Warning: unable to access external RAM; defaulting to internal RAM for flash agent.");
      }
      readMemoryBlock(3, FLASH_STATUS, 1, &status);
      raiseError(unprotectFlash());
      uint32_t rc = eraseInternalFlashScript(FLASH_PAGE, first, static_cast<uint32_t>(count) & 0xFF, FLASH_PAGE_CONTROL,
                                             2, FLASH_PAGE_CONTROL, 2, 0);
      if (rc != 0) {
        if (external) raiseError(rc);
        readMemoryBlock(3, FLASH_STATUS, 1, &status);
        raiseError(unprotectFlash());
        for (int32_t p = 0; p < count; ++p) raiseError(erasePage(first + static_cast<uint32_t>(p)));
      }
      raiseError(readMemoryBlock(3, FLASH_STATUS, 1, &status));
      if (status & 2)
        raiseError(OB_COMMAND_FAILED, true, "Attempted to erase a protected block of internal flash memory");
      return 0u;
    }
    if (count != -1) return 0u;
    if (setAgentMode(6)) raiseError(OB_INVALID_PARAMETER);
    readMemoryBlock(3, FLASH_STATUS, 1, &status);
    raiseError(unprotectFlash());
    uint8_t zero = 0, one = 1;
    raiseError(writeMemoryBlock(3, FLASH_PAGE, 1, &zero));
    raiseError(writeMemoryBlock(3, FLASH_PAGE_CONTROL, 1, &one));
    sleepMs(cableTiming().massEraseMs);
    uint8_t control = 0;
    raiseError(readMemoryBlock(3, FLASH_PAGE_CONTROL, 1, &control));
    if (control & 1) raiseError(OB_COMMAND_FAILED, true, "Flash mass erase operation failed to complete");
    raiseError(readMemoryBlock(3, FLASH_STATUS, 1, &status));
    if (status & 1)
      raiseError(OB_COMMAND_FAILED, true, "Attempted to erase a protected block of internal flash memory");
    return 0u;
  });
}

int ObUsbDevice::programInternalFlash(const void* record) {
  return flashOperation([&]() -> uint32_t {
    if (!record) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    uint32_t address = word(record, 4), count = word(record, 12);
    const uint8_t* data = target<const uint8_t>(word(record, 8));
    if (!data && count) raiseError(OB_INVALID_PARAMETER);
    if (word(record, 0) != 0) {
      if (setAgentMode(0)) raiseError(OB_INVALID_PARAMETER);
      raiseError(unprotectFlash());
      // Direct programming writes the bytes through the flash window.
      raiseError(writeRange(0, address, count, data));
      setAgentMode(7);
      return 0u;
    }
    bool loadLoader = agentMode_ != 0;
    if (setAgentMode(0)) raiseError(OB_INVALID_PARAMETER);
    uint8_t status = 0;
    readMemoryBlock(3, FLASH_STATUS, 1, &status);
    raiseError(unprotectFlash());
    raiseError(writeInternalFlash(address, data, count, loadLoader));
    raiseError(readMemoryBlock(3, FLASH_STATUS, 1, &status));
    if (status & 8)
      raiseError(OB_COMMAND_FAILED, true, "Attempted to write to a protected block of internal flash memory");
    return 0u;
  });
}

int ObUsbDevice::eraseExternalFlash(const void* record) {
  return flashOperation([&]() -> uint32_t {
    if (!record) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    uint8_t failByte = 0;
    const uint32_t* addresses = target<const uint32_t>(word(record, 4));
    uint32_t addressCount = word(record, 8);
    if (word(record, 0) != 0) {
      if (setAgentMode(4)) raiseError(OB_INVALID_PARAMETER);
      raiseError(eraseExternalFlashByData(addresses, addressCount, target<const uint8_t>(word(record, 12)),
                                          half(record, 20), half(record, 28), half(record, 24), &failByte));
    } else {
      if (setAgentMode(5)) raiseError(OB_INVALID_PARAMETER);
      raiseError(eraseExternalFlashByAddress(addresses, addressCount, target<const uint32_t>(word(record, 16)),
                                             target<const uint8_t>(word(record, 12)), word(record, 20),
                                             half(record, 24), half(record, 28), &failByte));
    }
    return 0u;
  });
}

int ObUsbDevice::programExternalFlash(const void* record) {
  return flashOperation([&]() -> uint32_t {
    if (!record) raiseError(OB_INVALID_PARAMETER);
    requireState(OB_NEED_OPEN | OB_NEED_NOT_HALTED | OB_NEED_STOPPED);
    const uint8_t* data = target<const uint8_t>(word(record, 8));
    if (word(record, 0) != 0) {
      bool loadAgent = agentMode_ != 1;
      if (setAgentMode(1)) raiseError(OB_INVALID_PARAMETER);
      raiseError(writeExternalFlashByData(word(record, 4), data, word(record, 12),
                                          target<const uint8_t>(word(record, 16)), word(record, 28), half(record, 32),
                                          half(record, 36), 2, loadAgent));
      return 0u;
    }
    const uint32_t* agent = target<const uint32_t>(word(record, 24));
    uint32_t first = agent ? agent[0] : 0;
    bool loadAgent = !(agentMode_ == 2 && first == lastAddressAgentWord);
    if (loadAgent) {
      if (setAgentMode(2)) raiseError(OB_INVALID_PARAMETER);
      lastAddressAgentWord = first;
    }
    raiseError(writeExternalFlashByAddress(word(record, 4), data, word(record, 12), agent,
                                           target<const uint8_t>(word(record, 20)), word(record, 28), half(record, 32),
                                           half(record, 36), 2, loadAgent));
    return 0u;
  });
}

int ObUsbDevice::upgradeFirmware(uint32_t image, uint32_t length) {
  if (config_.linkKind == OB_LINK_SERIAL) return OB_NOT_SUPPORTED;
  close();
  ObLinkParams params;
  makeLinkParams(&params);
  cancelRequested_ = 0;
  uint32_t progress = 0;
  std::string message;
  uint32_t rc =
      startFirmwareDownload(params, target<const uint8_t>(image), length, &progress, &cancelRequested_, message);
  raiseError(rc, false, message.empty() ? nullptr : message.c_str());
  return toResult(rc);
}

int ObUsbDevice::setDebugClock(uint32_t clockHz, uint32_t alternateDivider) {
  return guarded([&] {
    requireState(OB_NEED_OPEN);
    raiseError(velmora::driver::setDebugClock(clockHz, alternateDivider));
    return 0u;
  });
}

int ObUsbDevice::cancel() {
  if (linkBeingCreated_) closeLink();
  else cancelRequested_ = 1;
  return 0;
}

bool ObUsbDevice::waitSignal(int32_t* code, int32_t timeoutMs) {
  if (!code) return false;
  if (config_.linkKind != OB_LINK_SERIAL) return ObDevice::waitSignal(code, timeoutMs);
  // Serial links report nothing by themselves: the target is asked while it
  // runs or is held in reset.
  *code = -1;
  if (signalEvent_.wait(100)) {
    if (ObDevice::waitSignal(code, 0)) return true;
  }
  if (!hasEventThread()) return false;
  for (int32_t left = timeoutMs;;) {
    int32_t s = state();
    if (s == OB_STATE_RUNNING || s == OB_STATE_RESET) {
      int32_t status = 0;
      if (readTargetStatus(&status) != 0) return false;
      uint8_t b = static_cast<uint8_t>(status);
      if (b == 0xFF) {
        *code = OB_SIGNAL_RESET;
        return true;
      }
      if (b & 0x20) {
        *code = OB_SIGNAL_HALTED;
        return true;
      }
      if (b & 0x80) {
        *code = OB_SIGNAL_STOPPED;
        return true;
      }
    }
    if (timeoutMs != -1) {
      left -= 100;
      if (left < 0) return true;
    }
    if (ObDevice::waitSignal(code, 100)) return true;
    if (!hasEventThread()) return false;
  }
}

bool ObUsbDevice::errorText(uint32_t code, char* text, uint32_t size) { return errorTextWithFile(code, text, size); }

void registerCableDevice() {
  registerDeviceFactory([]() -> ObDevice* { return new (std::nothrow) ObUsbDevice; });
}

}  // namespace velmora::driver
