// ALU, rotate/shift unit, multiplier and decimal adjust.
#include "alu.h"

#include "registers.h"

namespace vexa {

uint8_t aluLongMode = 1;

namespace {
inline void flag(RegisterId f, bool v) { writeRegister(f, v ? 1 : 0); }
inline uint32_t cf() { return readRegister(CF); }

// The place of a flag in F, from the register table.
constexpr uint32_t bitInF(RegisterId f) {
  return 1u << (registerAccess.entry[f].shift - registerAccess.entry[F].shift);
}
static_assert(registerAccess.entry[CF].root == registerAccess.entry[F].root &&
              registerAccess.entry[S].root == registerAccess.entry[F].root);

// The flags an operation computes, gathered and written to F at once.
struct Flags {
  uint32_t bits = 0, touched = 0;
  void set(RegisterId f, bool v) {
    const uint32_t b = bitInF(f);
    touched |= b;
    bits = v ? bits | b : bits & ~b;
  }
  void commit() const {
    if (touched) writeRegister(F, (readRegister(F) & ~touched) | bits);
  }
};

void halfCarry(Flags& fl, uint32_t c, uint32_t a, uint32_t b, int rule) {
  switch (rule) {
    case 1: fl.set(HC, (a & 15) + (b & 15) > 15); break;
    case 2: fl.set(HC, (a & 15) + (b & 15) + c > 15); break;
    case 3: case 5: fl.set(HC, (a & 4095) + (b & 4095) > 4095); break;
    case 4: case 6: fl.set(HC, (a & 4095) + (b & 4095) + c > 4095); break;
    case 7: fl.set(HC, (a & 15) < (b & 15)); break;
    case 9: fl.set(HC, (a & 15) < ((b + c) & 15)); break;
    case 11: case 13: fl.set(HC, (a & 4095) < ((b + c) & 4095)); break;
    default: break;
  }
}

void overflowParity(Flags& fl, uint32_t a, uint32_t b, uint32_t r, int rule) {
  auto addOverflow = [&](int bit) {
    uint32_t m = 1u << bit;
    return ((a & m) == (b & m)) && ((r & m) != (a & m));
  };
  auto subOverflow = [&](int bit) {
    uint32_t m = 1u << bit;
    return ((a & m) != (b & m)) && ((r & m) == (b & m));
  };
  switch (rule) {
    case 1: case 2: fl.set(V, addOverflow(7)); break;
    case 4: fl.set(V, addOverflow(15)); break;
    case 6: fl.set(V, addOverflow(23)); break;
    case 7: case 9: fl.set(V, subOverflow(7)); break;
    case 11: fl.set(V, subOverflow(15)); break;
    case 13: fl.set(V, subOverflow(23)); break;
    case 14: case 15: case 16: case 24: fl.set(V, evenParity(r)); break;
    default: break;
  }
}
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

int aluOperate(uint32_t a, uint32_t b, uint32_t& dest, int code) {
  const bool wide = aluLongMode != 0;
  const int w = wide ? 24 : 16;
  const uint32_t wm = (1u << w) - 1;
  const uint32_t c = cf();
  uint32_t r;
  Flags fl;
  switch (code) {
    case 1: case 2: {
      a &= 0xFF; b &= 0xFF;
      uint32_t sum = a + b + (code == 2 ? c : 0);
      r = sum & 0xFF;
      dest = r;
      fl.set(S, r & 0x80); fl.set(Z, r == 0);
      halfCarry(fl, c, a, b, code); overflowParity(fl, a, b, r, code);
      fl.set(N, false); fl.set(CF, sum > 0xFF);
      break;
    }
    case 5: case 6: {
      a &= wm; b &= wm;
      uint32_t sum = a + b + (code == 6 ? c : 0);
      r = sum & wm;
      dest = r;
      int rule = code == 5 ? (wide ? 5 : 3) : (wide ? 6 : 4);
      if (code == 6) { fl.set(S, r >> (w - 1)); fl.set(Z, r == 0); }
      halfCarry(fl, c, a, b, rule);
      overflowParity(fl, a, b, r, rule);
      fl.set(N, false); fl.set(CF, sum > wm);
      break;
    }
    case 7: case 8: case 9: {
      a &= 0xFF; b &= 0xFF;
      uint32_t borrowIn = code == 9 ? c : 0;
      r = (a - b - borrowIn) & 0xFF;
      dest = r;
      fl.set(S, r & 0x80); fl.set(Z, r == 0);
      int rule = code == 9 ? 9 : 7;
      halfCarry(fl, c, a, b, rule); overflowParity(fl, a, b, r, rule);
      fl.set(N, true); fl.set(CF, a < b + borrowIn);
      break;
    }
    case 13: {
      a &= wm; b &= wm;
      r = (a - b - c) & wm;
      dest = r;
      int rule = wide ? 13 : 11;
      fl.set(S, r >> (w - 1)); fl.set(Z, r == 0);
      halfCarry(fl, c, a, b, rule); overflowParity(fl, a, b, r, rule);
      fl.set(N, true); fl.set(CF, a < b + c);
      break;
    }
    case 14: case 15: case 16: {
      a &= 0xFF; b &= 0xFF;
      r = code == 14 ? (a & b) : code == 15 ? (a | b) : (a ^ b);
      dest = r;
      fl.set(S, r & 0x80); fl.set(Z, r == 0); fl.set(HC, code == 14);
      overflowParity(fl, a, b, r, code);
      fl.set(N, false); fl.set(CF, false);
      break;
    }
    case 17: {
      a &= 0xFF;
      r = (a - 1) & 0xFF;
      dest = r;
      fl.set(S, r & 0x80); fl.set(Z, r == 0);
      halfCarry(fl, c, a, 1, 7);
      fl.set(V, a == 0x80); fl.set(N, true);
      break;
    }
    case 20: {
      a &= 0xFF;
      r = (a + 1) & 0xFF;
      dest = r;
      fl.set(S, r & 0x80); fl.set(Z, r == 0);
      halfCarry(fl, c, a, 1, 1);
      fl.set(V, a == 0x7F); fl.set(N, false);
      break;
    }
    case 19: dest = ((a & wm) - 1) & wm; break;
    case 22: dest = ((a & wm) + 1) & wm; break;
    default: break;
  }
  fl.commit();
  return 0;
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
  Flags fl;
  fl.set(CF, carry);
  fl.set(HC, false);
  fl.set(N, false);
  if (full) {
    fl.set(S, r & 0x80);
    fl.set(Z, r == 0);
    overflowParity(fl, 0, 0, r, 24);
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
