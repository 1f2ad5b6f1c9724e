// Integer width conversions between 8, 16, 24 and 32 bits: widening signed
// (S) or unsigned (U), and narrowing. Each works through fixed registers or
// new temporaries and ends with a move of the destination's width. Sign
// extension uses SEXT HL (RLA; SBC HL,HL: HL all zeros or ones from A's sign
// bit, A rotated) and UEXT HL (HL zero, A kept), the RLA; SBC A,A idiom for a
// sign byte, or the run-time routines __stoi, __stoiu and __itol (the first
// inline where speed allows). Narrowing
// a memory operand reads its low bytes at the same address (memory is
// little-endian).
#include "routines.h"

namespace velmora::cg::expand {

namespace {

bool memory_like(const Op& o) {
  return o.mode == am::INDEXED || o.mode == am::REGIND || o.mode == am::SYMADDR || o.mode == am::ABSADDR;
}
bool indexed_indirect_or_symbol(const Op& o) {
  return o.mode == am::INDEXED || o.mode == am::REGIND || o.mode == am::SYMADDR;
}
// A source whose byte cannot be read again after SEXT HL: memory at an
// absolute or indirect address, and the registers SEXT changes (A, which it
// rotates, and H and L).
bool reread_unsafe(const Op& s) {
  return s.mode == am::ABSADDR || s.mode == am::REGIND || is_regdir(s, reg::A) || is_regdir(s, reg::H) ||
         is_regdir(s, reg::L);
}

// HL := the byte s sign-extended (A holds the byte already).
void sign_extend_into_hl(CgContext& cx, const Op& s) {
  Op a = fixed(cx, reg::A), hl = fixed(cx, reg::HL), l = fixed(cx, reg::L);
  if (reread_unsafe(s)) {
    Op u = temp(cx, PC_TEMP8);
    emit(cx, ins::LD, {&u, &a});
    emit(cx, ins::SEXT, {&hl});
    emit(cx, ins::LD, {&l, &u});
  } else {
    emit(cx, ins::SEXT, {&hl});
    emit(cx, ins::LD, {&l, &s});
  }
}

// A := A's sign as all zeros or all ones.
void sign_byte(CgContext& cx) {
  Op a = fixed(cx, reg::A);
  emit(cx, xins::RLA(), {nullptr});
  emit(cx, ins::SBC, {&a, &a});
}

}  // namespace

void scalarU8TOscalar16(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 8, d, s)) return;
  // A destination pair with byte registers of its own (the returned value
  // in HL, an argument in DE) takes the byte and the zero itself; anything
  // else is made in BC and moved.
  int high = reg::B, low = reg::C;
  if (is_regdir(d, reg::HL)) high = reg::H, low = reg::L;
  if (is_regdir(d, reg::DE)) high = reg::D, low = reg::E;
  Op a = fixed(cx, reg::A), b = fixed(cx, high), c = fixed(cx, low), zero = imm(cx, 0);
  if (s.mode == am::ABSADDR) {
    move8(cx, a, s);
    emit(cx, ins::LD, {&c, &a});
  } else {
    move8(cx, c, s);
  }
  emit(cx, ins::LD, {&b, &zero});
  if (high == reg::B) move16(cx, d, fixed(cx, reg::BC));
}

void scalarS8TOscalar16(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 8, d, s)) return;
  Op a = fixed(cx, reg::A), hl = fixed(cx, reg::HL), l = fixed(cx, reg::L), t8 = temp(cx, PC_TEMP8);
  move8(cx, a, s);
  emit(cx, ins::LD, {&t8, &a});
  emit(cx, ins::SEXT, {&hl});
  emit(cx, ins::LD, {&l, &t8});
  move16(cx, d, hl);
}

void scalarU8TOscalar24(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 8, d, s)) return;
  Op a = fixed(cx, reg::A), hl = fixed(cx, reg::HL), l = fixed(cx, reg::L);
  move8(cx, a, s);
  emit(cx, ins::UEXT, {&hl});
  emit(cx, ins::LD, {&l, &a});
  Op t24 = temp(cx, PC_TEMP24);
  move24(cx, t24, hl);
  move24(cx, d, t24);
}

void scalarS8TOscalar24(CgContext& cx, Op d, Op source) {
  if (shift_by_widened_count(cx, 8, d, source)) return;
  Op a = fixed(cx, reg::A), hl = fixed(cx, reg::HL), s{};
  REFER(cx, s, source);
  move8(cx, a, s);
  sign_extend_into_hl(cx, s);
  Op t24 = temp(cx, PC_TEMP24);
  move24(cx, t24, hl);
  move24(cx, d, t24);
}

void scalarU8TOscalar32(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 8, d, s)) return;
  Op t8 = temp(cx, PC_TEMP8), t24 = temp(cx, PC_TEMP24);
  relate(cx, ATTACH, t8, t24);
  Op hl = fixed(cx, reg::HL), h = fixed(cx, reg::H), l = fixed(cx, reg::L);
  emit(cx, ins::UEXT, {&hl});
  move8(cx, l, s);
  emit(cx, ins::LD, {&t8, &h});
  emit(cx, ins::LD, {&t24, &hl});
  move32(cx, d, t8);
  note_narrow_value(cx, d, 1);
}

void scalarS8TOscalar32(CgContext& cx, Op d, Op source) {
  if (shift_by_widened_count(cx, 8, d, source)) return;
  Op t8 = temp(cx, PC_TEMP8), t24 = temp(cx, PC_TEMP24);
  relate(cx, ATTACH, t8, t24);
  Op a = fixed(cx, reg::A), hl = fixed(cx, reg::HL), h = fixed(cx, reg::H), s{};
  REFER(cx, s, source);
  move8(cx, a, s);
  sign_extend_into_hl(cx, s);
  emit(cx, ins::LD, {&t8, &h});
  emit(cx, ins::LD, {&t24, &hl});
  move32(cx, d, t8);
}

void scalar8TOscalar1(CgContext& cx, Op, Op) { report(cx, "scalar8TOscalar1 not implemented"); }

void scalarU16TOscalar24(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 16, d, s)) return;
  move16(cx, fixed(cx, reg::BC), s);
  call_routine(cx, "__stoiu");
  move24(cx, d, fixed(cx, reg::HL));
}

void scalarS16TOscalar24(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 16, d, s)) return;
  Op hl = fixed(cx, reg::HL);
  move16(cx, fixed(cx, reg::BC), s);
  // For speed inline: B's sign above B and C in HL, LD A,B, SEXT HL, LD
  // H,B, LD L,C, six bytes for the call's four and a third of its cycles.
  if (inline_form(cx, "__stoi", 2)) {
    Op a = fixed(cx, reg::A), b = fixed(cx, reg::B), c = fixed(cx, reg::C), h = fixed(cx, reg::H),
       l = fixed(cx, reg::L);
    emit(cx, ins::LD, {&a, &b});
    emit(cx, ins::SEXT, {&hl});
    emit(cx, ins::LD, {&h, &b});
    emit(cx, ins::LD, {&l, &c});
  } else {
    call_routine(cx, "__stoi");
  }
  move24(cx, d, hl);
}

void scalarU16TOscalar32(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 16, d, s)) return;
  Op t24 = temp(cx, PC_TEMP24);
  scalarU16TOscalar24(cx, t24, s);
  Op t8 = temp(cx, PC_TEMP8);
  move8(cx, t8, imm(cx, 0));
  relate(cx, ATTACH, t8, t24);
  move32(cx, d, t8);
  note_narrow_value(cx, d, 2);
}

void scalarS16TOscalar32(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 16, d, s)) return;
  Op t8 = temp(cx, PC_TEMP8), t24 = temp(cx, PC_TEMP24);
  relate(cx, ATTACH, t8, t24);
  Op a = fixed(cx, reg::A), b = fixed(cx, reg::B), c = fixed(cx, reg::C), h = fixed(cx, reg::H), l = fixed(cx, reg::L),
     hl = fixed(cx, reg::HL), hl2 = hl;
  // The sign byte from B once the value is in BC: LD A,B; RLA; SBC A,A
  // leaves the sign in A and in the carry, which SBC HL,HL spreads over HL
  // below B and C (or __stoi widens, keeping A). Reading the sign from the
  // high byte in memory first would take an index register for (HL) and
  // still need the value's load.
  move16(cx, fixed(cx, reg::BC), s);
  emit(cx, ins::LD, {&a, &b});
  sign_byte(cx);
  if (inline_form(cx, "__stoi", 2)) {
    emit(cx, ins::SBC, {&hl, &hl2});
    emit(cx, ins::LD, {&h, &b});
    emit(cx, ins::LD, {&l, &c});
  } else {
    call_routine(cx, "__stoi");
  }
  move8(cx, t8, a);
  move24(cx, t24, hl);
  move32(cx, d, t8);
}

void scalarU24TOscalar32(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 24, d, s)) return;
  Op a = fixed(cx, reg::A), zero = imm(cx, 0);
  move24(cx, fixed(cx, reg::BC), s);
  emit(cx, ins::LD, {&a, &zero});
  move32(cx, d, a);
}

void scalarS24TOscalar32(CgContext& cx, Op d, Op s) {
  if (shift_by_widened_count(cx, 24, d, s)) return;
  move24(cx, fixed(cx, reg::BC), s);
  call_routine(cx, "__itol");
  Op t{};
  GETREG32(cx, t);
  move32(cx, t, fixed(cx, reg::A));
  move32(cx, d, t);
}

void scalar16TOscalar8(CgContext& cx, Op d, Op s) {
  if (memory_like(s)) {
    move8(cx, d, s);
    return;
  }
  move16(cx, fixed(cx, reg::HL), s);
  move8(cx, d, fixed(cx, reg::L));
}

void scalar24TOscalar8(CgContext& cx, Op d, Op s) {
  if (s.mode == am::REGDIR && find_relation(s.reg, SON)) {
    Op low = s;
    low.reg = attached_register(cx, leading_son(cx, s.reg));
    low.type = cx.int8_type;
    move8(cx, d, low);
  } else if (s.mode == am::REGDIR) {
    move24(cx, fixed(cx, reg::HL), s);
    move8(cx, d, fixed(cx, reg::L));
  } else if (memory_like(s)) {
    move8(cx, d, s);
  } else {
    Op t24 = temp(cx, PC_TEMP24), lo{};
    make_sons(cx, t24, &lo);
    move24(cx, t24, s);
    move8(cx, d, lo);
  }
}

void scalar24TOscalar16(CgContext& cx, Op d, Op s) {
  if (indexed_indirect_or_symbol(s)) {
    move16(cx, d, s);
    return;
  }
  Op t24 = temp(cx, PC_TEMP24);
  move24(cx, t24, s);
  move16(cx, d, t24);
}

void scalar32TOscalar8(CgContext& cx, Op d, Op s) {
  if (memory_like(s)) {
    move8(cx, d, s);
    return;
  }
  Op low{}, high{};
  REFER32(cx, low, high, s);
  move24(cx, fixed(cx, reg::BC), low);
  move8(cx, d, fixed(cx, reg::C));
}

void scalar32TOscalar16(CgContext& cx, Op d, Op s) {
  if (indexed_indirect_or_symbol(s)) {
    move16(cx, d, s);
    return;
  }
  Op low{}, high{};
  REFER32(cx, low, high, s);
  move16(cx, d, low);
}

void scalar32TOscalar24(CgContext& cx, Op d, Op s) {
  if (indexed_indirect_or_symbol(s)) {
    move24(cx, d, s);
    return;
  }
  Op low{}, high{};
  REFER32(cx, low, high, s);
  move24(cx, d, low);
}

}  // namespace velmora::cg::expand
