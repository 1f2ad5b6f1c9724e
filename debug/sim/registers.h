// Register model of the simulated Vexa CPU.
//
// Every architectural register, register half, flag, internal latch and bus
// signal is one SimRegister of a single static table. A register is a root
// with storage of its own, a bit field of a parent, or an alias. The only way
// to read or write a value is readRegister/writeRegister; both run through a
// flattened form of the table (storage word, shift, mask) so that the clock
// path stays cheap while the parent/field relations stay the source of truth.
#pragma once

#include <cstdint>

namespace vexa {

struct SimRegister {
  const char* name;
  int index;
  int width;
  uint32_t mask;
  int position;
  uint32_t resetValue;
  const SimRegister* parent;
  const SimRegister* alias;
};

// Register indices (positions in the register table).
enum RegisterId : uint8_t {
  kNoRegister = 0,
  SRC1 = 1, SRC0, WR, RD, MREQ, IOREQ, INSTRD, DATA_OUT, DATA_IN, ADDR, ADL, DEST,
  HL_P, DE_P, BC_P, F_P, A_P, IM, HL, MB, SPS, HLU, DEU, BCU, SPL, IYU, IXU, MBASE,
  IEF2, IEF1, MADL, IYL, IYH, IXL, IXH, P, AF, PC, SP, IY, IX, R, I, CF, N, HC, V,
  Z, S, F, DE, BC, L, H, E, D, C, B, A,
  kRegisterCount = 61
};

extern const SimRegister registerTable[kRegisterCount];

// Flattened access path of each register: the storage word of its root and
// the field's place in it. Built once from registerTable.
struct RegisterAccess {
  uint8_t root;
  uint8_t shift;
  uint32_t mask;
};
extern RegisterAccess registerAccess[kRegisterCount];
extern uint32_t registerStorage[kRegisterCount];

inline uint32_t readRegister(RegisterId r) {
  const RegisterAccess& a = registerAccess[r];
  return (registerStorage[a.root] >> a.shift) & a.mask;
}

inline void writeRegister(RegisterId r, uint32_t v) {
  const RegisterAccess& a = registerAccess[r];
  uint32_t& w = registerStorage[a.root];
  w = (w & ~(a.mask << a.shift)) | ((v & a.mask) << a.shift);
}

inline uint32_t readRegister(const SimRegister& r) { return readRegister(RegisterId(r.index)); }
inline void writeRegister(const SimRegister& r, uint32_t v) { writeRegister(RegisterId(r.index), v); }

// The register behind a register-API index (0..21); kNoRegister otherwise.
RegisterId registerOfApiIndex(uint32_t i);

// Every register to its reset value, in index order.
void resetRegisters();

}  // namespace vexa
