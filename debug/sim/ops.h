// Shared services of the micro-operations: bus cycles, words under the
// instruction's long-mode flag, operand access through the decoded record.
#pragma once

#include "alu.h"
#include "core.h"
#include "decoder.h"
#include "engine.h"
#include "memory.h"
#include "observe.h"

#pragma GCC visibility push(hidden)
namespace vexa::ops {

__attribute__((always_inline)) inline PipelineSlot& slot() { return *engine.currentSlot; }
__attribute__((always_inline)) inline unsigned longMode() { return slot().longMode; }
inline uint32_t wordMask() { return longMode() ? 0xFFFFFFu : 0xFFFFu; }
inline RegisterId stackPointer() { return longMode() ? SPL : SPS; }

// A word of a register under a long-mode flag; SP names the stack pointer
// that the flag selects. Always inlined, as the bus cycles below: with a
// named register and a known flag each folds to a load and a store, and the
// stage actions' file is beyond the compiler's inlining budget (the bound
// passes of block instructions called them).
__attribute__((always_inline)) inline uint32_t readWordIn(RegisterId r, unsigned longMode) {
  if (r == SP) return readRegister(longMode ? SPL : SPS);
  return readRegister(r) & (longMode ? 0xFFFFFFu : 0xFFFFu);
}

__attribute__((always_inline)) inline void writeWordIn(RegisterId r, uint32_t v, unsigned longMode) {
  if (r == SP) {
    writeRegister(longMode ? SPL : SPS, v);
  } else if (longMode) {
    writeRegister(r, v & 0xFFFFFF);
  } else {
    writeRegister(r, (readRegister(r) & ~0xFFFFu) | (v & 0xFFFF));
  }
}

// The same under the flag of the instruction now executing.
__attribute__((always_inline)) inline uint32_t readWord(RegisterId r) { return readWordIn(r, longMode()); }
__attribute__((always_inline)) inline void writeWord(RegisterId r, uint32_t v) { writeWordIn(r, v, longMode()); }

// Byte k (0 low, 1 high, 2 upper) of a register; SP as above.
inline void writeByteOf(RegisterId r, int k, uint32_t v) {
  if (r == SP) r = stackPointer();
  uint32_t old = readRegister(r);
  writeRegister(r, (old & ~(0xFFu << (8 * k))) | ((v & 0xFF) << (8 * k)));
}

inline uint32_t byteOf(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

// One memory unit of the data space for an instruction: drives the bus
// signals and holds the fetch. Straight to storage unless the trace channel
// records the clock's accesses. (The bus cycles alone are what a replayed
// segment's bound actions make: the hold is the recording's.)
__attribute__((always_inline)) inline void busReadCycle(uint32_t address) {
  busDriven = true;
  writeBusSignal(MREQ, 0);
  writeBusSignal(RD, 0);
  const uint8_t* storage = codeStorage();
  if (storage && !traceRecording) writeRegister(DATA_IN, storage[address & 0xFFFFFF]);
  else writeRegister(DATA_IN, readDataUnit(0x80000000u | (address & 0xFFFFFF)));
}

__attribute__((always_inline)) inline void busWriteCycle(uint32_t address, uint32_t byte) {
  busDriven = true;
  writeBusSignal(MREQ, 0);
  writeBusSignal(WR, 0);
  uint8_t* storage = codeStorage();
  if (storage && !traceRecording) storage[address & 0xFFFFFF] = uint8_t(byte);
  else writeDataUnit(0x80000000u | (address & 0xFFFFFF), byte);
}

__attribute__((always_inline)) inline void memoryRead(uint32_t address) {
  busReadCycle(address);
  holdFetch();
}

__attribute__((always_inline)) inline void memoryWrite(uint32_t address, uint32_t byte) {
  busWriteCycle(address, byte);
  holdFetch();
}

// A port cycle: a read puts the port's byte into the destination cell
// (DATA_IN), a write hands the byte to the port. The bus signals do not
// change and the fetch is not held.
enum class PortCycle { Read = 1, Write = 2 };
inline void ioCycle(uint32_t port, uint32_t byte, RegisterId destination, PortCycle direction) {
  if (direction == PortCycle::Read) writeRegister(destination, portRead(port & 0xFFFF));
  else portWrite(port & 0xFFFF, uint8_t(byte));
}

// A stage action bound to one fetched instruction for the segment replay
// (see bindForReplay): run does the action's work with what the binding
// worked out from the instruction. Where the machine's state would make
// the action ask the engine for other services than it did when recorded
// (a condition that goes the other way), run changes nothing and returns
// false.
struct BoundAction {
  bool (*run)(const BoundAction&);
  uint32_t value;  // a jump target, an immediate operand
  uint32_t next;   // the address after the instruction, where a retirement to it goes
  RegisterId source;
  RegisterId target;
  uint8_t byte;       // a byte to push
  uint8_t condition;  // a condition code (as conditionHoldsFor takes it)
};

// Binds `action` (called in both phases of its stage when bothPhases) of
// the instruction at `address` with long-mode flag `longMode` that `slot`
// holds as fetched, run in ADL mode `adl`, whose services in that run
// logged `log`: false when the action has no bound form or asked for
// something its bound form does not make. Slot is null for an instruction
// in flight where the segment starts, whose record and units the segment
// does not keep; only actions that read neither (the passes of block
// instructions, say) are bound then. A bound action whose run is null does
// nothing beyond the request block (a stage skipped in 16-bit mode, a
// hold), and the replay leaves it out.
bool bindForReplay(StageAction action, const PipelineSlot* slot, uint32_t address, unsigned longMode, unsigned adl,
                   uint64_t log, bool bothPhases, BoundAction& out);

// A bound action that is half of a pass of a repeating block move (LDIR,
// LDDR and their suffixed forms): the read, or the write whose count
// leaves more to do, with the pass's word mode and direction.
struct BlockMoveHalf {
  bool write;
  uint8_t longMode;
  int8_t dir;
};
bool blockMoveHalf(const BoundAction& a, BlockMoveHalf& out);

// Whether a bound action reads and writes registers only (not the PC, not
// memory, and not the engine's state): the operations on A and the loads,
// increments and decrements of registers.
bool readsAndWritesRegistersOnly(const BoundAction& a);

// Whether a bound action that goes the recorded way leaves memory as it
// was and the PC where the recording had it: it writes registers only, or
// it moves the PC to a value the instruction gives (a jump, a DJNZ, a
// condition's retirement to the next instruction), never one read from
// memory.
bool keepsMemoryAndPcAsRecorded(const BoundAction& a);

// Makes a bound jump (a JP, JR or DJNZ taken) leave the PC at `pc` instead
// of its target, for a replay whose next step would only set the PC to
// `pc`; false (a unchanged) for any other action.
bool setsPcAfter(BoundAction& a, uint32_t pc);

// What `passes` such passes in a row leave in memory, HL, DE and BC, one
// unit at a time in order (the source and destination may overlap); the
// caller sees to it that each would repeat and that storage is direct.
void moveBlockPasses(unsigned longMode, int dir, uint32_t passes);

}  // namespace vexa::ops
#pragma GCC visibility pop
