// Command records and the command thread; see commands.h. The operations
// behind the codes are the small cmd_ functions below, named by the table.
#include "commands.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core.h"
#include "disasm.h"
#include "engine.h"
#include "event.h"
#include "memory.h"
#include "observe.h"
#include "registers.h"
#include "stimulus.h"
#include "tokens.h"

namespace vexa {

namespace platform = velmora::platform;

// Arguments are 32-bit words, so pointers travel as tokens. doCommand has already checked that
// every argument that is neither 'W' nor 'D' resolves, which is why the cmd_ functions use the
// results of these three without a null test.
const char* CommandArguments::text(int i) const { return platform::tokenTarget<const char>(value[i]); }
char* CommandArguments::buffer(int i) const { return platform::tokenTarget<char>(value[i]); }
uint32_t* CommandArguments::word(int i) const { return platform::tokenTarget<uint32_t>(value[i]); }

namespace {

using Args = CommandArguments;

// Copies the text with its terminating NUL. No buffer size travels with the token, so the host's
// buffer must hold the longest result: a dump of 16 bytes takes 16 * 3 - 1 = 47 characters plus
// the NUL, 48 in all. An empty result still writes the NUL.
void put(const Args& a, int i, const std::string& text) { std::memcpy(a.buffer(i), text.c_str(), text.size() + 1); }

}  // namespace

// The operations of the command table.

void cmd_none(const Args&) {}
void cmd_monitorMode(const Args&) { logMessage(kMessageError, "Monitor mode not supported"); }
void cmd_runWhileInRange(const Args& a) { runWhileInRange(a.value[0], a.value[1]); }
void cmd_runToAddress(const Args& a) { runToAddress(a.text(0)); }
void cmd_fetchSixUnits(const Args& a) {
  // Into the library's text buffer; nothing reads it there.
  static uint8_t textBuffer[12288];
  readMemory(parseAddressText(a.text(0)), textBuffer, 6);
}
void cmd_formatAddress(const Args& a) { put(a, 1, formatAddressText(a.value[0])); }
void cmd_parseAddress(const Args& a) { *a.word(1) = parseAddressText(a.text(0)); }
void cmd_addAddresses(const Args& a) { put(a, 0, addAddressTexts(a.text(1), a.text(2))); }
void cmd_subtractAddresses(const Args& a) { put(a, 0, subtractAddressTexts(a.text(1), a.text(2))); }
void cmd_profilingOn(const Args&) { profilingOn(); }
void cmd_profilingOffAndRead(const Args& a) { *a.word(0) = profilingOffAndRead(); }
void cmd_clearProfileRegions(const Args&) { clearProfileRegions(); }
void cmd_disableTraceChannel(const Args& a) { disableTraceChannel(a.value[0]); }
void cmd_enableTraceChannel(const Args& a) { enableTraceChannel(a.value[0]); }
void cmd_defineInterruptFile(const Args& a) {
  // The value is unsigned, so this one test also turns away a negative number, which arrives as a
  // large one.
  if (a.value[2] > 5) {
    logMessage(kMessageError, "Interrupt must be in [0..5].");
    return;
  }
  defineInterruptFile(a.text(0), a.value[1], a.value[2]);
}
void cmd_enableInterruptFile(const Args& a) { enableInterruptFile(a.text(0)); }
void cmd_disableInterruptFile(const Args& a) { disableInterruptFile(a.text(0)); }
void cmd_deleteInterruptFile(const Args& a) { deleteInterruptFile(a.text(0)); }
void cmd_defineInputFile(const Args& a) { defineInputFile(a.text(0), a.value[1], a.text(2), a.value[3]); }
void cmd_enableInputFile(const Args& a) { enableInputFile(a.text(0)); }
void cmd_disableInputFile(const Args& a) { disableInputFile(a.text(0)); }
void cmd_deleteInputFile(const Args& a) { deleteInputFile(a.text(0)); }
void cmd_defineOutputEntry(const Args& a) {
  defineOutputEntry(a.text(0), a.value[1], a.text(2), a.value[3], a.value[4], a.value[5]);
}
void cmd_enableOutputEntry(const Args& a) { enableOutputEntry(a.text(0)); }
void cmd_disableOutputEntry(const Args& a) { disableOutputEntry(a.text(0)); }
void cmd_deleteOutputEntry(const Args& a) { deleteOutputEntry(a.text(0)); }
// The mask keeps the 24 address bits, so that nothing above them in the register is taken for the
// space bits (31-29) of an address.
void cmd_pcAddressText(const Args& a) { put(a, 0, formatAddressText(engine.archPc & 0xFFFFFF)); }
// The four integer dumps differ only in the bytes per unit, 1 to 4. A count of zero, or one that
// turns negative as an int, gives an empty text.
void cmd_dumpBytes(const Args& a) { put(a, 1, dumpMemory(a.text(0), 1, int(a.value[2]))); }
void cmd_dumpWords(const Args& a) { put(a, 1, dumpMemory(a.text(0), 2, int(a.value[2]))); }
void cmd_dumpTriples(const Args& a) { put(a, 1, dumpMemory(a.text(0), 3, int(a.value[2]))); }
void cmd_dumpLongs(const Args& a) { put(a, 1, dumpMemory(a.text(0), 4, int(a.value[2]))); }
void cmd_dumpFloats(const Args& a) { put(a, 1, dumpFloats(a.text(0), int(a.value[2]))); }
void cmd_readPointer32(const Args& a) { put(a, 1, readPointer(a.text(0), 4, int(a.value[2]))); }
void cmd_frameAddressText(const Args& a) {
  put(a, 0, formatAddressText(memorySpaces[kDataSpace].spaceBits | readRegister(IX)));
}
void cmd_readPointer8(const Args& a) { put(a, 1, readPointer(a.text(0), 1, int(a.value[2]))); }
void cmd_readPointer16(const Args& a) { put(a, 1, readPointer(a.text(0), 2, int(a.value[2]))); }
void cmd_rewindTraceChannel(const Args& a) { put(a, 1, rewindTraceChannel(a.value[0])); }
void cmd_readTraceLine(const Args& a) { put(a, 1, readTraceLine(a.value[0])); }
void cmd_firstProfileRegionText(const Args& a) { put(a, 0, firstProfileRegionText()); }
void cmd_nextProfileRegionText(const Args& a) { put(a, 0, nextProfileRegionText()); }
// redirectToPC takes no address, so the register has to hold the new one before the call. Space
// bits given by the text go into the register with it.
void cmd_setPcFromText(const Args& a) {
  writeRegister(PC, parseAddressText(a.text(0)));
  redirectToPC();
}
void cmd_fillBytes(const Args& a) { fillMemory(a.text(0), a.text(1), 1, int(a.value[2])); }
void cmd_fillWords(const Args& a) { fillMemory(a.text(0), a.text(1), 2, int(a.value[2])); }
void cmd_fillTriples(const Args& a) { fillMemory(a.text(0), a.text(1), 3, int(a.value[2])); }
void cmd_fillLongs(const Args& a) { fillMemory(a.text(0), a.text(1), 4, int(a.value[2])); }
void cmd_fillFloats(const Args& a) { fillFloats(a.text(0), a.text(1), int(a.value[2])); }
void cmd_configureTraceChannel(const Args& a) { configureTraceChannel(a.value[0], a.text(1), a.text(2), a.value[3]); }
void cmd_addProfileRegion(const Args& a) { addProfileRegion(a.text(0), a.text(1)); }
// Drops the first four characters of the values, whatever they are: "0010 0020" leaves " 0020",
// and one word is written. The length test keeps the pointer inside the text; a shorter text
// becomes an empty one, for which fillMemory writes nothing.
void cmd_fillWordsFromFifth(const Args& a) {
  const char* values = a.text(1);
  fillMemory(a.text(0), std::strlen(values) >= 4 ? values + 4 : "", 2, int(a.value[2]));
}
void cmd_stepOut(const Args&) { stepOut(); }

#include "commands_table.inc"

namespace {

// The next argument of `bytes` bytes; 0 once an argument overran the
// record (the overrun is reported once, on the standard output).
uint32_t takeArgument(SimCommand* record, uint32_t bytes) {
  // The flag is sticky and is not cleared here or in doCommand: a record that arrives with it set
  // runs no operation.
  if (record->errorFlag) return 0;
  // Added in 64 bits so that a large cursor cannot wrap to a small end and pass the test. The size
  // counts from the start of the record, header included: cursor 28 plus 4 bytes against a size of
  // 30 is an overrun of 2.
  const uint64_t end = uint64_t(record->cursor) + bytes;
  if (end > record->size) {
    std::printf("Internal Error -- Message Buffer Overflow:  %lx bytes", (unsigned long)(end - record->size));
    std::fflush(stdout);
    record->errorFlag = 1;
    return 0;
  }
  // Starting from zero extends a two-byte argument: on a little-endian host the bytes 34h 12h give
  // 1234h. The copy goes through memcpy because arguments are packed and a four-byte one may sit
  // at an odd multiple of two.
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(record) + record->cursor, bytes);
  record->cursor += bytes;
  return v;
}

}  // namespace

// Runs one record on the caller's thread. The cursor is set back to just behind the header on each
// call, so a record can be used again. A code above 170 or one without an operation is ignored
// without setting errorFlag.
void doCommand(SimCommand* record) {
  if (!record) return;
  record->cursor = sizeof(SimCommand);
  if (record->code > 170) return;
  const CommandEntry& entry = kCommandTable[record->code];
  if (!entry.operation) return;
  // One character per argument, in record order; at most eight, the length of the value array.
  const char* kinds = kDisassemblerBuild ? entry.disassemblerKinds : entry.kinds;
  CommandArguments args{};
  bool resolved = true;
  for (int i = 0; kinds[i]; ++i) {
    // 'W' takes two bytes and every other kind four, without padding: "WDT" reads 2 + 4 + 4 = 10
    // bytes.
    args.value[i] = takeArgument(record, kinds[i] == 'W' ? 2 : 4);
    // A text, buffer or word whose token names nothing makes the command
    // do nothing.
    if (kinds[i] != 'W' && kinds[i] != 'D' && !platform::tokenTarget(args.value[i])) resolved = false;
  }
  // Tested after the whole loop, so an overrun behind an unresolved token is still reported. The
  // unresolved token itself leaves errorFlag alone.
  if (record->errorFlag || !resolved) return;
  // Dumps and fills allocate by a count that comes from the host, so running out of memory is
  // reported as a message and commandThread can go on to its acknowledgment.
  try {
    entry.operation(args);
  } catch (const std::bad_alloc&) {
    logMessage(kMessageError, "Simulator is out of memory\r");
  }
}

// Serves commands until told to end. Returns -1 when the record or one of its events is missing
// and 0 on every later exit; errorFlag then tells a failed wait or a busy processor from a
// requested end.
int commandThread(SimCommand* record) {
  if (!record) return -1;
  auto* command = platform::tokenTarget<platform::Event>(record->commandEvent);
  auto* acknowledge = platform::tokenTarget<platform::Event>(record->acknowledgeEvent);
  auto* done = platform::tokenTarget<platform::Event>(record->doneEvent);
  // The events are looked up once, before the loop, so they must stay alive until the thread
  // returns, and later changes to the tokens in the record have no effect.
  if (!command || !acknowledge || !done) return -1;
  for (;;) {
    if (!command->wait()) {
      record->errorFlag = 1;
      return 0;
    }
    // Looked at only after a wake-up, so the host has to set done before command; the other way
    // round the thread could find done clear and run the record. The loop sets the same event
    // below, and if it is still set at the next command the thread ends here.
    if (done->isSet()) return 0;  // the host's request to end the thread
    if (runState.load(std::memory_order_relaxed) != 0) {
      logMessage(kMessageError, "Processor is already executing");
      record->errorFlag = 1;
      return 0;
    }
    runState.store(1, std::memory_order_relaxed);
    doCommand(record);
    // Still nonzero means that nothing stopped the run while the command executed: the thread
    // returns the state to 0 and only acknowledges.
    if (runState.load(std::memory_order_relaxed) != 0) {
      runState.store(0, std::memory_order_relaxed);
      acknowledge->set();
    } else {
      // Set before acknowledge, so a host that wakes on acknowledge already finds done set.
      done->set();
      acknowledge->set();
    }
  }
}

}  // namespace vexa
