// What the reduction actions share: their right-hand side, fresh
// temporaries by width, the constant tests, and the integer conversion
// operations between the widths 1, 8, 16, 24 and 32.
#pragma once
#include "actions.h"
#include "select.h"

namespace velmora::cg::act {

// Symbol k (1-based) of the rule being reduced; null for an entry without
// a value.
inline CgOperand* arg(CgSelector& s, int k) { return s.rhs(k, rule_length(s.rule)); }

// The value an action leaves.
inline void leave(CgSelector& s, CgOperand* value) { s.reduceResult = value; }

// A cleared result record (and the auxiliary one when asked).
inline CgOperand& fresh_result(CgSelector& s, int records = 1) {
  for (int i = 0; i < records; ++i) s.scratch[i] = CgOperand{};
  return s.result();
}

// The temporary kinds of the widths.
inline uint32_t temp_kind(int bits) {
  switch (bits) {
    case 1: return 0x1;
    case 8: return 0x2;
    case 16: return 0x4;
    case 24: return 0x1000;
    default: return 0x8;
  }
}

inline void make_temp(CgSelector& s, CgOperand& record, int bits) { new_temp_register(s.cx, record, temp_kind(bits)); }

// Both operands constants and neither an address: the operation folds.
inline bool folds(const CgOperand& a, const CgOperand& b) {
  return is_const_operand(a) && is_const_operand(b) && !is_address_operand(a) && !is_address_operand(b);
}
inline bool folds(const CgOperand& a) { return is_const_operand(a) && !is_address_operand(a); }

inline int width_of(const CgOperand& op) {
  if (is_int8_type(op)) return 8;
  if (is_int16_type(op)) return 16;
  if (is_int24_type(op)) return 24;
  return 32;
}

// The operation that converts an integer of `from` bits to `to` bits (1, 8,
// 16, 24, 32): a widening by the signedness, a narrowing whatever it is.
inline int int_conversion(int from, int to, bool isSigned) {
  auto index = [](int bits) { return bits == 1 ? 0 : bits == 8 ? 1 : bits == 16 ? 2 : bits == 24 ? 3 : 4; };
  // [from][to] = {unsigned, signed}; -1 where no conversion is needed.
  static constexpr int kOps[5][5][2] = {
      {{-1, -1}, {153, 157}, {154, 158}, {155, 159}, {156, 160}},
      {{161, 161}, {-1, -1}, {162, 165}, {163, 166}, {164, 167}},
      {{168, 168}, {169, 169}, {-1, -1}, {170, 171}, {172, 173}},
      {{174, 174}, {175, 175}, {176, 176}, {-1, -1}, {177, 178}},
      {{179, 179}, {180, 180}, {181, 181}, {182, 182}, {-1, -1}},
  };
  return kOps[index(from)][index(to)][isSigned ? 1 : 0];
}

// The built-in integer type of a width and signedness.
inline IrType* builtin_int(CgContext& cx, int bits, bool isSigned) {
  switch (bits) {
    case 1: return cx.bit_type;
    case 8: return isSigned ? cx.int8_type : cx.uint8_type;
    case 16: return isSigned ? cx.int16_type : cx.uint16_type;
    case 24: return isSigned ? cx.int24_type : cx.uint24_type;
    default: return isSigned ? cx.int32_type : cx.uint32_type;
  }
}

}  // namespace velmora::cg::act
