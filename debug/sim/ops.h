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

inline PipelineSlot& slot() { return *engine.currentSlot; }
inline unsigned longMode() { return slot().longMode; }
inline uint32_t wordMask() { return longMode() ? 0xFFFFFFu : 0xFFFFu; }
inline RegisterId stackPointer() { return longMode() ? SPL : SPS; }

// A word of a register under the long-mode flag; SP names the stack
// pointer that the flag selects.
inline uint32_t readWord(RegisterId r) {
  if (r == SP) return readRegister(stackPointer());
  return readRegister(r) & wordMask();
}

inline void writeWord(RegisterId r, uint32_t v) {
  if (r == SP) {
    writeRegister(stackPointer(), v);
  } else if (longMode()) {
    writeRegister(r, v & 0xFFFFFF);
  } else {
    writeRegister(r, (readRegister(r) & ~0xFFFFu) | (v & 0xFFFF));
  }
}

// Byte k (0 low, 1 high, 2 upper) of a register; SP as above.
inline void writeByteOf(RegisterId r, int k, uint32_t v) {
  if (r == SP) r = stackPointer();
  uint32_t old = readRegister(r);
  writeRegister(r, (old & ~(0xFFu << (8 * k))) | ((v & 0xFF) << (8 * k)));
}

inline uint32_t byteOf(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

// One memory unit of the data space for an instruction: drives the bus
// signals and holds the fetch. Straight to storage unless the trace channel
// records the clock's accesses.
inline void memoryRead(uint32_t address) {
  busDriven = true;
  writeBusSignal(MREQ, 0);
  writeBusSignal(RD, 0);
  const uint8_t* storage = codeStorage();
  if (storage && !traceRecording)
    writeRegister(DATA_IN, storage[address & 0xFFFFFF]);
  else
    writeRegister(DATA_IN, readDataUnit(0x80000000u | (address & 0xFFFFFF)));
  holdFetch();
}

inline void memoryWrite(uint32_t address, uint32_t byte) {
  busDriven = true;
  writeBusSignal(MREQ, 0);
  writeBusSignal(WR, 0);
  uint8_t* storage = codeStorage();
  if (storage && !traceRecording)
    storage[address & 0xFFFFFF] = uint8_t(byte);
  else
    writeDataUnit(0x80000000u | (address & 0xFFFFFF), byte);
  holdFetch();
}

inline void ioRead(uint32_t port) { writeRegister(DATA_IN, portRead(port & 0xFFFF)); }
inline void ioWrite(uint32_t port, uint32_t byte) { portWrite(port & 0xFFFF, uint8_t(byte)); }

}  // namespace vexa::ops
#pragma GCC visibility pop
