// The 32-bit move, for long integers and single-precision floats: one
// 24-bit move of the low part and one 8-bit move of the high byte, which
// lies at address + 3 in memory and in the 8-bit register of a register pair
// (A of A:BC, E of E:HL, a PC_TEMP8 attached to a PC_TEMP24). A pointer
// register of an indirect source or destination is left advanced by 3.
// 32-bit objects in I/O space are refused.
#include "moves.h"
#include "routines.h"

namespace velmora::cg::expand {

namespace {

enum class Move32 : uint8_t {
  MemFromIndirect,
  MemFromConstant,
  MemFromMemory,
  MemFromRegister,
  MemError,
  IndFromIndirect,
  IndFromConstant,
  IndFromMemory,
  IndFromRegister,
  IndError,
  RegFromMemory,
  RegFromIndirect,
  RegFromConstant,
  RegFromRegister,
  RegError,
  Error,
};

struct Row {
  uint16_t destination;
  uint16_t source;
  Move32 action;
};
constexpr Row kMove32[] = {
    {IDX | ABS, IND, Move32::MemFromIndirect},
    {IDX | ABS, IMM, Move32::MemFromConstant},
    {IDX | ABS, IDX | ABS, Move32::MemFromMemory},
    {IDX | ABS, REG, Move32::MemFromRegister},
    {IDX | ABS, ANY, Move32::MemError},
    {IND, IND, Move32::IndFromIndirect},
    {IND, IMM, Move32::IndFromConstant},
    {IND, IDX | ABS, Move32::IndFromMemory},
    {IND, REG, Move32::IndFromRegister},
    {IND, ANY, Move32::IndError},
    {REG, IDX | ABS, Move32::RegFromMemory},
    {REG, IND, Move32::RegFromIndirect},
    {REG, IMM, Move32::RegFromConstant},
    {REG, REG, Move32::RegFromRegister},
    {REG, ANY, Move32::RegError},
    {ANY, ANY, Move32::Error},
};

// The high byte of a memory operand: at address + 3.
Op high_byte(const Op& m) {
  if (m.mode == am::REGIND) {
    Op h = with_mode(m, am::INDEXED);
    h.value = 3;
    return h;
  }
  return plus(m, 3);
}

void inc3(CgContext& cx, const Op& m) {
  Op r = with_mode(m, am::REGDIR);
  for (int i = 0; i < 3; ++i) emit(cx, ins::INC, {&r});
}

// The 24-bit register holding the low part of a register pair.
Op low_of(CgContext& cx, const Op& pair) {
  Op r = pair;
  r.mode = am::REGDIR;
  r.reg = attached_register(cx, pair.reg);
  r.type = cx.int24_type;
  return r;
}

// A fixed byte register that is part of a fixed 24-bit register (C of BC,
// E of DE): writing it first would spoil the other part of the source.
bool part_of(const CgRegister* byte, const CgRegister* word) {
  if (!byte || !word || byte->kind == 3 || word->kind == 3) return false;
  const CgRelation* parent = find_relation(byte, PARENT);
  return parent && parent->target == word;
}

}  // namespace

void move32(CgContext& cx, Op d, Op source) {
  if (ISINTIO(cx, source) || ISEXTIO(cx, source) || ISINTIO(cx, d) || ISEXTIO(cx, d)) {
    report(cx, "IO variables of 'int/long' type are not supported");
    return;
  }
  if (large_move(cx, 32, d, source)) return;
  Op s{};
  REFER(cx, s, source);
  const Op lowPart = imm(cx, s.value & 0xFFFFFF), highPart = imm(cx, (s.value >> 24) & 0xFF);
  Op m{};
  auto refer_destination = [&] { REFER(cx, m, d); };
  auto t24 = [&] { return temp(cx, PC_TEMP24); };
  auto t8 = [&] { return temp(cx, PC_TEMP8); };

  switch (move_row(kMove32, d.mode, s.mode).action) {
    case Move32::MemFromIndirect:
    case Move32::IndFromIndirect: {
      Op low = t24(), high = t8();
      move24(cx, low, s);
      inc3(cx, s);
      move8(cx, high, s);
      refer_destination();
      move24(cx, m, low);
      if (d.mode == am::REGIND) {
        inc3(cx, m);
        move8(cx, m, high);
      } else {
        move8(cx, high_byte(m), high);
      }
      return;
    }
    case Move32::MemFromConstant:
    case Move32::MemFromMemory:
    case Move32::IndFromConstant:
    case Move32::IndFromMemory: {
      const bool constant = s.mode == am::IMMSCALAR;
      Op low = t24(), high = t8();
      move24(cx, low, constant ? lowPart : s);
      move8(cx, high, constant ? highPart : high_byte(s));
      refer_destination();
      move24(cx, m, low);
      if (d.mode == am::REGIND) {
        inc3(cx, m);
        move8(cx, m, high);
      } else {
        move8(cx, high_byte(m), high);
      }
      return;
    }
    case Move32::MemFromRegister:
    case Move32::IndFromRegister: {
      Op low{}, high{};
      REFER32(cx, low, high, s);
      refer_destination();
      move24(cx, m, low);
      Op byte = t8();
      move8(cx, byte, high);
      move8(cx, high_byte(m), byte);
      return;
    }
    case Move32::RegFromMemory: {
      Op low = t24();
      move24(cx, low, s);
      refer_destination();
      move24(cx, low_of(cx, m), low);
      Op high = t8();
      move8(cx, high, high_byte(s));
      move8(cx, m, high);
      return;
    }
    case Move32::RegFromIndirect: {
      refer_destination();
      Op iy = fixed(cx, reg::IY), pointer = with_mode(s, am::REGDIR);
      Op at = fixed(cx, reg::IY, am::REGIND), at3 = fixed(cx, reg::IY, am::INDEXED, 3);
      Op low = low_of(cx, m);
      emit(cx, ins::LD, {&iy, &pointer});
      emit(cx, ins::LD, {&low, &at});
      emit(cx, ins::LD, {&m, &at3});
      return;
    }
    case Move32::RegFromConstant: {
      Op low = t24();
      move24(cx, low, lowPart);
      refer_destination();
      move24(cx, low_of(cx, m), low);
      Op high = t8();
      move8(cx, high, highPart);
      move8(cx, m, high);
      return;
    }
    case Move32::RegFromRegister: {
      refer_destination();
      Op low{}, high{};
      REFER32(cx, low, high, s);
      Op destinationLow = low_of(cx, m);
      // The high byte first, unless it is part of the source's low part
      // (C:DE from A:BC, E:HL from C:DE): then the low part first, which is
      // no part of the source's high byte.
      if (part_of(m.reg, low.reg)) {
        move24(cx, destinationLow, low);
        move8(cx, m, high);
      } else {
        move8(cx, m, high);
        move24(cx, destinationLow, low);
      }
      return;
    }
    case Move32::MemError: report(cx, "FATAL - scalarMOVE32(ABSADDR, REGIND|IMMSCALAR, %08x)", source.mode); return;
    case Move32::IndError: report(cx, "FATAL - scalarMOVE32( REGIND, %08x)", source.mode); return;
    case Move32::RegError: report(cx, "FATAL - scalarMOVE32(REGDIR, %08x)", source.mode); return;
    case Move32::Error: report(cx, "FATAL - scalarMOVE32(%08x, %08x)", d.mode, source.mode); return;
  }
}

}  // namespace velmora::cg::expand
