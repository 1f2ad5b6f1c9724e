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
    case 3:
    case 5: flag(HC, (a & 4095) + (b & 4095) > 4095); break;
    case 4:
    case 6: flag(HC, (a & 4095) + (b & 4095) + c > 4095); break;
    case 7: flag(HC, (a & 15) < (b & 15)); break;
    case 9: flag(HC, (a & 15) < ((b + c) & 15)); break;
    case 11:
    case 13: flag(HC, (a & 4095) < ((b + c) & 4095)); break;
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
    case 1:
    case 2: flag(V, addOverflow(7)); break;
    case 4: flag(V, addOverflow(15)); break;
    case 6: flag(V, addOverflow(23)); break;
    case 7:
    case 9: flag(V, subOverflow(7)); break;
    case 11: flag(V, subOverflow(15)); break;
    case 13: flag(V, subOverflow(23)); break;
    case 14:
    case 15:
    case 16:
    case 24: flag(V, evenParity(r)); break;
    default: break;
  }
}

void rotateShift(uint32_t value, uint32_t& dest, int code) {
  uint32_t v = value & 0xFF;
  uint32_t c = cf();
  uint32_t r, carry;
  bool full = true;
  switch (code) {
    case 1:
    case 2:
      r = ((v << 1) | c) & 0xFF;
      carry = v >> 7;
      full = code == 1;
      break;
    case 3:
    case 4:
      r = ((v << 1) | (v >> 7)) & 0xFF;
      carry = v >> 7;
      full = code == 3;
      break;
    case 5:
    case 6:
      r = (c << 7) | (v >> 1);
      carry = v & 1;
      full = code == 5;
      break;
    case 7:
    case 8:
      r = ((v & 1) << 7) | (v >> 1);
      carry = v & 1;
      full = code == 7;
      break;
    case 9:
      r = (v << 1) & 0xFF;
      carry = v >> 7;
      break;
    case 10:
      r = (v & 0x80) | (v >> 1);
      carry = v & 1;
      break;
    case 11:
      r = v >> 1;
      carry = v & 1;
      break;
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

// The decimal adjust after an addition or subtraction of two BCD bytes: a
// correction of 06h when the low digit overflowed (HC) or exceeds 9, of 60h
// when the high digit overflowed (CF) or A exceeds 99h; added after an
// addition, subtracted after a subtraction (N). CF records the 60h, HC the
// low digit's carry or borrow of the correction; N stays.
void decimalAdjust() {
  const uint32_t a = readRegister(A);
  const bool subtract = readRegister(N), half = readRegister(HC);
  bool carry = cf();
  uint32_t correction = 0;
  if (half || (a & 15) > 9) correction |= 0x06;
  if (carry || a > 0x99) {
    correction |= 0x60;
    carry = true;
  }
  const uint32_t low = a & 15;
  const bool newHalf = subtract ? low < (correction & 15) : low + (correction & 15) > 15;
  const uint32_t r = (subtract ? a - correction : a + correction) & 0xFF;
  writeRegister(A, r);
  alu_detail::Flags fl;
  fl.set(CF, carry);
  fl.set(HC, newHalf);
  fl.set(S, r & 0x80);
  fl.set(Z, r == 0);
  fl.set(V, evenParity(r));
  fl.commit();
}

}  // namespace vexa
