// Add and subtract, d := a + b or d := a - b in two's complement of the
// operation's width. Small constants become chains of INC or DEC (in place
// when the destination is the source), an 8-bit displacement becomes LEA
// through IY, and a stack-pointer adjustment a chain of POP or PUSH BC;
// everything else goes through the accumulator (8 bits), HL (16 and 24
// bits) or a run-time routine (32 bits; less a constant is plus its
// negation). The bounds of those forms are the
// table below.
#include <utility>

#include "routines.h"

namespace velmora::cg::expand {

namespace {

// The constants each short form takes.
struct Bounds {
  int32_t chain;       // INC/DEC chains for constants of magnitude 1 .. chain
  int32_t add24Down;   // the 24-bit add also counts down for -add24Down .. -1
  int32_t stack;       // SP +/- v by POP/PUSH chains for 0 <= v < stack
  int32_t addByteLow;  // the 32-bit add takes __ladd_b for addByteLow .. addByteHigh
  int32_t addByteHigh;
};
constexpr Bounds kBounds{2, 4, 24, 1, 255};

bool imm_value(const Op& o, int32_t v) { return o.mode == am::IMMSCALAR && o.value == v; }
bool small_imm(const Op& o, int32_t low, int32_t high) {
  return o.mode == am::IMMSCALAR && o.value >= low && o.value <= high;
}
bool same_as_sp(CgContext& cx, const Op& o) { return same_operand(o, fixed(cx, reg::SP)) != 0; }

void repeat(CgContext& cx, int instruction, const Op& o, int64_t times) {
  for (int64_t i = 0; i < times; ++i) emit(cx, instruction, {&o});
}

using Move = void (*)(CgContext&, Op, Op);

// Memory the byte forms of INC and DEC reach where it lies: a byte at a
// symbol (through HL), at a register or at a register plus a displacement;
// two bytes at a symbol or at IX or IY plus displacements within the signed
// byte. Not an I/O object, which takes its own instructions.
bool changeable_in_place(CgContext& cx, const Op& o, int bytes) {
  if (ISINTIO(cx, o) || ISEXTIO(cx, o)) return false;
  if (o.mode == am::ABSADDR) return true;
  if (bytes == 1) return o.mode == am::INDEXED || o.mode == am::REGIND;
  return o.mode == am::INDEXED && is_index_base(o.reg) && fits8(o.value) && fits8(int64_t(o.value) + 1);
}

// INC or DEC, times, in place when the destination is the source's
// reference (and, for 8 bits, a register or memory the instructions
// reach), else through a new temporary. A volatile byte changed in place
// is read and written once, as through a register: more than one step
// goes through the temporary.
void chain(CgContext& cx, Move move, int selector, int instruction, const Op& d, const Op& a, int64_t times,
           bool memoryInPlace) {
  Op r{};
  REFER(cx, r, a);
  const bool once = times == 1 || !(is_volatile_operand(d) || is_volatile_operand(a));
  const bool reachable = !memoryInPlace         ? true
                         : d.mode == am::REGDIR ? true
                                                : is_memory(d) && once && changeable_in_place(cx, d, 1);
  if (same_operand(d, r) && reachable) {
    if (d.mode == am::ABSADDR) {
      Op hl = fixed(cx, reg::HL), address = with_mode(d, am::SYMADDR), at = fixed(cx, reg::HL, am::REGIND);
      emit(cx, ins::LD, {&hl, &address});
      repeat(cx, instruction, at, times);
      return;
    }
    repeat(cx, instruction, d, times);
    return;
  }
  Op t = temp(cx, selector);
  move(cx, t, r);
  repeat(cx, instruction, t, times);
  move(cx, d, t);
}

// 8 bits: A := a, the operation with b, d := A; a symbol-address b is
// loaded into BC first (its byte lands in C).
void through_a(CgContext& cx, int instruction, const Op& d, const Op& a, const Op& b) {
  Op areg = fixed(cx, reg::A);
  if (b.mode == am::ABSADDR) {
    Op bc = fixed(cx, reg::BC), c = fixed(cx, reg::C), rb{}, ra{};
    REFER(cx, rb, b);
    emit(cx, ins::LD, {&bc, &rb});
    REFER(cx, ra, a);
    move8(cx, areg, ra);
    emit(cx, instruction, {&areg, &c});
  } else {
    Op ra{}, rb{};
    REFER(cx, ra, a);
    move8(cx, areg, ra);
    REFER(cx, rb, b);
    emit(cx, instruction, {&areg, &rb});
  }
  move8(cx, d, areg);
}

// d := d + 1 or d := d - 1 of a 16-bit variable in memory, changed where
// it lies a byte at a time: the high byte takes the carry only when the low
// byte wrapped to 0 on the way up, or the borrow only when it was 0 before
// the way down. The decrement tests the old low byte in A, which pays only
// at a symbol (a frame variable is as short through a register). A volatile
// variable keeps the whole load and store: the byte forms would read and
// write its two bytes in another order and number.
bool step_in_place16(CgContext& cx, const Op& d, const Op& a, bool up) {
  if (!same_operand(d, a) || is_volatile_operand(d) || is_volatile_operand(a) || !changeable_in_place(cx, d, 2))
    return false;
  if (!up && d.mode != am::ABSADDR) return false;
  Op low = d, high{};
  Op hl = fixed(cx, reg::HL);
  if (d.mode == am::ABSADDR) {
    Op address = with_mode(d, am::SYMADDR);
    emit(cx, ins::LD, {&hl, &address});
    low = fixed(cx, reg::HL, am::REGIND);
    high = low;
  } else {
    REFERNEXT(cx, high, d);
  }
  // Each step changes one byte.
  low.type = high.type = cx.int8_type;
  const int instruction = up ? ins::INC : ins::DEC;
  Op done = new_label(cx), nz = condition(NZ);
  if (!up) {
    Op areg = fixed(cx, reg::A);
    emit(cx, ins::LD, {&areg, &low});
    emit(cx, instruction, {&low});
    emit(cx, ins::OR, {&areg, &areg});
  } else {
    emit(cx, instruction, {&low});
  }
  emit(cx, ins::JR, {&nz, &done});
  if (d.mode == am::ABSADDR) emit(cx, ins::INC, {&hl});
  emit(cx, instruction, {&high});
  define_label(cx, done);
  return true;
}

void add_or_sub8(CgContext& cx, bool add, Op d, Op a, Op b) {
  IOCHECK8(cx, a);
  IOCHECK8(cx, b);
  if (add && a.mode == am::IMMSCALAR) std::swap(a, b);
  const int up = add ? ins::INC : ins::DEC, down = add ? ins::DEC : ins::INC;
  if (small_imm(b, 1, kBounds.chain)) chain(cx, move8, PC_TEMP8, up, d, a, b.value, true);
  else if (small_imm(b, -kBounds.chain, -1)) chain(cx, move8, PC_TEMP8, down, d, a, -int64_t(b.value), true);
  else through_a(cx, add ? ins::ADD : ins::SUB, d, a, b);
}

// d := IY after LEA IY,IY+v from r, through a new temporary of the class.
void lea_iy(CgContext& cx, Move move, int selector, const Op& d, const Op& r, int32_t v, bool directToSp) {
  Op iy = fixed(cx, reg::IY);
  move(cx, iy, r);
  Op source = fixed(cx, reg::IY, am::REG_PLUS, v);
  emit(cx, ins::LEA, {&iy, &source});
  if (directToSp) {
    move(cx, d, iy);
    return;
  }
  Op t = temp(cx, selector);
  emit(cx, ins::LD, {&t, &iy});
  move(cx, d, t);
}

}  // namespace

void scalarADD8(CgContext& cx, Op d, Op a, Op b) { add_or_sub8(cx, true, d, a, b); }
void scalarSUB8(CgContext& cx, Op d, Op a, Op b) { add_or_sub8(cx, false, d, a, b); }

void scalarADD16(CgContext& cx, Op d, Op a, Op b) {
  IOCHECK16(cx, a);
  IOCHECK16(cx, b);
  if (a.mode == am::IMMSCALAR) std::swap(a, b);
  const int32_t v = b.value;
  if ((imm_value(b, 1) || imm_value(b, -1)) && step_in_place16(cx, d, a, v == 1)) return;
  if (a.mode == am::REGDIR && small_imm(b, 1, kBounds.chain)) {
    chain(cx, move16, PC_TEMP16, ins::INC, d, a, v, false);
  } else if (a.mode == am::REGDIR && small_imm(b, -kBounds.chain, -1)) {
    chain(cx, move16, PC_TEMP16, ins::DEC, d, a, -int64_t(v), false);
  } else if (b.mode == am::IMMSCALAR) {
    Op r{};
    REFER(cx, r, a);
    if (small_imm(b, -kBounds.chain, -1) || small_imm(b, 1, kBounds.chain)) {
      Op t = temp(cx, PC_TEMP16);
      move16(cx, t, r);
      repeat(cx, v > 0 ? ins::INC : ins::DEC, t, v > 0 ? v : -int64_t(v));
      move16(cx, d, t);
    } else if (fits8(v)) {
      lea_iy(cx, move16, PC_TEMP16, d, r, v, false);
    } else {
      Op hl = fixed(cx, reg::HL), de = fixed(cx, reg::DE), t = temp(cx, PC_TEMP16);
      move16(cx, hl, r);
      move16(cx, de, b);
      emit(cx, xins::ADD_SIS(), {&hl, &de});
      emit(cx, ins::LD, {&t, &hl});
      move16(cx, d, t);
    }
  } else {
    Op t1 = temp(cx, PC_TEMP16_NO_IY), hl = fixed(cx, reg::HL), r{};
    move16(cx, t1, b);
    REFER(cx, r, a);
    move16(cx, hl, r);
    emit(cx, xins::ADD_SIS(), {&hl, &t1});
    Op t2 = temp(cx, PC_TEMP16);
    move16(cx, t2, hl);
    move16(cx, d, t2);
  }
}

void scalarSUB16(CgContext& cx, Op d, Op a, Op b) {
  IOCHECK16(cx, a);
  IOCHECK16(cx, b);
  const int32_t v = b.value;
  if ((imm_value(b, 1) || imm_value(b, -1)) && step_in_place16(cx, d, a, v == -1)) return;
  if (a.mode == am::REGDIR && small_imm(b, 1, kBounds.chain)) {
    chain(cx, move16, PC_TEMP16, ins::DEC, d, a, v, false);
  } else if (a.mode == am::REGDIR && small_imm(b, -kBounds.chain, -1)) {
    chain(cx, move16, PC_TEMP16, ins::INC, d, a, -int64_t(v), false);
  } else if (b.mode == am::IMMSCALAR) {
    Op r{};
    REFER(cx, r, a);
    if (fits8(-int64_t(v))) {
      lea_iy(cx, move16, PC_TEMP16, d, r, -v, false);
    } else {
      Op hl = fixed(cx, reg::HL), de = fixed(cx, reg::DE);
      move16(cx, hl, r);
      move16(cx, de, b);
      emit(cx, ins::RCF);
      emit(cx, ins::SBC_SIS, {&hl, &de});
      move16(cx, d, hl);
    }
  } else {
    Op t1 = temp(cx, PC_TEMP16_NO_IY), t2 = temp(cx, PC_TEMP16), hl = fixed(cx, reg::HL), r{};
    move16(cx, t1, b);
    REFER(cx, r, a);
    move16(cx, t2, r);
    move16(cx, hl, t2);
    emit(cx, ins::RCF);
    emit(cx, ins::SBC_SIS, {&hl, &t1});
    Op t3 = temp(cx, PC_TEMP16);
    move16(cx, t3, hl);
    move16(cx, d, t3);
  }
}

namespace {
// HL := a, HL += b, d := HL, the addend in a register that is not IY.
void add24_through_hl(CgContext& cx, const Op& d, const Op& a, const Op& b) {
  Op t1 = temp(cx, PC_TEMP24_NO_IY), hl = fixed(cx, reg::HL), r{};
  move24(cx, t1, b);
  REFER(cx, r, a);
  move24(cx, hl, r);
  emit(cx, ins::ADD, {&hl, &t1});
  Op t2 = temp(cx, PC_TEMP24);
  move24(cx, t2, hl);
  move24(cx, d, t2);
}
}  // namespace

void scalarADD24(CgContext& cx, Op d, Op a, Op b) {
  IOCHECK24(cx, a);
  IOCHECK24(cx, b);
  if (a.mode == am::IMMSCALAR) std::swap(a, b);
  const int32_t v = b.value;
  Op sp = fixed(cx, reg::SP), iy = fixed(cx, reg::IY);
  if (same_as_sp(cx, a) && same_as_sp(cx, d)) {
    // Arguments popped after a call: POP into a scratch register moves SP
    // by three, INC SP by one. A negative adjustment takes the addition.
    if (small_imm(b, 0, kBounds.stack - 1)) {
      Op t = temp(cx, PC_PTR24);
      int32_t n = v;
      for (; n >= 3; n -= 3) emit(cx, ins::POP, {&t});
      repeat(cx, ins::INC, sp, n);
    } else {
      move24(cx, iy, b);
      emit(cx, ins::ADD, {&iy, &sp});
      emit(cx, ins::LD, {&sp, &iy});
    }
    return;
  }
  if (a.mode == am::REGDIR && small_imm(b, 1, kBounds.chain)) {
    chain(cx, move24, PC_TEMP24, ins::INC, d, a, v, false);
  } else if (a.mode == am::REGDIR && (imm_value(b, 0xFFFFFE) || imm_value(b, 0xFFFFFF))) {
    chain(cx, move24, PC_TEMP24, ins::DEC, d, a, (-int64_t(v)) & 0xFFFFFF, false);
  } else if (a.mode == am::REGDIR && small_imm(b, -kBounds.add24Down, -1)) {
    chain(cx, move24, PC_TEMP24, ins::DEC, d, a, -int64_t(v), false);
  } else if (small_imm(b, -128, 127)) {
    if (v == 1 || v == -1) {
      Op r{};
      REFER(cx, r, a);
      Op t = temp(cx, PC_TEMP24);
      move24(cx, t, r);
      emit(cx, v == 1 ? ins::INC : ins::DEC, {&t});
      move24(cx, d, t);
    } else if (is_memory(d) && (d.mode & am::REGDIR) && is_reg(d, reg::IY)) {
      // LEA would overwrite the IY the destination is addressed through.
      add24_through_hl(cx, d, a, b);
    } else {
      Op r{};
      REFER(cx, r, a);
      lea_iy(cx, move24, PC_TEMP24, d, r, v, false);
    }
  } else {
    add24_through_hl(cx, d, a, b);
  }
}

void scalarSUB24(CgContext& cx, Op d, Op a, Op b) {
  IOCHECK24(cx, a);
  IOCHECK24(cx, b);
  const int32_t v = b.value;
  // A stack reservation: PUSH BC moves SP by three, DEC SP by one. Larger
  // (and negative) adjustments take the LEA or the HL form below.
  if (same_as_sp(cx, a) && same_as_sp(cx, d) && small_imm(b, 0, kBounds.stack - 1)) {
    Op bc = fixed(cx, reg::BC), sp = fixed(cx, reg::SP);
    int32_t n = v;
    for (; n >= 3; n -= 3) emit(cx, ins::PUSH, {&bc});
    repeat(cx, ins::DEC, sp, n);
    return;
  }
  if (a.mode == am::REGDIR && small_imm(b, 1, kBounds.chain)) {
    chain(cx, move24, PC_TEMP24, ins::DEC, d, a, v, false);
  } else if (a.mode == am::REGDIR && small_imm(b, -kBounds.chain, -1)) {
    chain(cx, move24, PC_TEMP24, ins::INC, d, a, -int64_t(v), false);
  } else if (b.mode == am::IMMSCALAR) {
    Op r{};
    REFER(cx, r, a);
    const bool toSp = same_as_sp(cx, d);
    if (fits8(-int64_t(v))) {
      lea_iy(cx, move24, PC_TEMP24, d, r, -v, toSp);
    } else {
      Op t = temp(cx, PC_TEMP24), hl = fixed(cx, reg::HL);
      move24(cx, hl, r);
      b.value = int32_t(-uint32_t(v));
      emit(cx, ins::LD, {&t, &b});
      emit(cx, ins::ADD, {&hl, &t});
      if (toSp) {
        move24(cx, d, hl);
      } else {
        Op t2 = temp(cx, PC_TEMP24);
        move24(cx, t2, hl);
        move24(cx, d, t2);
      }
    }
  } else {
    Op t1 = temp(cx, PC_TEMP24), r{};
    REFER(cx, r, a);
    move24(cx, t1, r);
    Op t2 = temp(cx, PC_TEMP24_NO_IY), hl = fixed(cx, reg::HL);
    move24(cx, t2, b);
    move24(cx, hl, t1);
    emit(cx, ins::RCF);
    emit(cx, ins::SBC, {&hl, &t2});
    Op t3 = temp(cx, PC_TEMP24);
    move24(cx, t3, hl);
    move24(cx, d, t3);
  }
}

void scalarADD32(CgContext& cx, Op d, Op a, Op b) {
  IOCHECK32(cx, a);
  IOCHECK32(cx, b);
  if (a.mode == am::IMMSCALAR) std::swap(a, b);
  Op e = fixed(cx, reg::E);
  if (small_imm(b, kBounds.addByteLow, kBounds.addByteHigh)) {
    Op areg = fixed(cx, reg::A), byte = imm(cx, b.value & 0xFF);
    move32(cx, e, a);
    emit(cx, ins::LD, {&areg, &byte});
    call_routine(cx, "__ladd_b");
  } else {
    LOADARGS32(cx, a, b);
    call_routine(cx, "__ladd");
  }
  move32(cx, d, e);
}

void scalarSUB32(CgContext& cx, Op d, Op a, Op b) {
  IOCHECK32(cx, a);
  IOCHECK32(cx, b);
  if (b.mode == am::IMMSCALAR && a.mode != am::IMMSCALAR) {
    // Less a constant is plus its negation: the add, which the optimiser
    // does in place, and no subtraction routine for it.
    b.value = int32_t(0u - uint32_t(b.value));
    scalarADD32(cx, d, a, b);
    return;
  }
  LOADARGS32(cx, a, b);
  call_routine(cx, "__lsub");
  move32(cx, d, fixed(cx, reg::E));
}

}  // namespace velmora::cg::expand
