// The 16-bit move. A 16-bit value lives in a 24-bit register; it is stored
// a byte at a time (through C and B, L and H, or A, never with a three-byte
// store that would overwrite the byte after it) and loaded with LD into a
// register, or a byte at a time from I/O space. Unlike the wider moves it
// reaches 16-bit objects in internal and external I/O, each as two
// consecutive ports. The row is chosen by the destination's mode, then the
// source's; the condition inside a row (I/O, pointer register, size or
// speed) is code.
#include "moves.h"
#include "routines.h"

namespace velmora::cg::expand {

namespace {

enum class Move16 : uint8_t {
  AbsFromMemory,
  AbsFromAddress,
  AbsFromConstant,
  AbsFromRegister,
  IdxFromMemory,
  IdxFromAddress,
  IdxFromRegister,
  IdxFromConstant,
  IndFromMemory,
  IndFromIndirect,
  IndFromConstant,
  IndFromRegister,
  RegFromAbs,
  RegFromIndexed,
  RegFromIndirect,
  RegFromConstant,
  RegFromRegister,
  AbsError,
  IdxError,
  IndError,
  RegError,
  Error,
};

struct Row {
  uint16_t destination;
  uint16_t source;
  Move16 action;
};
constexpr Row kMove16[] = {
    {ABS, IND | IDX | ABS, Move16::AbsFromMemory},
    {ABS, RPLUS, Move16::AbsFromAddress},
    {ABS, IMM | SYM, Move16::AbsFromConstant},
    {ABS, REG, Move16::AbsFromRegister},
    {ABS, ANY, Move16::AbsError},
    {IDX, IND | IDX | ABS, Move16::IdxFromMemory},
    {IDX, RPLUS, Move16::IdxFromAddress},
    {IDX, REG, Move16::IdxFromRegister},
    {IDX, IMM | SYM, Move16::IdxFromConstant},
    {IDX, ANY, Move16::IdxError},
    {IND, IDX | ABS, Move16::IndFromMemory},
    {IND, IND, Move16::IndFromIndirect},
    {IND, IMM | SYM, Move16::IndFromConstant},
    {IND, REG, Move16::IndFromRegister},
    {IND, ANY, Move16::IndError},
    {REG, ABS, Move16::RegFromAbs},
    {REG, IDX, Move16::RegFromIndexed},
    {REG, IND, Move16::RegFromIndirect},
    {REG, IMM | SYM, Move16::RegFromConstant},
    {REG, REG, Move16::RegFromRegister},
    {REG, ANY, Move16::RegError},
    {ANY, ANY, Move16::Error},
};

}  // namespace

void move16(CgContext& cx, Op d, Op source) {
  if (large_move(cx, 16, d, source)) return;
  Op s{};
  REFER(cx, s, source);
  const bool intS = ISINTIO(cx, source), extS = ISEXTIO(cx, source);
  const bool intD = ISINTIO(cx, d), extD = ISEXTIO(cx, d);
  Op a = fixed(cx, reg::A), b = fixed(cx, reg::B), c = fixed(cx, reg::C), h = fixed(cx, reg::H), l = fixed(cx, reg::L),
     bc = fixed(cx, reg::BC), hl = fixed(cx, reg::HL);
  Op atHl = fixed(cx, reg::HL, am::REGIND);
  // The two bytes of a constant, each keeping its symbol.
  Op lo = with_value(s, s.value & 0xFF), hi = with_value(s, (s.value >> 8) & 0xFF);
  Op m{};  // the destination made usable, once
  auto refer_destination = [&] { REFER(cx, m, d); };
  auto inc_register_of = [&](const Op& o) {
    Op r = with_mode(o, am::REGDIR);
    emit(cx, ins::INC, {&r});
  };
  // The value's two bytes from HL to the destination's ports.
  auto out_from_hl = [&] {
    move16(cx, hl, s);
    refer_destination();
    if (intD) {
      Op next = plus(m, 1);
      emit(cx, ins::OUT0, {&m, &l});
      emit(cx, ins::OUT0, {&next, &h});
    } else {
      emit(cx, ins::OUT, {&m, &l});
      emit(cx, ins::INC, {&bc});
      emit(cx, ins::OUT, {&m, &h});
    }
  };
  // The two bytes of BC stored through HL, which holds the address.
  auto store_bc_through_hl = [&] {
    emit(cx, ins::LD, {&atHl, &c});
    emit(cx, ins::INC, {&hl});
    emit(cx, ins::LD, {&atHl, &b});
  };
  auto bc_to_absolute = [&] {
    move16(cx, bc, s);
    Op address = with_mode(d, am::SYMADDR);
    emit(cx, ins::LD, {&hl, &address});
    store_bc_through_hl();
  };
  // BC := s, then through HL loaded with the destination's pointer.
  auto bc_through_pointer = [&] {
    move16(cx, bc, s);
    Op p{};
    REFER(cx, p, with_mode(d, am::REGDIR));
    move16(cx, hl, p);
    store_bc_through_hl();
  };
  // The byte after an indexed destination: the next displacement when it
  // stays within the signed byte, else the address computed.
  auto next_byte = [&](const Op& o) {
    Op next{};
    if (o.mode == am::INDEXED && is_index_base(o.reg) && fits8(int64_t(o.value) + 1)) next = plus(o, 1);
    else REFERNEXT(cx, next, o);
    return next;
  };
  // Two bytes from consecutive ports into L and H.
  auto in_to_hl = [&] {
    if (intS) {
      Op next = plus(s, 1);
      emit(cx, ins::IN0, {&a, &s});
      emit(cx, ins::LD, {&l, &a});
      emit(cx, ins::IN0, {&a, &next});
      emit(cx, ins::LD, {&h, &a});
    } else {
      emit(cx, ins::IN, {&l, &s});
      emit(cx, ins::INC, {&bc});
      emit(cx, ins::IN, {&h, &s});
    }
  };

  switch (move_row(kMove16, d.mode, s.mode).action) {
    case Move16::AbsFromMemory:
    case Move16::AbsFromRegister:
      if (intD || extD) out_from_hl();
      else bc_to_absolute();
      return;
    case Move16::AbsFromAddress: {
      emit(cx, ins::LEA, {&bc, &s});
      Op address = with_mode(d, am::SYMADDR);
      emit(cx, ins::LD, {&hl, &address});
      store_bc_through_hl();
      return;
    }
    case Move16::AbsFromConstant:
      refer_destination();
      if (intD || extD) {
        const int out = intD ? ins::OUT0 : ins::OUT;
        Op second = intD ? plus(m, 1) : m;
        emit(cx, ins::LD, {&a, &lo});
        emit(cx, out, {&m, &a});
        if (extD) emit(cx, ins::INC, {&bc});
        emit(cx, ins::LD, {&a, &hi});
        emit(cx, out, {&second, &a});
      } else if (!optimise_for_size(cx)) {
        Op next = plus(m, 1);
        emit(cx, ins::LD, {&a, &lo});
        emit(cx, ins::LD, {&m, &a});
        emit(cx, ins::LD, {&a, &hi});
        emit(cx, ins::LD, {&next, &a});
      } else {
        Op address = with_mode(m, am::SYMADDR);
        emit(cx, ins::LD, {&hl, &address});
        emit(cx, ins::LD, {&atHl, &lo});
        emit(cx, ins::INC, {&hl});
        emit(cx, ins::LD, {&atHl, &hi});
      }
      return;
    case Move16::IdxFromMemory:
      if (intS || extS) {
        in_to_hl();
        move16(cx, d, hl);
        return;
      }
      move16(cx, bc, s);
      refer_destination();
      emit(cx, ins::LD, {&m, &c});
      if (m.mode == am::REGIND) inc_register_of(m);
      else REFERNEXT(cx, m, m);
      emit(cx, ins::LD, {&m, &b});
      return;
    case Move16::IdxFromAddress: {
      Op t = temp(cx, PC_TEMP16);
      emit(cx, ins::LEA, {&t, &s});
      refer_destination();
      move16(cx, m, t);
      return;
    }
    case Move16::IdxFromRegister:
      refer_destination();
      if (m.mode == am::REGIND) {
        emit(cx, ins::LD, {&bc, &s});
        emit(cx, ins::LD, {&m, &c});
        inc_register_of(m);
        emit(cx, ins::LD, {&m, &b});
      } else {
        emit(cx, ins::LD, {&hl, &s});
        emit(cx, ins::LD, {&m, &l});
        Op next = next_byte(m);
        emit(cx, ins::LD, {&next, &h});
      }
      return;
    case Move16::IdxFromConstant:
      refer_destination();
      if (m.mode == am::REGIND) {
        emit(cx, ins::LD, {&a, &lo});
        emit(cx, ins::LD, {&m, &a});
        emit(cx, ins::LD, {&a, &hi});
        inc_register_of(m);
        emit(cx, ins::LD, {&m, &a});
      } else {
        emit(cx, ins::LD, {&m, &lo});
        REFERNEXT(cx, m, m);
        emit(cx, ins::LD, {&m, &hi});
      }
      return;
    case Move16::IndFromMemory:
      if (extD) {
        out_from_hl();
        return;
      }
      move8(cx, a, s);
      refer_destination();
      move8(cx, m, a);
      inc_register_of(m);
      move8(cx, a, plus(s, 1));
      move8(cx, m, a);
      return;
    case Move16::IndFromIndirect:
    case Move16::IndFromRegister:
      if (extD) out_from_hl();
      else bc_through_pointer();
      return;
    case Move16::IndFromConstant:
      if (extD) {
        refer_destination();
        emit(cx, ins::LD, {&a, &lo});
        emit(cx, ins::OUT, {&m, &a});
        emit(cx, ins::INC, {&bc});
        emit(cx, ins::LD, {&a, &hi});
        emit(cx, ins::OUT, {&m, &a});
        return;
      }
      move16(cx, hl, with_mode(d, am::REGDIR));
      emit(cx, ins::LD, {&atHl, &lo});
      emit(cx, ins::INC, {&hl});
      emit(cx, ins::LD, {&atHl, &hi});
      return;
    case Move16::RegFromAbs:
      if (intS || extS) {
        move8(cx, l, s);
        move8(cx, h, plus(s, 1));
        emit(cx, ins::LD, {&d, &hl});
      } else {
        emit(cx, ins::LD, {&d, &s});
      }
      return;
    case Move16::RegFromIndexed: emit(cx, ins::LD, {&d, &s}); return;
    case Move16::RegFromIndirect:
      if (extS) {
        in_to_hl();
        emit(cx, ins::LD, {&d, &hl});
      } else {
        emit(cx, ins::LD, {&d, &s});
      }
      return;
    case Move16::RegFromConstant: emit(cx, ins::LD_LIS, {&d, &s}); return;
    case Move16::RegFromRegister:
      refer_destination();
      emit(cx, ins::LD, {&m, &s});
      return;
    case Move16::AbsError:
      report(cx, "FATAL -- scalarMOVE16(ABSADDR, %08lx)", static_cast<unsigned long>(s.mode));
      return;
    case Move16::IdxError:
      report(cx, "FATAL -- scalarMOVE16(REGIND|IMMSCALAR, %08lx)", static_cast<unsigned long>(s.mode));
      return;
    case Move16::IndError:
      report(cx, "FATAL -- scalarMOVE16(REGIND, %08lx)", static_cast<unsigned long>(s.mode));
      return;
    case Move16::RegError:
      report(cx, "FATAL -- scalarMOVE16(REGDIR, %08lx)", static_cast<unsigned long>(s.mode));
      return;
    case Move16::Error:
      report(cx, "FATAL -- scalarMOVE16(%08lx, %08lx)", static_cast<unsigned long>(d.mode),
             static_cast<unsigned long>(s.mode));
      return;
  }
}

}  // namespace velmora::cg::expand
