// ALU, rotate/shift unit, multiplier and decimal adjust.
#include "alu.h"

#include "registers.h"

namespace vexa {

uint8_t aluLongMode = 1;

namespace {
inline void flag(RegisterId f, bool v) { writeRegister(f, v ? 1 : 0); }
inline uint32_t cf() { return readRegister(CF); }

}  // namespace

void setHalfCarry(uint32_t a, uint32_t b, int rule) {
  uint32_t c = cf();
  switch (rule) {
    case 1: flag(HC, (a & 15) + (b & 15) > 15); break;
    case 2: flag(HC, (a & 15) + (b & 15) + c > 15); break;
    case 3: case 5: flag(HC, (a & 4095) + (b & 4095) > 4095); break;
    case 4: case 6: flag(HC, (a & 4095) + (b & 4095) + c > 4095); break;
    case 7: flag(HC, (a & 15) < (b & 15)); break;
    case 9: flag(HC, (a & 15) < ((b + c) & 15)); break;
    case 11: case 13: flag(HC, (a & 4095) < ((b + c) & 4095)); break;
    default: break;
  }
}

void setOverflowParity(uint32_t a, uint32_t b, uint32_t r, int rule) {
  auto addOverflow = [&](int bit) {
    uint32_t m = 1u << bit;
    return ((a & m) == (b & m)) && ((r & m) != (a & m));
  };
  auto subOverflow = [&](int bit) {
    uint32_t m = 1u << bit;
    return ((a & m) != (b & m)) && ((r & m) == (b & m));
  };
  switch (rule) {
    case 1: case 2: flag(V, addOverflow(7)); break;
    case 4: flag(V, addOverflow(15)); break;
    case 6: flag(V, addOverflow(23)); break;
    case 7: case 9: flag(V, subOverflow(7)); break;
    case 11: flag(V, subOverflow(15)); break;
    case 13: flag(V, subOverflow(23)); break;
    case 14: case 15: case 16: case 24: flag(V, evenParity(r)); break;
    default: break;
  }
}

void rotateShift(uint32_t value, uint32_t& dest, int code) {
  uint32_t v = value & 0xFF;
  uint32_t c = cf();
  uint32_t r, carry;
  bool full = true;
  switch (code) {
    case 1: case 2: r = ((v << 1) | c) & 0xFF; carry = v >> 7; full = code == 1; break;
    case 3: case 4: r = ((v << 1) | (v >> 7)) & 0xFF; carry = v >> 7; full = code == 3; break;
    case 5: case 6: r = (c << 7) | (v >> 1); carry = v & 1; full = code == 5; break;
    case 7: case 8: r = ((v & 1) << 7) | (v >> 1); carry = v & 1; full = code == 7; break;
    case 9: r = (v << 1) & 0xFF; carry = v >> 7; break;
    case 10: r = (v & 0x80) | (v >> 1); carry = v & 1; break;
    case 11: r = v >> 1; carry = v & 1; break;
    default: return;
  }
  dest = r;
  alu_detail::Flags fl;
  fl.set(CF, carry);
  fl.set(HC, false);
  fl.set(N, false);
  if (full) {
    fl.set(S, r & 0x80);
    fl.set(Z, r == 0);
    alu_detail::overflowParity(fl, 0, 0, r, 24);
  }
  fl.commit();
}

void multiply8(uint32_t a, uint32_t b, uint32_t& dest, int mode) {
  if (mode == 1) dest = (a & 0xFF) * (b & 0xFF);
}

void decimalAdjust() {
  uint32_t a = readRegister(A);
  uint32_t n = readRegister(N), c = readRegister(CF), h = readRegister(HC);
  uint32_t hi = a >> 4, lo = a & 15;
  struct Row { uint8_t n, c, h, hiLo, hiHi, loLo, loHi, add, newC, newH; };
  static const Row rows[] = {
      {0, 0, 0, 0x0, 0x8, 0xA, 0xF, 0x06, 0, 1}, {0, 0, 0, 0x9, 0xF, 0xA, 0xF, 0x66, 1, 1},
      {0, 0, 0, 0xA, 0xF, 0x0, 0x9, 0x60, 1, 0}, {0, 0, 1, 0x0, 0x9, 0x0, 0x3, 0x06, 0, 0},
      {0, 1, 0, 0x0, 0x2, 0x0, 0x9, 0x60, 1, 0}, {0, 1, 0, 0x0, 0x2, 0xA, 0xF, 0x66, 1, 1},
      {0, 1, 0, 0x3, 0x3, 0x0, 0x3, 0x66, 1, 0}, {1, 0, 1, 0x0, 0x8, 0xA, 0xF, 0xFA, 0, 1},
      {1, 1, 0, 0x7, 0xF, 0x0, 0x9, 0xA0, 1, 0}, {1, 1, 1, 0x6, 0x6, 0x6, 0xF, 0x9A, 1, 1},
      {1, 1, 1, 0x7, 0xF, 0xA, 0xF, 0x9A, 1, 1},
  };
  for (const Row& row : rows) {
    if (row.n == n && row.c == c && row.h == h && hi >= row.hiLo && hi <= row.hiHi && lo >= row.loLo &&
        lo <= row.loHi) {
      a = (a + row.add) & 0xFF;
      writeRegister(A, a);
      flag(CF, row.newC);
      flag(HC, row.newH);
      break;
    }
  }
  flag(Z, a == 0);
  flag(S, a & 0x80);
  flag(V, evenParity(a));
}

}  // namespace vexa
