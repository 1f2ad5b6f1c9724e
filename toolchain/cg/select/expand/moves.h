// The addressing-mode classes by which the move tables choose a row.
#pragma once
#include "support.h"

namespace velmora::cg::expand {

// One bit per class, so that a table row names a set of them.
enum ModeClass : uint16_t {
  ABS = 1 << 0,    // ABSADDR: memory at a symbol's address
  IND = 1 << 1,    // REGIND: memory at the address in a register
  IDX = 1 << 2,    // REGIND|IMMSCALAR: memory at register + displacement
  IMM = 1 << 3,    // IMMSCALAR
  SYM = 1 << 4,    // a symbol's address as a constant
  REG = 1 << 5,    // REGDIR
  RPLUS = 1 << 6,  // REGDIR|IMMSCALAR: register + displacement as a value
  OTHER = 1 << 7,
  ANY = 0xFF,
  MEMORY = ABS | IND | IDX,
};

inline ModeClass mode_class(uint32_t mode) {
  switch (mode) {
    case am::ABSADDR: return ABS;
    case am::REGIND: return IND;
    case am::INDEXED: return IDX;
    case am::IMMSCALAR: return IMM;
    case am::SYMADDR: return SYM;
    case am::REGDIR: return REG;
    case am::REG_PLUS: return RPLUS;
    default: return OTHER;
  }
}

// The first row whose destination and source sets take the operands.
template <class Row, size_t N>
const Row& move_row(const Row (&table)[N], uint32_t destination, uint32_t source) {
  const ModeClass d = mode_class(destination), s = mode_class(source);
  for (const Row& r : table)
    if ((r.destination & d) && (r.source & s)) return r;
  return table[N - 1];
}

}  // namespace velmora::cg::expand
