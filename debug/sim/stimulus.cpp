// Stimulus files; see stimulus.h.
//
// Each kind is a list, newest entry first; names are compared without
// regard to letter case and the first match is acted on. Cycle numbers are
// values of the engine's cycle counter.
#include "stimulus.h"

#include <cctype>
#include <cstdio>
#include <list>
#include <string>

#include "core.h"
#include "disasm.h"
#include "memory.h"
#include "observe.h"
#include "registers.h"

namespace vexa {

namespace {

// As the largest 32-bit value it lies after any other counter value, so the step functions pass
// over an entry that holds it.
constexpr uint32_t kNoEvent = 0xFFFFFFFFu;

struct InterruptFileEntry {
  bool enabled = false;
  std::string name;
  uint32_t once = 0;
  uint32_t interrupt = 0;
  uint32_t nextEvent = kNoEvent;
  std::FILE* file = nullptr;
};

// nextEvent and value are read one entry ahead: stepInputFiles uses value once the counter reaches
// nextEvent, then reads the next pair. A targetKind of 0 makes target a register index, 1 an
// address.
struct InputFileEntry {
  uint32_t targetKind = 0;
  bool enabled = false;
  std::string name;
  uint32_t once = 0;
  uint32_t target = 0;
  std::FILE* file = nullptr;
  uint32_t nextEvent = 0;
  uint32_t targetWidth = 0;
  uint32_t value = 0;
};

struct OutputEntry {
  uint32_t targetKind = 0;
  bool enabled = false;
  uint32_t parameter8 = 0;
  uint32_t toFile = 0;
  std::string name;
  uint32_t parameter16 = 0;
  uint32_t target = 0;
  std::FILE* file = nullptr;
  uint32_t targetWidth = 0;
};

std::list<InterruptFileEntry> interruptFiles;
std::list<InputFileEntry> inputFiles;
std::list<OutputEntry> outputEntries;

// A null name matches nothing. Both strings have to end together, so "in" does not match "in.txt";
// the casts keep tolower defined for bytes above 127.
bool sameName(const std::string& a, const char* b) {
  if (!b) return false;
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return i == a.size() && b[i] == 0;
}

// Gives list.end() when nothing matches. As new entries go to the front, a name defined twice
// reaches the newer entry until that one is deleted.
template <class List>
auto findEntry(List& list, const char* name) {
  auto it = list.begin();
  while (it != list.end() && !sameName(it->name, name)) ++it;
  return it;
}

// Worked out from the whole lists, so disabling one file leaves the hook on while another is
// enabled. It must follow a change of an enabled flag or a removal; the define functions can do
// without it, as new entries start disabled.
void updateHooks() {
  bool interrupts = false, inputs = false;
  for (const auto& e : interruptFiles) interrupts |= e.enabled;
  for (const auto& e : inputFiles) inputs |= e.enabled;
  setEngineHook(kHookInterruptFiles, interrupts);
  setEngineHook(kHookInputFiles, inputs);
}

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal number at the file's position; false when no digit is there.
bool readDecimal(std::FILE* file, uint32_t& value) {
  int c = std::fgetc(file);
  if (c == EOF || !std::isdigit(c)) {
    if (c != EOF) std::ungetc(c, file);
    return false;
  }
  value = 0;
  while (c != EOF && std::isdigit(c)) {
    value = value * 10 + uint32_t(c - '0');
    c = std::fgetc(file);
  }
  // The character after the number goes back, since it may be the comma that readNextInput looks
  // for. A value beyond 32 bits wraps.
  if (c != EOF) std::ungetc(c, file);
  return true;
}

// The next cycle number of a schedule: absolute, or '+' and a count after
// base; 0 at a comma (an empty cycle field); kNoEvent at the end of a
// once-file, of a file that holds no number at all, or at a number that
// cannot be read (the host is told).
uint32_t readEventCycle(std::FILE* file, uint32_t once, uint32_t base, const std::string& name) {
  if (!file) return kNoEvent;
  bool rewound = false;
  int c;
  for (;;) {
    c = std::fgetc(file);
    if (c == EOF) {
      // A repeating file starts over once. Reaching the end again here means it holds only blanks,
      // and without rewound this loop would never finish.
      if (once || rewound) return kNoEvent;
      std::rewind(file);
      rewound = true;
      continue;
    }
    if (!isBlank(c)) break;
  }
  if (c == ',') {
    std::ungetc(c, file);
    return 0;
  }
  uint32_t n = 0;
  bool ok;
  if (c == '+') {
    ok = readDecimal(file, n);
    // With base 1000, "+50" gives 1050.
    n += base;
  } else {
    std::ungetc(c, file);
    ok = readDecimal(file, n);
  }
  if (!ok) {
    logMessage(kMessageError, "Illegal cycle number in file \"%s\"", name.c_str());
    return kNoEvent;
  }
  return n;
}

void readNextInput(InputFileEntry& e) {
  // A line such as "+10,%1F" read at cycle 200 sets nextEvent to 210 and value to 31.
  e.nextEvent = readEventCycle(e.file, e.once, uint32_t(cycleCounter), e.name);
  if (e.nextEvent == kNoEvent) return;
  auto bad = [&] { logMessage(kMessageError, "Illegal input data format in file \"%s\"", e.name.c_str()); };
  int c;
  do {
    c = std::fgetc(e.file);
    // Anything between the cycle number and the comma is skipped, but the line must not end first.
    if (c == EOF || c == '\n') return bad();
  } while (c != ',');
  do c = std::fgetc(e.file);
  while (c != EOF && isBlank(c));
  uint32_t v = 0;
  if (c == '\'') {
    c = std::fgetc(e.file);
    if (c == EOF) return bad();
    v = uint32_t(uint8_t(c));
    std::fgetc(e.file);  // the closing quote, whatever it is
  } else if (c == '%') {
    int digits = 0;
    // Either letter case works: 'f' becomes 'F' - 'A' + 10 = 15, so "%1f" gives 1 * 16 + 15 = 31.
    for (c = std::fgetc(e.file); c != EOF && std::isxdigit(c); c = std::fgetc(e.file), ++digits)
      v = v * 16 + uint32_t(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    if (c != EOF) std::ungetc(c, e.file);
    if (digits == 0) return bad();
  } else if (c != EOF && std::isdigit(c)) {
    std::ungetc(c, e.file);
    readDecimal(e.file, v);
  } else {
    return bad();
  }
  // The number is cut to the target's width: 300 for an 8-bit target becomes 44. Other widths,
  // including 0 for a register index out of range, keep it whole.
  switch (e.targetWidth) {
    case 1: e.value = v & 1; break;
    case 8: e.value = v & 0xFF; break;
    case 16: e.value = v & 0xFFFF; break;
    default: e.value = v; break;
  }
}

// A target text as an address text: a space letter gives an address with
// its space bits, plain digits a register index.
uint32_t targetWidthOf(uint32_t kind, uint32_t target) {
  if (kind == 1) return uint32_t(spaceOfAddress(target).unitWidth);
  return target > 0 && target < kRegisterCount ? uint32_t(registerTable[target].width) : 0;
}

void closeFile(std::FILE*& file, const std::string& name) {
  if (!file) return;
  if (std::fclose(file) != 0) logMessage(kMessageError, "Internal Error (921) -- Error closing file %s", name.c_str());
  // The stream is gone after fclose even when that reports an error, so the pointer is cleared
  // either way. A second close then does nothing, and readEventCycle answers kNoEvent.
  file = nullptr;
}

template <class List>
void setEnabled(List& list, const char* name, bool on, const char* missing) {
  auto it = findEntry(list, name);
  if (it == list.end()) {
    logMessage(kMessageError, missing, name ? name : "");
    return;
  }
  it->enabled = on;
  updateHooks();
}

template <class List>
void deleteEntry(List& list, const char* name, const char* missing) {
  auto it = findEntry(list, name);
  if (it == list.end()) {
    logMessage(kMessageError, missing, name ? name : "");
    return;
  }
  // Erasing an entry does not close its file, and the error message needs the entry's name, so
  // this comes before the erase.
  closeFile(it->file, it->name);
  list.erase(it);
  updateHooks();
}

const char* const kInterruptMissing = "Interrupt file \"%s\" not defined";
const char* const kInputMissing = "Input file \"%s\" not defined";
const char* const kOutputMissing = "Output file/window \"%s\" not defined";

// The file of a new entry, opened for reading; null (and the host told
// with the kind's message) when it does not open.
std::FILE* openStimulus(const char* path, const char* failure) {
  std::FILE* file = path && *path ? std::fopen(path, "r") : nullptr;
  if (!file) logMessage(kMessageError, failure, path ? path : "");
  return file;
}

}  // namespace

void defineInterruptFile(const char* path, uint32_t once, uint32_t interrupt) {
  std::FILE* file = openStimulus(path, "Cannot open interrupt file \"%s\"");
  if (!file) return;
  InterruptFileEntry e;
  e.name = path;
  e.once = once;
  e.interrupt = interrupt;
  e.file = file;
  // The first event is read now, with a '+' offset counted from the cycle of definition, but the
  // entry stays disabled until enableInterruptFile.
  e.nextEvent = readEventCycle(file, once, uint32_t(cycleCounter), e.name);
  interruptFiles.push_front(std::move(e));
}

void enableInterruptFile(const char* name) { setEnabled(interruptFiles, name, true, kInterruptMissing); }
void disableInterruptFile(const char* name) { setEnabled(interruptFiles, name, false, kInterruptMissing); }
void deleteInterruptFile(const char* name) { deleteEntry(interruptFiles, name, kInterruptMissing); }

void defineInputFile(const char* path, uint32_t once, const char* target, uint32_t targetKind) {
  std::FILE* file = openStimulus(path, "Cannot open input file \"%s\"");
  if (!file) return;
  InputFileEntry e;
  e.name = path;
  e.once = once;
  e.targetKind = targetKind;
  e.file = file;
  e.target = parseAddressText(target);
  e.targetWidth = targetWidthOf(targetKind, e.target);
  // Needs targetWidth already set, since the value is cut to it.
  readNextInput(e);
  inputFiles.push_front(std::move(e));
}

void enableInputFile(const char* name) { setEnabled(inputFiles, name, true, kInputMissing); }
void disableInputFile(const char* name) { setEnabled(inputFiles, name, false, kInputMissing); }
void deleteInputFile(const char* name) { deleteEntry(inputFiles, name, kInputMissing); }

void defineOutputEntry(const char* name, uint32_t toFile, const char* target, uint32_t parameter16, uint32_t parameter8,
                       uint32_t targetKind) {
  OutputEntry e;
  if (toFile == 1) {
    // Mode "w" empties an existing file at once, before the entry is enabled. If the open fails no
    // entry is added; with toFile other than 1 no file is opened.
    e.file = name && *name ? std::fopen(name, "w") : nullptr;
    if (!e.file) {
      logMessage(kMessageError, "Cannot open output file \"%s\"", name ? name : "");
      return;
    }
  }
  e.name = name ? name : "";
  e.toFile = toFile;
  e.parameter8 = parameter8 & 0xFF;
  e.parameter16 = parameter16 & 0xFFFF;
  e.targetKind = targetKind;
  e.target = parseAddressText(target);
  e.targetWidth = targetWidthOf(targetKind, e.target);
  outputEntries.push_front(std::move(e));
}

void enableOutputEntry(const char* name) { setEnabled(outputEntries, name, true, kOutputMissing); }
void disableOutputEntry(const char* name) { setEnabled(outputEntries, name, false, kOutputMissing); }
void deleteOutputEntry(const char* name) { deleteEntry(outputEntries, name, kOutputMissing); }

// The interrupt hook of an event does nothing in this system: an interrupt
// file changes no CPU state.
void stepInterruptFiles() {
  bool disabled = false;
  for (auto& e : interruptFiles) {
    if (!e.enabled || e.nextEvent > uint32_t(cycleCounter)) continue;
    // Offsets count from the event just passed, not from the counter, so "+100" events stay 100
    // cycles apart even when this runs late. A call takes at most one event per file.
    e.nextEvent = readEventCycle(e.file, e.once, e.nextEvent, e.name);
    if (e.nextEvent == kNoEvent) {
      e.enabled = false;
      disabled = true;
    }
  }
  if (disabled) updateHooks();
}

void stepInputFiles() {
  for (auto& e : inputFiles) {
    // A nextEvent of 0 comes from an empty cycle field or a plain 0 and counts as no event.
    if (!e.enabled || e.nextEvent == 0 || e.nextEvent > uint32_t(cycleCounter)) continue;
    if (e.targetWidth <= 8) {
      if (e.targetKind == 0) {
        const uint32_t index = e.target & 0xFF;
        if (index > 0 && index < kRegisterCount) writeRegister(RegisterId(index), e.value & 0xFF);
      } else {
        writeDataUnit(e.target, e.value);
      }
    }
    // Here the offset counts from the counter: an event due at 1000 but taken at 1003 puts a
    // following "+10" at 1013.
    readNextInput(e);
  }
}

void rewindStimulusFiles() {
  for (auto& e : interruptFiles) {
    if (e.file) std::rewind(e.file);
    // Interrupt offsets restart from 0, while readNextInput below adds them to the cycle counter,
    // so what the counter holds at this call shifts the input schedules. The enabled flags stay as
    // they are.
    e.nextEvent = readEventCycle(e.file, e.once, 0, e.name);
  }
  for (auto& e : inputFiles) {
    if (e.file) std::rewind(e.file);
    readNextInput(e);
  }
}

// The entries stay in their lists without a file, so they can still be found by name and deleted.
void closeStimulusFiles() {
  for (auto& e : interruptFiles) closeFile(e.file, e.name);
  for (auto& e : inputFiles) closeFile(e.file, e.name);
  for (auto& e : outputEntries) closeFile(e.file, e.name);
}

}  // namespace vexa
