// The exported interface of the simulator library (and of its disassembler
// build). Every export runs on the caller's thread; none takes a handle
// because the library holds exactly one simulated CPU. Failures are reported
// through the message channel; nothing here ends the host process.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "commands.h"
#include "core.h"
#include "disasm.h"
#include "engine.h"
#include "loaders.h"
#include "memory.h"
#include "observe.h"
#include "peripherals.h"
#include "softfloat.h"
#include "stimulus.h"

#define VEXA_EXPORT extern "C" __attribute__((visibility("default")))

using namespace vexa;

namespace {

const char* const kCpuNames[5] = {"VexaN44", "VexaP53", "VexaR17", "VexaR26", "VexaR35"};

bool equalNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
  return *a == *b;
}

// The clock text: a decimal number as the command language reads it (an
// optional sign, digits with an optional point and exponent, an optional F
// or L suffix) that fits the soft floating format.
bool isClockRate(const char* text) {
  if (!text) return false;
  SoftFloat value;
  const int status = float_from_text(text, &value);
  return status == kFloatOk || status == kFloatPrecisionLost;
}

// The library's 12288-byte text buffer bounds a disassembly to 2048 lines.
constexpr int kMaxLines = 12288 / 6;

}  // namespace

VEXA_EXPORT void init_target(const char* cpuName, const char* clockText) {
  logMessage(kMessageInfo, "Cycle-accurate %s Instruction Simulator Version %s\r", kFamilyText, kVersionText);
  logMessage(kMessageInfo, "One simulated CPU, clock by clock\r");
  bool found = false;
  for (uint32_t i = 0; i < 5 && cpuName; ++i)
    if (equalNoCase(cpuName, kCpuNames[i])) {
      cpuIndex = i;
      found = true;
      break;
    }
  if (!found) logMessage(kMessageError, "Unsupported CPU type\n");
  if (!isClockRate(clockText)) logMessage(kMessageError, "Invalid CLOCK rate");
  // A library never ends its host: when the simulated memory cannot be had
  // the failure is reported and memory stays absent (reads give zeros).
  try {
    allocateMemory();
  } catch (const std::bad_alloc&) {
    releaseMemory();
    logMessage(kMessageError, "Simulator is out of memory\r");
  }
  initPortMap();
  forgetPeripheralInstances();
}

VEXA_EXPORT void reset_target(void) { resetTarget(); }

VEXA_EXPORT int resume_target(void) { return resumeTarget(); }

VEXA_EXPORT int stepinto_target(unsigned count) { return stepInto(count); }

// Stops of resume_target for hosts that count a program's cycles: at the
// first instruction boundary where the cycle counter is at or past
// cycleLimit (0: no limit), and, by the bits of haltStops, at the end of
// the first pass of a HALT or SLP from an instruction boundary at it (where
// stepping it once ends) that runs with interrupts disabled (1) or of any
// (2). resume_target then answers 2 (the cycle limit) or 3 (a halt)
// instead of 1. The limits stay until set again; a host sets them while no
// run is in progress.
VEXA_EXPORT void set_run_limit_target(uint64_t cycleLimit, uint32_t haltStops) { setRunLimits(cycleLimit, haltStops); }

VEXA_EXPORT void stop_target(void) { runState.store(0, std::memory_order_relaxed); }

// Ends the session before the host unloads the library. A file that does
// not close is reported; the host process goes on.
VEXA_EXPORT void terminate_target(void) {
  logMessage(kMessageInfo, "Terminating Target...\r");
  emptyTraceRing();
  closeStimulusFiles();
  unloadPeripherals();
}

VEXA_EXPORT void upload_target(const char* path, uint32_t kind) {
  try {
    uploadImage(path, kind);
  } catch (const std::bad_alloc&) {
    logMessage(kMessageError, "Simulator is out of memory\r");
  }
}

VEXA_EXPORT void DoCommand(SimCommand* record) { doCommand(record); }

VEXA_EXPORT int DriverThreadEntry(SimCommand* record) { return commandThread(record); }

VEXA_EXPORT void set_bp_target(uint32_t address, int32_t passCount, uint32_t temporary) {
  setBreakpoint(address, passCount, temporary);
}

VEXA_EXPORT void cancel_bp_target(uint32_t address) { cancelBreakpoint(address); }

VEXA_EXPORT void* Tperipheral_open(const char* name, uint32_t instance, void* callback) {
  try {
    return openPeripheral(name, instance, callback);
  } catch (const std::bad_alloc&) {
    logMessage(kMessageError, "Simulator is out of memory\r");
    return nullptr;
  }
}

VEXA_EXPORT uint32_t Tperipheral_close(const char* name, uint32_t instance) {
  closePeripheral(name, instance);
  return 0;
}

VEXA_EXPORT uint32_t* get_status_target(uint32_t* word) {
  if (word) *word = runState.load(std::memory_order_relaxed);
  return word;
}

// The cycle counter's documented word is its low 32 bits; a host that
// counts runs past 2^32 cycles reads all 64 with get_cycles64_target.
VEXA_EXPORT uint32_t* get_cycles_target(uint32_t* word) {
  if (word) *word = uint32_t(cycleCounter);
  return word;
}

VEXA_EXPORT uint64_t* get_cycles64_target(uint64_t* word) {
  if (word) *word = cycleCounter;
  return word;
}

VEXA_EXPORT void set_cycles_target(uint32_t value) { cycleCounter = value; }

VEXA_EXPORT void get_register_target(uint32_t space, uint32_t index, uint32_t* word) {
  if (!word) return;
  if (space == 0) {
    RegisterId r = registerOfApiIndex(index);
    if (r == kNoRegister) {
      logMessage(kMessageError, "Illegal register");
      return;
    }
    *word = index == 21 ? (engine.archPc & 0xFFFFFF) : readRegister(r);
  } else if (space == 1) {
    portPeek(index, word);
  }
}

VEXA_EXPORT void set_register_target(uint32_t space, uint32_t index, uint32_t value) {
  if (space == 0) {
    RegisterId r = registerOfApiIndex(index);
    if (r == kNoRegister) return;
    writeRegister(r, value);
    if (index == 21) redirectToPC();
  } else if (space == 1) {
    if (index & 0xFF00) return;
    portWrite(index, uint8_t(value));
  }
}

VEXA_EXPORT void get_regfile_target(uint32_t space, uint32_t* words) {
  if (space != 0 || !words) return;
  for (uint32_t i = 0; i < 21; ++i) {
    RegisterId r = registerOfApiIndex(i);
    words[i] = readRegister(r) & registerTable[r].mask;
  }
  words[21] = engine.archPc & 0xFFFFFF;
}

VEXA_EXPORT uint32_t get_mau_target(uint32_t space, uint32_t address, uint32_t count, uint8_t* buffer) {
  if (!buffer || space >= uint32_t(kSpaceCount)) return 0;
  if (space == kIntIoSpace) {
    for (uint32_t i = 0; i < count; ++i) buffer[i] = portPeek(address + i, nullptr);
    return 0;
  }
  const MemorySpace& s = memorySpaces[space];
  uint32_t bytesPerUnit = uint32_t(s.unitWidth + 7) / 8;
  readMemory(s.spaceBits | (address & 0x1FFFFFFFu), buffer, count / bytesPerUnit);
  return 0;
}

VEXA_EXPORT uint32_t set_mau_target(uint32_t space, uint32_t address, uint32_t count, const uint8_t* buffer) {
  if (!buffer || space >= uint32_t(kSpaceCount)) return 0;
  if (space == kIntIoSpace) {
    for (uint32_t i = 0; i < count; ++i) portWrite(address + i, buffer[i]);
    return 0;
  }
  const MemorySpace& s = memorySpaces[space];
  uint32_t bytesPerUnit = uint32_t(s.unitWidth + 7) / 8;
  writeMemory(s.spaceBits | (address & 0x1FFFFFFFu), buffer, count / bytesPerUnit);
  return 0;
}

namespace {
uint32_t disassemble(uint32_t address, char* text, int16_t lineCount, uint32_t* start, uint32_t* end, uint32_t pcBias) {
  int n = lineCount;
  if (n > kMaxLines) n = kMaxLines;
  if (n < -kMaxLines) n = -kMaxLines;
  if (n >= 0) {
    // The units as the fetch reads them: in 16-bit mode the lines wrap
    // within the page, as the program counter does.
    std::vector<uint8_t> bytes(size_t(6) * n + 6);
    const MemorySpace& code = memorySpaces[kCodeSpace];
    const unsigned adl = readRegister(ADL);
    readInstructionUnits(address & code.addressMask, adl, bytes.data(), uint32_t(6 * n));
    uint32_t length = formatInstructionLines(bytes.data(), address, text, int16_t(n), pcBias);
    text[size_t(kLineWidth) * n] = 0;
    const uint32_t after = adl ? address + length : (address & ~0xFFFFu) | ((address + length) & 0xFFFF);
    if (start) *start = address;
    if (end) *end = after;
    return after;
  }
  n = -n;
  const MemorySpace& space = spaceOfAddress(address);
  const uint32_t unitBytes = uint32_t(space.unitWidth / 8);
  uint32_t s = (address - 6u * uint32_t(n)) & 0x1FFFFFFFu;
  if ((s & 0xFFFF) > space.highest) s = 0;
  // Fetch enough for the furthest start tried, so every try reads fetched bytes.
  std::vector<uint8_t> bytes(size_t(6) * n + 6 * unitBytes + 6);
  readMemory(s, bytes.data(), uint32_t(6 * n + 6));
  uint32_t taken = s;
  for (uint32_t k = 0; k <= 6; ++k) {
    taken = s + k;
    uint32_t length = formatInstructionLines(bytes.data() + k * unitBytes, taken, text, int16_t(n), 0);
    if (taken + length >= (address & 0x1FFFFFFFu)) break;
  }
  text[size_t(kLineWidth) * n] = 0;
  if (start) *start = taken;
  if (end) *end = address;
  return uint32_t(kLineWidth * n);
}
}  // namespace

VEXA_EXPORT uint32_t disassemble_target(uint32_t address, char* text, int16_t lineCount, uint32_t* start, uint32_t* end,
                                        uint32_t pcBias) {
  if (!text) return address;
  try {
    return disassemble(address, text, lineCount, start, end, pcBias);
  } catch (const std::bad_alloc&) {
    logMessage(kMessageError, "Simulator is out of memory\r");
    text[0] = 0;
    return address;
  }
}

VEXA_EXPORT StatusCallback set_stat_callback(StatusCallback callback) {
  if (!kDisassemblerBuild) statusCallback = callback;
  return callback;
}

VEXA_EXPORT int tGetVersionString(char** buffer) {
  if (!buffer || !*buffer) return 0;
  if (kDisassemblerBuild) std::sprintf(*buffer, "%s Disassembler version %s\r", kFamilyText, kVersionText);
  else std::sprintf(*buffer, "Cycle-accurate %s Instruction Simulator version %s\r", kFamilyText, kVersionText);
  return 1;
}
