// Argument pushes. PUSH moves three bytes, so every 8-, 16- and 24-bit
// argument takes one 3-byte stack slot and a 32-bit argument two: its high
// byte, zero-extended, in the slot pushed first (at the higher address) and
// its low 24 bits in the slot pushed second. An I/O object is loaded into a
// temporary first.
#include "routines.h"

namespace velmora::cg::expand {

void scalarPUSH8(CgContext& cx, Op a) {
  IOCHECK8(cx, a);
  Op t = temp(cx, PC_TEMP16);
  if (is_const_operand(a)) move24(cx, t, a);
  else scalarU8TOscalar16(cx, t, a);
  emit(cx, ins::PUSH, {&t});
}

void scalarPUSH16(CgContext& cx, Op a) {
  IOCHECK16(cx, a);
  Op t = temp(cx, PC_TEMP16);
  if (is_const_operand(a)) move24(cx, t, a);
  else move16(cx, t, a);
  emit(cx, ins::PUSH, {&t});
}

void scalarPUSH24(CgContext& cx, Op a) {
  IOCHECK24(cx, a);
  // PEA pushes base + d; d + 127 is no displacement PEA takes.
  if (a.mode == am::REG_PLUS && a.value >= -128 && a.value <= 126) {
    if (!is_index_base(a.reg)) {
      Op iy = fixed(cx, reg::IY), base = with_mode(a, am::REGDIR);
      emit(cx, ins::LD, {&iy, &base});
      a.reg = iy.reg;
    }
    emit(cx, ins::PEA, {&a});
    return;
  }
  Op t = temp(cx, PC_TEMP24);
  move24(cx, t, a);
  emit(cx, ins::PUSH, {&t});
}

void scalarPUSH32(CgContext& cx, Op a) {
  IOCHECK32(cx, a);
  if (a.mode == am::INDEXED && is_index_base(a.reg) && fits8(a.value) && fits8(int64_t(a.value) + 3)) {
    Op c = fixed(cx, reg::C), b = fixed(cx, reg::B), bc = fixed(cx, reg::BC), zero = imm(cx, 0);
    Op high = plus(a, 3);
    emit(cx, ins::LD, {&c, &high});
    emit(cx, ins::LD, {&b, &zero});
    emit(cx, ins::PUSH, {&bc});
    emit(cx, ins::LD, {&bc, &a});
    emit(cx, ins::PUSH, {&bc});
    return;
  }
  if (a.mode == am::REGIND || a.mode == am::INDEXED) {
    Op areg = fixed(cx, reg::A), h = fixed(cx, reg::H), l = fixed(cx, reg::L), hl = fixed(cx, reg::HL),
       bc = fixed(cx, reg::BC), zero = imm(cx, 0);
    move32(cx, areg, a);
    emit(cx, ins::LD, {&h, &zero});
    emit(cx, ins::LD, {&l, &areg});
    emit(cx, ins::PUSH, {&hl});
    emit(cx, ins::PUSH, {&bc});
    return;
  }
  Op t = temp(cx, PC_TEMP24);
  if (a.mode == am::IMMSCALAR) {
    Op high = imm(cx, (a.value >> 24) & 0xFF), low = imm(cx, a.value & 0xFFFFFF);
    emit(cx, ins::LD, {&t, &high});
    emit(cx, ins::PUSH, {&t});
    emit(cx, ins::LD, {&t, &low});
    emit(cx, ins::PUSH, {&t});
    return;
  }
  Op low{}, high{};
  REFER32(cx, low, high, a);
  scalarU8TOscalar16(cx, t, high);
  emit(cx, ins::PUSH, {&t});
  move24(cx, t, low);
  emit(cx, ins::PUSH, {&t});
}

}  // namespace velmora::cg::expand
