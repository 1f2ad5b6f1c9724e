// Arithmetic units of the simulated CPU: the ALU for 8/16/24-bit operands,
// the rotate/shift unit, the multiplier and the decimal adjust. Every flag
// the CPU computes is written here (except where an instruction family sets
// flags of its own).
#pragma once

#include <cstdint>

#include "registers.h"

#pragma GCC visibility push(hidden)
namespace vexa {

// Operand width (16 or 24 bits) of the word operations for the instruction
// now executing; the engine sets it from the instruction's long-mode flag.
extern uint8_t aluLongMode;

void setHalfCarry(uint32_t a, uint32_t b, int rule);
void setOverflowParity(uint32_t a, uint32_t b, uint32_t r, int rule);
void rotateShift(uint32_t value, uint32_t& dest, int code);
void multiply8(uint32_t a, uint32_t b, uint32_t& dest, int mode);
void decimalAdjust();

// Whether a byte has an even number of set bits, from a table (one load on
// the path of every logic operation).
struct ParityTable {
  bool even[256];
  constexpr ParityTable() : even() {
    for (int v = 0; v < 256; ++v) {
      int bits = 0;
      for (int b = 0; b < 8; ++b) bits += (v >> b) & 1;
      even[v] = (bits & 1) == 0;
    }
  }
};
inline constexpr ParityTable kParity{};
inline bool evenParity(uint32_t v) { return kParity.even[v & 0xFF]; }

namespace alu_detail {
// The place of a flag in F, from the register table.
constexpr uint32_t bitInF(RegisterId f) {
  return 1u << (registerAccess.entry[f].shift - registerAccess.entry[F].shift);
}
static_assert(registerAccess.entry[CF].root == registerAccess.entry[F].root &&
              registerAccess.entry[S].root == registerAccess.entry[F].root);

// The flags an operation computes, gathered and written to F at once.
struct Flags {
  uint32_t bits = 0, touched = 0;
  __attribute__((always_inline)) void set(RegisterId f, bool v) {
    const uint32_t b = bitInF(f);
    touched |= b;
    bits = v ? bits | b : bits & ~b;
  }
  __attribute__((always_inline)) void commit() const {
    if (touched) writeRegister(F, (readRegister(F) & ~touched) | bits);
  }
  // The same through F's own byte (see registerByte).
  __attribute__((always_inline)) void commitByte() const {
    if (touched) registerByte<F>() = uint8_t((registerByte<F>() & ~touched) | bits);
  }
};

__attribute__((always_inline)) inline void halfCarry(Flags& fl, uint32_t c, uint32_t a, uint32_t b, int rule) {
  switch (rule) {
    case 1: fl.set(HC, (a & 15) + (b & 15) > 15); break;
    case 2: fl.set(HC, (a & 15) + (b & 15) + c > 15); break;
    case 3:
    case 5: fl.set(HC, (a & 4095) + (b & 4095) > 4095); break;
    case 4:
    case 6: fl.set(HC, (a & 4095) + (b & 4095) + c > 4095); break;
    case 7: fl.set(HC, (a & 15) < (b & 15)); break;
    case 9: fl.set(HC, (a & 15) < ((b + c) & 15)); break;
    case 11:
    case 13: fl.set(HC, (a & 4095) < ((b + c) & 4095)); break;
    default: break;
  }
}

__attribute__((always_inline)) inline void overflowParity(Flags& fl, uint32_t a, uint32_t b, uint32_t r, int rule) {
  auto addOverflow = [&](int bit) {
    uint32_t m = 1u << bit;
    return ((a & m) == (b & m)) && ((r & m) != (a & m));
  };
  auto subOverflow = [&](int bit) {
    uint32_t m = 1u << bit;
    return ((a & m) != (b & m)) && ((r & m) == (b & m));
  };
  switch (rule) {
    case 1:
    case 2: fl.set(V, addOverflow(7)); break;
    case 4: fl.set(V, addOverflow(15)); break;
    case 6: fl.set(V, addOverflow(23)); break;
    case 7:
    case 9: fl.set(V, subOverflow(7)); break;
    case 11: fl.set(V, subOverflow(15)); break;
    case 13: fl.set(V, subOverflow(23)); break;
    case 14:
    case 15:
    case 16:
    case 24: fl.set(V, evenParity(r)); break;
    default: break;
  }
}
}  // namespace alu_detail

// The ALU operation `code` on a and b into dest, with its flags. Inline so
// that a micro-operation naming a fixed operation gets only that one.
// FlagsByte: F is read and written through its own byte (for a path whose
// A is its own byte too, so that A goes on to the next operation without
// waiting for the flags).
template <bool FlagsByte = false>
__attribute__((always_inline)) inline int aluOperate(uint32_t a, uint32_t b, uint32_t& dest, int code) {
  using namespace alu_detail;
  const bool wide = aluLongMode != 0;
  const int w = wide ? 24 : 16;
  const uint32_t wm = (1u << w) - 1;
  const uint32_t c = FlagsByte ? (registerByte<F>() & bitInF(CF)) != 0 : readRegister(CF);
  uint32_t r;
  Flags fl;
  switch (code) {
    case 1:
    case 2: {
      a &= 0xFF;
      b &= 0xFF;
      uint32_t sum = a + b + (code == 2 ? c : 0);
      r = sum & 0xFF;
      dest = r;
      fl.set(S, r & 0x80);
      fl.set(Z, r == 0);
      halfCarry(fl, c, a, b, code);
      overflowParity(fl, a, b, r, code);
      fl.set(N, false);
      fl.set(CF, sum > 0xFF);
      break;
    }
    case 5:
    case 6: {
      a &= wm;
      b &= wm;
      uint32_t sum = a + b + (code == 6 ? c : 0);
      r = sum & wm;
      dest = r;
      int rule = code == 5 ? (wide ? 5 : 3) : (wide ? 6 : 4);
      if (code == 6) {
        fl.set(S, r >> (w - 1));
        fl.set(Z, r == 0);
      }
      halfCarry(fl, c, a, b, rule);
      overflowParity(fl, a, b, r, rule);
      fl.set(N, false);
      fl.set(CF, sum > wm);
      break;
    }
    case 7:
    case 8:
    case 9: {
      a &= 0xFF;
      b &= 0xFF;
      uint32_t borrowIn = code == 9 ? c : 0;
      r = (a - b - borrowIn) & 0xFF;
      dest = r;
      fl.set(S, r & 0x80);
      fl.set(Z, r == 0);
      int rule = code == 9 ? 9 : 7;
      halfCarry(fl, c, a, b, rule);
      overflowParity(fl, a, b, r, rule);
      fl.set(N, true);
      fl.set(CF, a < b + borrowIn);
      break;
    }
    case 13: {
      a &= wm;
      b &= wm;
      r = (a - b - c) & wm;
      dest = r;
      int rule = wide ? 13 : 11;
      fl.set(S, r >> (w - 1));
      fl.set(Z, r == 0);
      halfCarry(fl, c, a, b, rule);
      overflowParity(fl, a, b, r, rule);
      fl.set(N, true);
      fl.set(CF, a < b + c);
      break;
    }
    case 14:
    case 15:
    case 16: {
      a &= 0xFF;
      b &= 0xFF;
      r = code == 14 ? (a & b) : code == 15 ? (a | b) : (a ^ b);
      dest = r;
      fl.set(S, r & 0x80);
      fl.set(Z, r == 0);
      fl.set(HC, code == 14);
      overflowParity(fl, a, b, r, code);
      fl.set(N, false);
      fl.set(CF, false);
      break;
    }
    case 17: {
      a &= 0xFF;
      r = (a - 1) & 0xFF;
      dest = r;
      fl.set(S, r & 0x80);
      fl.set(Z, r == 0);
      halfCarry(fl, c, a, 1, 7);
      fl.set(V, a == 0x80);
      fl.set(N, true);
      break;
    }
    case 20: {
      a &= 0xFF;
      r = (a + 1) & 0xFF;
      dest = r;
      fl.set(S, r & 0x80);
      fl.set(Z, r == 0);
      halfCarry(fl, c, a, 1, 1);
      fl.set(V, a == 0x7F);
      fl.set(N, false);
      break;
    }
    case 19: dest = ((a & wm) - 1) & wm; break;
    case 22: dest = ((a & wm) + 1) & wm; break;
    default: break;
  }
  if (FlagsByte) fl.commitByte();
  else fl.commit();
  return 0;
}

}  // namespace vexa
#pragma GCC visibility pop
