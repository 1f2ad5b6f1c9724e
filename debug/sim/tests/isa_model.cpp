// The instruction-level model; see isa_model.h. Each instruction is written
// out from its documented result: flags S Z H V N C in bits 7 6 4 2 1 0 of F
// (bits 5 and 3 are never written), words of 24 bits in ADL mode and of 16
// bits in 16-bit mode (the upper byte then keeps its value), the long-mode
// flag of an instruction taken from its suffix (.SIS .SIL: 0, .LIS .LIL: 1)
// or else from ADL, 16-bit data and stack addresses in page 0.
#include "isa_model.h"

#include <utility>

namespace isa {

namespace {
constexpr uint32_t kS = 0x80, kZ = 0x40, kH = 0x10, kV = 0x04, kN = 0x02, kC = 0x01;

bool evenParity(uint32_t v) { return (__builtin_popcount(v & 0xFF) & 1) == 0; }
uint32_t setFlag(uint32_t f, uint32_t bit, bool on) { return on ? f | bit : f & ~bit; }
uint32_t signExtend(uint8_t d) { return uint32_t(int32_t(int8_t(d))); }
}  // namespace

// In 16-bit mode an instruction's bytes run on within its page, as the
// program counter does: the byte after FFFFh is the page's first.
uint8_t Model::fetch() {
  const uint8_t v = read(at_);
  at_ = adl ? (at_ + 1) & 0xFFFFFF : (at_ & 0xFF0000) | ((at_ + 1) & 0xFFFF);
  return v;
}

uint32_t Model::immediate() {
  uint32_t v = fetch();
  v |= uint32_t(fetch()) << 8;
  if (longImmediate_) v |= uint32_t(fetch()) << 16;
  return v;
}

uint32_t& Model::pair(int code) {
  switch (code & 3) {
    case 0: return bc;
    case 1: return de;
    case 2: return index_ == 1 ? ix : index_ == 2 ? iy : hl;
    default: return long_ ? spl : sps;
  }
}

uint32_t Model::readPair(int code) { return pair(code) & wordMask(); }

void Model::writePair(int code, uint32_t v) {
  uint32_t& reg = pair(code);
  if ((code & 3) == 3 && !long_) reg = v & 0xFFFF;  // SPS is a 16-bit register
  else if (long_) reg = v & 0xFFFFFF;
  else reg = (reg & 0xFF0000) | (v & 0xFFFF);
}

uint32_t Model::memoryAddress() {
  uint32_t base = index_ == 1 ? ix : index_ == 2 ? iy : hl;
  uint32_t d = 0;
  if (index_) {
    if (!haveDisplacement_) {
      displacement_ = int8_t(fetch());
      haveDisplacement_ = true;
    }
    d = uint32_t(int32_t(displacement_));
  }
  return ((base & wordMask()) + d) & 0xFFFFFF;
}

uint32_t Model::readByteRegister(int code) {
  switch (code & 7) {
    case 0: return (bc >> 8) & 0xFF;
    case 1: return bc & 0xFF;
    case 2: return (de >> 8) & 0xFF;
    case 3: return de & 0xFF;
    case 4: return (hl >> 8) & 0xFF;
    case 5: return hl & 0xFF;
    case 6: return read(memoryAddress());
    default: return a;
  }
}

void Model::writeByteRegister(int code, uint32_t v) {
  v &= 0xFF;
  switch (code & 7) {
    case 0: bc = (bc & 0xFF00FF) | v << 8; break;
    case 1: bc = (bc & 0xFFFF00) | v; break;
    case 2: de = (de & 0xFF00FF) | v << 8; break;
    case 3: de = (de & 0xFFFF00) | v; break;
    case 4: hl = (hl & 0xFF00FF) | v << 8; break;
    case 5: hl = (hl & 0xFFFF00) | v; break;
    case 6: write(memoryAddress(), uint8_t(v)); break;
    default: a = v; break;
  }
}

void Model::push(bool onLong, uint8_t v) {
  if (onLong) {
    spl = (spl - 1) & 0xFFFFFF;
    write(spl, v);
  } else {
    sps = (sps - 1) & 0xFFFF;
    write(sps, v);
  }
}

uint8_t Model::pop(bool onLong) {
  uint8_t v;
  if (onLong) {
    v = read(spl);
    spl = (spl + 1) & 0xFFFFFF;
  } else {
    v = read(sps);
    sps = (sps + 1) & 0xFFFF;
  }
  return v;
}

// Pushes the low `bytes` bytes of v, the highest first, so that they lie
// in memory least significant first.
void Model::pushWord(uint32_t v, bool onLong, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) push(onLong, uint8_t(v >> (8 * k)));
}

// PC := v by ADL: all 24 bits in ADL mode, else bits 15-0 only.
void Model::setPcByMode(uint32_t v) { jumpTo(adl ? v & 0xFFFFFF : (pc & 0xFF0000) | (v & 0xFFFF)); }

bool Model::condition(int cc) const {
  switch (cc & 7) {
    case 0: return !(f & kZ);
    case 1: return f & kZ;
    case 2: return !(f & kC);
    case 3: return f & kC;
    case 4: return !(f & kV);
    case 5: return f & kV;
    case 6: return !(f & kS);
    default: return f & kS;
  }
}

uint32_t Model::add8(uint32_t x, uint32_t y, uint32_t carry) {
  const uint32_t sum = x + y + carry, r = sum & 0xFF;
  f = setFlag(f, kS, r & 0x80);
  f = setFlag(f, kZ, r == 0);
  f = setFlag(f, kH, (x & 15) + (y & 15) + carry > 15);
  f = setFlag(f, kV, ((x ^ r) & (y ^ r) & 0x80) != 0);
  f = setFlag(f, kN, false);
  f = setFlag(f, kC, sum > 0xFF);
  return r;
}

// A subtraction's half borrow: the carry is added to y before the low
// nibble is taken (a y of x0F with carry set gives no half borrow).
uint32_t Model::sub8(uint32_t x, uint32_t y, uint32_t carry, bool store) {
  const uint32_t r = (x - y - carry) & 0xFF;
  f = setFlag(f, kS, r & 0x80);
  f = setFlag(f, kZ, r == 0);
  f = setFlag(f, kH, (x & 15) < ((y + carry) & 15));
  f = setFlag(f, kV, ((x ^ y) & (x ^ r) & 0x80) != 0);
  f = setFlag(f, kN, true);
  f = setFlag(f, kC, x < y + carry);
  if (store) a = r;
  return r;
}

void Model::logic8(uint32_t r, bool half) {
  a = r & 0xFF;
  f = setFlag(f, kS, a & 0x80);
  f = setFlag(f, kZ, a == 0);
  f = setFlag(f, kH, half);
  f = setFlag(f, kV, evenParity(a));
  f = setFlag(f, kN, false);
  f = setFlag(f, kC, false);
}

void Model::alu(int op, uint32_t v) {
  v &= 0xFF;
  switch (op & 7) {
    case 0: a = add8(a, v, 0); break;
    case 1: a = add8(a, v, f & kC); break;
    case 2: sub8(a, v, 0, true); break;
    case 3: sub8(a, v, f & kC, true); break;
    case 4: logic8(a & v, true); break;
    case 5: logic8(a ^ v, false); break;
    case 6: logic8(a | v, false); break;
    default: sub8(a, v, 0, false); break;
  }
}

// Rotates and shifts: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 7 SRL. The
// accumulator forms change only H, N and C; the others S, Z and P/V too.
uint32_t Model::rotate(int op, uint32_t v, bool full) {
  uint32_t r = 0, c = 0;
  const uint32_t in = f & kC;
  switch (op & 7) {
    case 0:
      r = ((v << 1) | (v >> 7)) & 0xFF;
      c = v >> 7;
      break;
    case 1:
      r = ((v >> 1) | (v << 7)) & 0xFF;
      c = v & 1;
      break;
    case 2:
      r = ((v << 1) | in) & 0xFF;
      c = v >> 7;
      break;
    case 3:
      r = (v >> 1) | (in << 7);
      c = v & 1;
      break;
    case 4:
      r = (v << 1) & 0xFF;
      c = v >> 7;
      break;
    case 5:
      r = (v & 0x80) | (v >> 1);
      c = v & 1;
      break;
    default:
      r = v >> 1;
      c = v & 1;
      break;
  }
  f = setFlag(f, kC, c);
  f = setFlag(f, kH, false);
  f = setFlag(f, kN, false);
  if (full) {
    f = setFlag(f, kS, r & 0x80);
    f = setFlag(f, kZ, r == 0);
    f = setFlag(f, kV, evenParity(r));
  }
  return r;
}

// The decimal adjust of the instruction set: 06h when H is set or the low
// digit exceeds 9, 60h when C is set or A exceeds 99h; added after an
// addition, subtracted after a subtraction.
void Model::daa() {
  uint32_t correction = 0;
  bool carry = f & kC;
  if ((f & kH) || (a & 15) > 9) correction |= 0x06;
  if (carry || a > 0x99) {
    correction |= 0x60;
    carry = true;
  }
  const bool subtract = f & kN;
  const uint32_t low = a & 15;
  const bool half = subtract ? low < (correction & 15) : low + (correction & 15) > 15;
  a = (subtract ? a - correction : a + correction) & 0xFF;
  f = setFlag(f, kC, carry);
  f = setFlag(f, kH, half);
  f = setFlag(f, kS, a & 0x80);
  f = setFlag(f, kZ, a == 0);
  f = setFlag(f, kV, evenParity(a));
}

// An illegal instruction: its own address is pushed as an interrupt
// return address and execution goes on at 0.
void Model::trap() {
  const uint32_t ret = start_;
  if (madl) {
    why = "trap with MADL set";
    return;
  }
  if (adl) {
    pushWord(ret, true, 3);
    jumpTo(0);
  } else {
    pushWord(ret, false, 2);
    jumpTo(pc & 0xFF0000);
  }
}

bool Model::cbPage(uint8_t op, bool indexed, uint32_t address) {
  const int code = op & 7;
  if (indexed && code != 6) return false;
  auto value = [&] { return indexed ? read(address) : readByteRegister(code); };
  auto store = [&](uint32_t v) {
    if (indexed) write(address, uint8_t(v));
    else writeByteRegister(code, v);
  };
  const int kind = op >> 6, bit = (op >> 3) & 7;
  switch (kind) {
    case 0:
      if (bit == 6) return false;  // no shift at 30h-37h
      store(rotate(bit, value(), true));
      return true;
    case 1:
      f = setFlag(f, kZ, !((value() >> bit) & 1));
      f = setFlag(f, kH, true);
      f = setFlag(f, kN, false);
      return true;
    case 2: store(value() & ~(1u << bit)); return true;
    default: store(value() | (1u << bit)); return true;
  }
}

bool Model::edPage(uint8_t op) {
  const bool ix = (op & 1) == 0;  // of LEA rr,IX+d (02h) and LEA rr,IY+d (03h)
  switch (op) {
    case 0x45:
    case 0x4D: {
      // RETN and RETI return as RET does (with .LIL or .LIS as the mixed
      // return); RETN also copies IEF2 into IEF1.
      if (suffixed_ && !long_) return false;  // .SIS and .SIL are not forms
      if (suffixed_) {
        mixedReturn();
      } else {
        const uint32_t low = pop(long_), high = pop(long_);
        uint32_t v = high << 8 | low;
        if (long_) v |= uint32_t(pop(long_)) << 16;
        setPcByMode(v);
      }
      if (op == 0x45) ief1 = ief2;
      return true;
    }
    case 0x02:
    case 0x12:
    case 0x22:
    case 0x03:
    case 0x13:
    case 0x23: {
      const uint32_t source = ix ? this->ix : iy;
      const uint32_t v = ((source & wordMask()) + signExtend(fetch())) & 0xFFFFFF;
      const int saved = index_;
      index_ = 0;
      writePair((op >> 4) & 3, v);
      index_ = saved;
      return true;
    }
    case 0x32:
    case 0x33:
    case 0x54:
    case 0x55: {
      uint32_t& target = (op == 0x32 || op == 0x54) ? this->ix : iy;
      const uint32_t source = (op == 0x32 || op == 0x55) ? this->ix : iy;
      const uint32_t v = (source & wordMask()) + signExtend(fetch());
      target = long_ ? v & 0xFFFFFF : (target & 0xFF0000) | (v & 0xFFFF);
      return true;
    }
    case 0x65:
    case 0x66: {
      const uint32_t source = op == 0x65 ? this->ix : iy;
      const uint32_t v = ((source & wordMask()) + signExtend(fetch())) & wordMask();
      pushWord(v, long_, long_ ? 3 : 2);
      return true;
    }
    case 0x44: sub8(0, a, 0, true); return true;  // NEG
    case 0x42:
    case 0x52:
    case 0x4A:
    case 0x5A: {  // SBC HL,rr ; ADC HL,rr
      const uint32_t mask = wordMask(), top = long_ ? 0x800000 : 0x8000;
      const uint32_t x = hl & mask, y = readPair((op >> 4) & 3), c = f & kC;
      uint32_t r;
      if (op & 8) {
        const uint32_t sum = x + y + c;
        r = sum & mask;
        f = setFlag(f, kH, (x & 0xFFF) + (y & 0xFFF) + c > 0xFFF);
        f = setFlag(f, kV, ((x ^ r) & (y ^ r) & top) != 0);
        f = setFlag(f, kN, false);
        f = setFlag(f, kC, sum > mask);
      } else {
        r = (x - y - c) & mask;
        f = setFlag(f, kH, (x & 0xFFF) < ((y + c) & 0xFFF));
        f = setFlag(f, kV, ((x ^ y) & (x ^ r) & top) != 0);
        f = setFlag(f, kN, true);
        f = setFlag(f, kC, x < y + c);
      }
      f = setFlag(f, kS, r & top);
      f = setFlag(f, kZ, r == 0);
      hl = long_ ? r : (hl & 0xFF0000) | r;
      return true;
    }
    case 0x4C:
    case 0x5C:
    case 0x6C: {  // MLT BC ; MLT DE ; MLT HL
      const int code = (op >> 4) & 3;
      const uint32_t v = readPair(code);
      writePair(code, ((v >> 8) & 0xFF) * (v & 0xFF));
      return true;
    }
    case 0x67:
    case 0x6F: {  // RRD ; RLD
      const uint32_t address = hl & wordMask(), m = read(address);
      uint32_t nm;
      if (op == 0x6F) {
        nm = ((m << 4) & 0xF0) | (a & 0x0F);
        a = (a & 0xF0) | (m >> 4);
      } else {
        nm = ((a & 0x0F) << 4) | (m >> 4);
        a = (a & 0xF0) | (m & 0x0F);
      }
      write(address, uint8_t(nm));
      f = setFlag(f, kS, a & 0x80);
      f = setFlag(f, kZ, a == 0);
      f = setFlag(f, kH, false);
      f = setFlag(f, kV, evenParity(a));
      f = setFlag(f, kN, false);
      return true;
    }
    case 0xA0:
    case 0xA8:
    case 0xB0:
    case 0xB8: {  // LDI LDD LDIR LDDR
      const uint32_t mask = wordMask();
      const uint32_t step = (op & 8) ? mask : 1;  // -1 or +1 within the word
      write(de & mask, read(hl & mask));
      hl = long_ ? (hl + step) & mask : (hl & 0xFF0000) | ((hl + step) & 0xFFFF);
      de = long_ ? (de + step) & mask : (de & 0xFF0000) | ((de + step) & 0xFFFF);
      bc = long_ ? (bc - 1) & mask : (bc & 0xFF0000) | ((bc - 1) & 0xFFFF);
      const bool more = (bc & mask) != 0;
      f = setFlag(f, kV, more);
      f = setFlag(f, kH, false);
      f = setFlag(f, kN, false);
      if ((op & 0x10) && more) jumpTo(start_);  // the repeat runs again
      return true;
    }
    case 0xA1:
    case 0xA9:
    case 0xB1:
    case 0xB9: {  // CPI CPD CPIR CPDR
      const uint32_t mask = wordMask();
      const uint32_t step = (op & 8) ? mask : 1;
      const uint32_t v = read(hl & mask);
      hl = long_ ? (hl + step) & mask : (hl & 0xFF0000) | ((hl + step) & 0xFFFF);
      bc = long_ ? (bc - 1) & mask : (bc & 0xFF0000) | ((bc - 1) & 0xFFFF);
      const uint32_t carry = f & kC;
      sub8(a, v, 0, false);
      f = setFlag(f, kC, carry);
      const bool more = (bc & mask) != 0;
      f = setFlag(f, kV, more);
      if ((op & 0x10) && more && !(f & kZ)) jumpTo(start_);
      return true;
    }
    default: return false;
  }
}

// The return of a mixed-mode call (RET, RETI and RETN with .LIL or .LIS):
// the marker from SPL, the low and high bytes of the address from the stack
// the call put them on (SPL for .LIL, SPS for .LIS), and then by the marker
// either ADL mode with the upper byte from SPL or 16-bit mode in the page
// MBASE names.
void Model::mixedReturn() {
  const uint8_t marker = pop(true);
  const uint32_t low = pop(longImmediate_);
  const uint32_t high = pop(longImmediate_);
  adl = marker == 3;
  const uint32_t upper = adl ? pop(true) : mbase;
  jumpTo(upper << 16 | high << 8 | low);
}

// The mixed-mode forms of a suffixed instruction: CALL, RST, RET and JP with
// their mode marker.
bool Model::suffixedOp(uint8_t op) {
  // Pushes the return address and the mode marker (3 from ADL mode, 2 from
  // 16-bit mode, always on SPL) and enters the target's mode.
  auto callTo = [&](bool toAdl, bool wordOnSpl, uint32_t target) {
    const uint32_t back = at_;
    uint8_t marker = 2;
    if (adl) {
      push(true, uint8_t(back >> 16));
      marker = 3;
    }
    push(wordOnSpl, uint8_t(back >> 8));
    push(wordOnSpl, uint8_t(back));
    push(true, marker);
    adl = toAdl;
    jumpTo(toAdl ? target & 0xFFFFFF : (mbase << 16) | (target & 0xFFFF));
  };
  switch (op) {
    case 0xCD:
    case 0xC4:
    case 0xCC:
    case 0xD4:
    case 0xDC:
    case 0xE4:
    case 0xEC:
    case 0xF4:
    case 0xFC: {
      // .LIL and .SIL call into ADL mode with the word on SPL; .LIS and .SIS
      // into 16-bit mode with the word on SPS.
      const uint32_t target = immediate();
      if (op == 0xCD || condition(op >> 3)) callTo(longImmediate_, longImmediate_, target);
      return true;
    }
    case 0xC7:
    case 0xCF:
    case 0xD7:
    case 0xDF:
    case 0xE7:
    case 0xEF:
    case 0xF7:
    case 0xFF:
      // .LIL and .LIS restart in ADL mode at 0-38h, .SIL and .SIS in 16-bit
      // mode at 0-38h of the page MBASE names, as every transfer into that
      // mode goes there.
      callTo(long_, long_, 0);
      jumpTo(long_ ? op & 0x38 : (mbase << 16) | (op & 0x38));
      return true;
    case 0xC9:
    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xD8:
    case 0xE0:
    case 0xE8:
    case 0xF0:
    case 0xF8: {
      if (!long_) return false;  // RET.SIS and RET.SIL are not forms
      if (op != 0xC9 && !condition(op >> 3)) return true;
      mixedReturn();
      return true;
    }
    case 0xC3:
    case 0xC2:
    case 0xCA:
    case 0xD2:
    case 0xDA:
    case 0xE2:
    case 0xEA:
    case 0xF2:
    case 0xFA: {
      // The suffix's first letter is the mode of the jump: JP.LIL enters
      // ADL mode, JP.SIS and JP.SIL (whose address has three bytes, the low
      // two counting) 16-bit mode in the page MBASE names; a false
      // condition leaves the mode as it was. JP.LIS with an address and
      // JP.SIL with a condition are not forms.
      const uint32_t target = immediate();
      if (long_ && !longImmediate_) return false;
      if (op != 0xC3 && longImmediate_ != long_) return false;
      if (op != 0xC3 && !condition(op >> 3)) return true;
      adl = long_;
      jumpTo(long_ ? target & 0xFFFFFF : (mbase << 16) | (target & 0xFFFF));
      return true;
    }
    case 0xE9: {
      // JP (HL), (IX), (IY) with a suffix: .LIL and .LIS to the whole
      // register in ADL mode, .SIS and .SIL to its low 16 bits in 16-bit
      // mode in the page MBASE names.
      const uint32_t v = pair(2);
      adl = long_;
      jumpTo(long_ ? v & 0xFFFFFF : (mbase << 16) | (v & 0xFFFF));
      return true;
    }
    default: return false;
  }
}

bool Model::mainPage(uint8_t op) {
  // 8-bit loads and the accumulator operations.
  if (op >= 0x40 && op < 0x80) {
    if (op == 0x76) return false;  // HALT
    const int dst = (op >> 3) & 7, src = op & 7;
    if (index_ && dst != 6 && src != 6) return false;  // index register halves
    // With an index prefix only the memory operand is indexed.
    if (dst == 6) {
      const uint32_t address = memoryAddress();
      const int saved = index_;
      index_ = 0;
      const uint32_t v = readByteRegister(src);
      index_ = saved;
      write(address, uint8_t(v));
    } else {
      const uint32_t v = readByteRegister(src);
      const int saved = index_;
      index_ = 0;
      writeByteRegister(dst, v);
      index_ = saved;
    }
    return true;
  }
  if (op >= 0x80 && op < 0xC0) {
    if (index_ && (op & 7) != 6) return false;
    alu((op >> 3) & 7, readByteRegister(op & 7));
    return true;
  }
  switch (op) {
    case 0x00: return true;
    case 0x01:
    case 0x11:
    case 0x21:
    case 0x31: {
      const int code = (op >> 4) & 3;
      const uint32_t v = immediate();
      if (!longImmediate_ && code != 3) {
        uint32_t& reg = pair(code);
        reg = (reg & 0xFF0000) | (v & 0xFFFF);
      } else {
        writePair(code, v);
      }
      return true;
    }
    case 0x02: write(bc & wordMask(), uint8_t(a)); return true;
    case 0x12: write(de & wordMask(), uint8_t(a)); return true;
    case 0x0A: a = read(bc & wordMask()); return true;
    case 0x1A: a = read(de & wordMask()); return true;
    case 0x03:
    case 0x13:
    case 0x23:
    case 0x33: {
      const int code = (op >> 4) & 3;
      writePair(code, readPair(code) + 1);
      return true;
    }
    case 0x0B:
    case 0x1B:
    case 0x2B:
    case 0x3B: {
      const int code = (op >> 4) & 3;
      writePair(code, readPair(code) - 1);
      return true;
    }
    case 0x04:
    case 0x0C:
    case 0x14:
    case 0x1C:
    case 0x24:
    case 0x2C:
    case 0x34:
    case 0x3C: {
      const int code = (op >> 3) & 7;
      if (index_ && code != 6) return false;
      const uint32_t address = code == 6 ? memoryAddress() : 0;
      const uint32_t x = code == 6 ? read(address) : readByteRegister(code);
      const uint32_t r = (x + 1) & 0xFF;
      f = setFlag(f, kS, r & 0x80);
      f = setFlag(f, kZ, r == 0);
      f = setFlag(f, kH, (x & 15) == 15);
      f = setFlag(f, kV, x == 0x7F);
      f = setFlag(f, kN, false);
      if (code == 6) write(address, uint8_t(r));
      else writeByteRegister(code, r);
      return true;
    }
    case 0x05:
    case 0x0D:
    case 0x15:
    case 0x1D:
    case 0x25:
    case 0x2D:
    case 0x35:
    case 0x3D: {
      const int code = (op >> 3) & 7;
      if (index_ && code != 6) return false;
      const uint32_t address = code == 6 ? memoryAddress() : 0;
      const uint32_t x = code == 6 ? read(address) : readByteRegister(code);
      const uint32_t r = (x - 1) & 0xFF;
      f = setFlag(f, kS, r & 0x80);
      f = setFlag(f, kZ, r == 0);
      f = setFlag(f, kH, (x & 15) == 0);
      f = setFlag(f, kV, x == 0x80);
      f = setFlag(f, kN, true);
      if (code == 6) write(address, uint8_t(r));
      else writeByteRegister(code, r);
      return true;
    }
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E: {
      const int code = (op >> 3) & 7;
      if (index_ && code != 6) return false;
      if (code == 6) {
        const uint32_t address = memoryAddress();
        write(address, fetch());
      } else {
        writeByteRegister(code, fetch());
      }
      return true;
    }
    case 0x07: a = rotate(0, a, false); return true;
    case 0x0F: a = rotate(1, a, false); return true;
    case 0x17: a = rotate(2, a, false); return true;
    case 0x1F: a = rotate(3, a, false); return true;
    case 0x08:
      std::swap(a, a2);
      std::swap(f, f2);
      return true;
    case 0x09:
    case 0x19:
    case 0x29:
    case 0x39: {
      const uint32_t mask = wordMask();
      const uint32_t x = readPair(2), y = readPair((op >> 4) & 3);
      const uint32_t sum = x + y;
      f = setFlag(f, kH, (x & 0xFFF) + (y & 0xFFF) > 0xFFF);
      f = setFlag(f, kN, false);
      f = setFlag(f, kC, sum > mask);
      writePair(2, sum);
      return true;
    }
    case 0x10: {
      const uint32_t e = signExtend(fetch());
      const uint32_t b = (((bc >> 8) & 0xFF) - 1) & 0xFF;
      bc = (bc & 0xFF00FF) | b << 8;
      if (b != 0) setPcByMode(at_ + e);
      return true;
    }
    case 0x18: {
      const uint32_t e = signExtend(fetch());
      setPcByMode(at_ + e);
      return true;
    }
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38: {
      const uint32_t e = signExtend(fetch());
      if (condition((op >> 3) & 3)) setPcByMode(at_ + e);
      return true;
    }
    case 0x22:
    case 0x2A: {  // LD (nn),HL ; LD HL,(nn)
      uint32_t address = immediate();
      address = suffixed_ ? address & 0xFFFFFF : address & (adl ? 0xFFFFFF : 0xFFFF);
      uint32_t& reg = pair(2);
      const int bytes = long_ ? 3 : 2;
      for (int k = 0; k < bytes; ++k) {
        const uint32_t at = (address + uint32_t(k)) & 0xFFFFFF;
        if (op == 0x22) write(at, uint8_t(reg >> (8 * k)));
        else reg = (reg & ~(0xFFu << (8 * k))) | uint32_t(read(at)) << (8 * k);
      }
      return true;
    }
    case 0x32:
    case 0x3A: {  // LD (nn),A ; LD A,(nn)
      uint32_t address = immediate();
      address = suffixed_ ? address & 0xFFFFFF : address & (adl ? 0xFFFFFF : 0xFFFF);
      if (op == 0x32) write(address, uint8_t(a));
      else a = read(address);
      return true;
    }
    case 0x27: daa(); return true;
    case 0x2F:
      a = ~a & 0xFF;
      f |= kH | kN;
      return true;
    case 0x37: f = (f | kC) & ~(kH | kN); return true;
    case 0x3F: {
      const bool c = f & kC;
      f = setFlag(f, kH, c);
      f = setFlag(f, kN, false);
      f = setFlag(f, kC, !c);
      return true;
    }
    case 0xC1:
    case 0xD1:
    case 0xE1:
    case 0xF1: {
      const int code = (op >> 4) & 3;
      const uint32_t low = pop(long_), high = pop(long_);
      const uint32_t upper = long_ ? pop(long_) : 0;
      if (code == 3) {
        f = low;
        a = high;
      } else {
        uint32_t& reg = pair(code);
        reg = long_ ? (upper << 16 | high << 8 | low) : (reg & 0xFF0000) | high << 8 | low;
      }
      return true;
    }
    case 0xC5:
    case 0xD5:
    case 0xE5:
    case 0xF5: {
      const int code = (op >> 4) & 3;
      const uint32_t v = code == 3 ? (a << 8 | f) : pair(code);
      pushWord(v, long_, long_ ? 3 : 2);
      return true;
    }
    case 0xC3: setPcByMode(immediate()); return true;
    case 0xC2:
    case 0xCA:
    case 0xD2:
    case 0xDA:
    case 0xE2:
    case 0xEA:
    case 0xF2:
    case 0xFA: {
      const uint32_t target = immediate();
      if (condition(op >> 3)) setPcByMode(target);
      return true;
    }
    case 0xCD:
    case 0xC4:
    case 0xCC:
    case 0xD4:
    case 0xDC:
    case 0xE4:
    case 0xEC:
    case 0xF4:
    case 0xFC: {
      const uint32_t target = immediate();
      if (op != 0xCD && !condition(op >> 3)) return true;
      pushWord(at_, adl, adl ? 3 : 2);
      setPcByMode(target);
      return true;
    }
    case 0xC9:
    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xD8:
    case 0xE0:
    case 0xE8:
    case 0xF0:
    case 0xF8: {
      if (op != 0xC9 && !condition(op >> 3)) return true;
      const uint32_t low = pop(long_), high = pop(long_);
      uint32_t v = high << 8 | low;
      if (long_) v |= uint32_t(pop(long_)) << 16;
      setPcByMode(v);
      return true;
    }
    case 0xC7:
    case 0xCF:
    case 0xD7:
    case 0xDF:
    case 0xE7:
    case 0xEF:
    case 0xF7:
    case 0xFF:
      pushWord(at_, adl, adl ? 3 : 2);
      setPcByMode(op & 0x38);
      return true;
    case 0xC6:
    case 0xCE:
    case 0xD6:
    case 0xDE:
    case 0xE6:
    case 0xEE:
    case 0xF6:
    case 0xFE: alu((op >> 3) & 7, fetch()); return true;
    case 0xD9:
      // The alternates take the old words as full 24-bit values.
      for (auto p : {std::make_pair(&bc, &bc2), std::make_pair(&de, &de2), std::make_pair(&hl, &hl2)}) {
        const uint32_t old = *p.first & wordMask();
        *p.first = long_ ? *p.second & 0xFFFFFF : (*p.first & 0xFF0000) | (*p.second & 0xFFFF);
        *p.second = old;
      }
      return true;
    case 0xE3: {  // EX (SP),HL
      uint32_t& reg = pair(2);
      const uint32_t sp = long_ ? spl : sps;
      const int bytes = long_ ? 3 : 2;
      for (int k = 0; k < bytes; ++k) {
        const uint32_t at = (sp + uint32_t(k)) & 0xFFFFFF;
        const uint8_t m = read(at);
        write(at, uint8_t(reg >> (8 * k)));
        reg = (reg & ~(0xFFu << (8 * k))) | uint32_t(m) << (8 * k);
      }
      return true;
    }
    case 0xE9: {
      const uint32_t v = pair(2);
      jumpTo(adl ? v & wordMask() : (pc & 0xFF0000) | (v & 0xFFFF));
      return true;
    }
    case 0xEB: {
      if (index_) return false;
      const uint32_t d = de & wordMask(), h = hl & wordMask();
      hl = long_ ? d : (hl & 0xFF0000) | d;
      de = long_ ? h : (de & 0xFF0000) | h;
      return true;
    }
    case 0xF9: {
      const uint32_t v = pair(2) & wordMask();
      if (long_) spl = v;
      else sps = v & 0xFFFF;
      return true;
    }
    default: return false;
  }
}

bool Model::step() {
  why.clear();
  start_ = pc & 0xFFFFFF;
  at_ = start_;
  index_ = 0;
  haveDisplacement_ = false;
  suffixed_ = false;
  jumped_ = false;
  long_ = adl;
  longImmediate_ = adl;
  uint8_t op = fetch();
  if (op == 0x40 || op == 0x49 || op == 0x52 || op == 0x5B) {
    suffixed_ = true;
    long_ = op == 0x49 || op == 0x5B;
    longImmediate_ = op == 0x52 || op == 0x5B;
    op = fetch();
  }
  // Only the mixed-mode control transfers behave differently when suffixed;
  // the other suffixed forms are the plain ones with L and the immediate
  // width fixed.
  bool ok;
  if (op == 0xDD || op == 0xFD) {
    index_ = op == 0xDD ? 1 : 2;
    op = fetch();
    if (op == 0xCB) {
      const uint8_t d = fetch();
      const uint8_t sub = fetch();
      const uint32_t address = ((index_ == 1 ? ix : iy) & wordMask()) + signExtend(d);
      ok = cbPage(sub, true, address & 0xFFFFFF);
    } else if (op == 0x00 && !suffixed_) {
      trap();  // no indexed form: the illegal-instruction trap
      ok = why.empty();
    } else {
      ok = suffixed_ && op == 0xE9 ? suffixedOp(op) : !(suffixed_ && op == 0xC3) && mainPage(op);
    }
  } else if (op == 0xED) {
    op = fetch();
    if (op == 0x77 && !suffixed_) {
      trap();
      ok = why.empty();
    } else {
      ok = edPage(op);
    }
  } else if (op == 0xCB) {
    ok = !suffixed_ && cbPage(fetch(), false, 0);
  } else if (suffixed_ && (op == 0xC3 || op == 0xE9 || (op & 0xC0) == 0xC0) &&
             (op == 0xC3 || op == 0xCD || op == 0xC9 || op == 0xE9 || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC7 ||
              (op & 0xC7) == 0xC0 || (op & 0xC7) == 0xC2)) {
    ok = suffixedOp(op);
  } else {
    ok = mainPage(op);
  }
  if (!ok) {
    if (why.empty()) why = "unsupported instruction";
    return false;
  }
  // Without a control transfer execution goes on after the instruction.
  if (!jumped_) pc = adl ? at_ : (start_ & 0xFF0000) | (at_ & 0xFFFF);
  return true;
}

}  // namespace isa
