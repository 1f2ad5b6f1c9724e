// The conversion actions (rules 250 to 341, without the six that turn a
// condition or a comparison into a value): between the integer widths 1, 8,
// 16, 24 and 32, between integers and floats, between float32 and float64,
// bit-field loads, and the value of a call out of its return register.
//
// A rule with CONVERT converts an explicit cast; its result takes the
// CONVERT node's type. A rule without it is a width change the grammar
// inserts where a predicate asks for it; its result takes the built-in type
// of the target width, signed when the value is. One table row per rule,
// run by one routine.
#include "action_support.h"

namespace velmora::cg::act {

namespace {

enum class Kind : uint8_t {
  Same,          // a cast to the same class: only the type changes
  CallValue,     // a call's value moved out of its return register
  Integer,       // between integer widths
  FloatToInt,    // float32 or float64 to an integer width
  BitToFloat,    // one bit to float32 or float64
  IntToFloat,    // 8 to 32 bits to float32 or float64
  FloatToFloat,  // float32 and float64 into each other
  FieldLoad,     // a bit field read as a value
};

// The constant case of an integer conversion.
enum class Fold : uint8_t {
  None,          // never folded
  Bit0,          // a constant keeps bit 0 of its value
  Unchanged,     // a constant (not an address) is copied as it is
  Low,           // ... keeping its low `to` bits
  FractByValue,  // ... its top bits when the value is fract, else its low bits
  FractByType,   // ... the same, fract asked of the CONVERT type
};

struct ConversionRow {
  int rule;
  Kind kind;
  bool cast;  // the rule converts a CONVERT node
  int from;   // bits of the value converted (64 a float64)
  int to;     // bits of the result (64 a float64)
  Fold fold;
};

using K = Kind;
using D = Fold;
constexpr ConversionRow kConversionRows[] = {
    // to scalar1
    {250, K::Same, true, 1, 1, D::None},
    {251, K::Integer, true, 8, 1, D::Bit0},
    {252, K::Integer, true, 16, 1, D::Bit0},
    {253, K::Integer, true, 24, 1, D::Bit0},
    {254, K::Integer, true, 32, 1, D::Bit0},
    {255, K::FloatToInt, true, 32, 1, D::None},
    {256, K::FloatToInt, true, 64, 1, D::None},
    {257, K::CallValue, false, 0, 1, D::None},
    // to scalar8
    {258, K::Integer, true, 1, 8, D::None},
    {259, K::Integer, false, 1, 8, D::None},
    {260, K::Same, true, 8, 8, D::None},
    {261, K::Integer, true, 16, 8, D::FractByValue},
    {262, K::Integer, false, 16, 8, D::FractByValue},
    {263, K::Integer, true, 24, 8, D::FractByValue},
    {264, K::Integer, false, 24, 8, D::FractByValue},
    {265, K::Integer, true, 32, 8, D::Low},
    {266, K::Integer, false, 32, 8, D::Low},
    {267, K::FloatToInt, true, 32, 8, D::None},
    {268, K::FloatToInt, true, 64, 8, D::None},
    {269, K::FieldLoad, false, 0, 8, D::None},
    {270, K::CallValue, false, 0, 8, D::None},
    // to scalar16
    {273, K::Integer, true, 1, 16, D::None},
    {274, K::Integer, false, 1, 16, D::None},
    {275, K::Integer, true, 8, 16, D::Unchanged},
    {276, K::Integer, false, 8, 16, D::Low},
    {277, K::Same, true, 16, 16, D::None},
    {278, K::Integer, true, 24, 16, D::FractByType},
    {279, K::Integer, false, 24, 16, D::FractByValue},
    {280, K::Integer, true, 32, 16, D::FractByType},
    {281, K::Integer, false, 32, 16, D::FractByValue},
    {282, K::FloatToInt, true, 32, 16, D::None},
    {283, K::FloatToInt, true, 64, 16, D::None},
    {284, K::FieldLoad, false, 0, 16, D::None},
    {285, K::CallValue, false, 0, 16, D::None},
    // to scalar24
    {288, K::Integer, true, 1, 24, D::None},
    {289, K::Integer, false, 1, 24, D::None},
    {290, K::Integer, true, 8, 24, D::Unchanged},
    {291, K::Integer, false, 8, 24, D::Unchanged},
    {292, K::Integer, true, 16, 24, D::Unchanged},
    {293, K::Integer, false, 16, 24, D::Unchanged},
    {294, K::Same, true, 24, 24, D::None},
    {295, K::Integer, true, 32, 24, D::FractByType},
    {296, K::Integer, false, 32, 24, D::FractByValue},
    {297, K::FloatToInt, true, 32, 24, D::None},
    {298, K::FloatToInt, true, 64, 24, D::None},
    {299, K::FieldLoad, false, 0, 24, D::None},
    {300, K::CallValue, false, 0, 24, D::None},
    // to scalar32
    {303, K::Integer, true, 1, 32, D::None},
    {304, K::Integer, false, 1, 32, D::None},
    {305, K::Integer, true, 8, 32, D::Unchanged},
    {306, K::Integer, false, 8, 32, D::Unchanged},
    {307, K::Integer, true, 16, 32, D::Unchanged},
    {308, K::Integer, false, 16, 32, D::Unchanged},
    {309, K::Integer, true, 24, 32, D::Unchanged},
    {310, K::Integer, false, 24, 32, D::Unchanged},
    {311, K::Same, true, 32, 32, D::None},
    {312, K::FloatToInt, true, 32, 32, D::None},
    {313, K::FloatToInt, true, 64, 32, D::None},
    {314, K::FieldLoad, false, 0, 32, D::None},
    {315, K::CallValue, false, 0, 32, D::None},
    // to float32
    {316, K::BitToFloat, true, 1, 32, D::None},
    {317, K::BitToFloat, false, 1, 32, D::None},
    {318, K::IntToFloat, true, 8, 32, D::None},
    {319, K::IntToFloat, false, 8, 32, D::None},
    {320, K::IntToFloat, true, 16, 32, D::None},
    {321, K::IntToFloat, false, 16, 32, D::None},
    {322, K::IntToFloat, true, 24, 32, D::None},
    {323, K::IntToFloat, false, 24, 32, D::None},
    {324, K::IntToFloat, true, 32, 32, D::None},
    {325, K::IntToFloat, false, 32, 32, D::None},
    {326, K::Same, true, 32, 32, D::None},
    {327, K::FloatToFloat, true, 64, 32, D::None},
    {328, K::CallValue, false, 0, 32, D::None},
    // to float64
    {329, K::BitToFloat, true, 1, 64, D::None},
    {330, K::BitToFloat, false, 1, 64, D::None},
    {331, K::IntToFloat, true, 8, 64, D::None},
    {332, K::IntToFloat, false, 8, 64, D::None},
    {333, K::IntToFloat, true, 16, 64, D::None},
    {334, K::IntToFloat, false, 16, 64, D::None},
    {335, K::IntToFloat, true, 24, 64, D::None},
    {336, K::IntToFloat, false, 24, 64, D::None},
    {337, K::IntToFloat, true, 32, 64, D::None},
    {338, K::IntToFloat, false, 32, 64, D::None},
    {339, K::FloatToFloat, true, 32, 64, D::None},
    {340, K::Same, true, 64, 64, D::None},
    {341, K::CallValue, false, 0, 64, D::None},
};

const ConversionRow& row_of(int rule) {
  for (const ConversionRow& r : kConversionRows)
    if (r.rule == rule) return r;
  return kConversionRows[0];
}

// The temporary kind of a target class; float targets by their own kinds.
uint32_t target_kind(const ConversionRow& row, bool isFloatTarget) {
  if (isFloatTarget) return row.to > 32 ? 0x20 : 0x10;
  return temp_kind(row.to);
}

uint32_t mask_of(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// A fract constant keeps its top bits, an integer its low ones.
int32_t narrowed(int32_t value, int bits, bool fract) {
  if (fract) return int32_t(uint32_t(value >> (32 - bits)) & mask_of(bits));
  return int32_t(uint32_t(value) & mask_of(bits));
}

bool integer_constant(const ConversionRow& row, CgOperand& r, const CgOperand& value, const CgOperand& castToken) {
  switch (row.fold) {
    case D::None: return false;
    case D::Bit0:
      if (!is_const_operand(value)) return false;
      r = value;
      r.value &= 1;
      return true;
    default: break;
  }
  if (!folds(value)) return false;
  r = value;
  switch (row.fold) {
    case D::Low: r.value = narrowed(r.value, row.to, false); break;
    case D::FractByValue: r.value = narrowed(r.value, row.to, is_fixed_or_float_immediate(value)); break;
    case D::FractByType: r.value = narrowed(r.value, row.to, is_fixed_or_float_immediate(castToken)); break;
    default: break;
  }
  return true;
}

void load_field(CgSelector& s, const ConversionRow& row, CgOperand& field, CgOperand& r) {
  CgContext& cx = s.cx;
  field.mode &= ~am::BITFIELD;
  make_temp(s, r, row.to);
  const int32_t option = cx.keys[key::BitfieldSize];
  const int unit = option <= 8 ? 8 : option <= 16 ? 16 : option <= 24 ? 24 : 32;
  const bool isSigned = is_signed_type(field);
  CgOpArgs args;
  args.numbers[0] = field.bitOffset;
  args.numbers[1] = field.bitWidth;
  const int load = opn::scalar(isSigned ? opn::BFLOADS : opn::BFLOADU, unit);
  if (unit == 24 && row.to != 24) {
    make_temp(s, s.aux(), 24);
    args.operands = {&s.aux(), &field};
    gen_op(cx, load, args);
    gen_op(cx, int_conversion(24, row.to, isSigned), {&r, &s.aux()});
  } else {
    args.operands = {&r, &field};
    gen_op(cx, load, args);
  }
  if (s.rule == 269) r.type = builtin_int(cx, 8, isSigned);
}

void float_to_integer(CgSelector& s, const ConversionRow& row, const CgOperand& value, const CgOperand& cast,
                      CgOperand& r) {
  CgContext& cx = s.cx;
  const bool fract = is_fixed_or_float_immediate(cast);
  const bool castSigned = is_signed_type(cast);
  if (row.to != 1 && is_const_operand(value)) {
    r = value;
    if (fract) {
      if (castSigned) {
        float_to_signed(&value.floatValue, &r.value);
      } else {
        uint32_t u = 0;
        float_to_unsigned(&value.floatValue, &u);
        r.value = int32_t(u);
      }
      if (row.to < 32) r.value >>= 32 - row.to;
    } else {
      float_to_int_rounded(&value.floatValue, &r.value);
    }
    if (row.to <= 16) r.value = int32_t(uint32_t(r.value) & mask_of(row.to));
    r.mode = am::IMMSCALAR;
    return;
  }
  make_temp(s, r, row.to);
  int operation;
  if (row.to == 1) {
    operation = row.from > 32 ? opn::float64TOscalar1 : opn::float32TOscalar1;
  } else if (fract && row.to < 32) {
    static constexpr int kFract[2][3] = {{opn::float32TOfractU8, opn::float32TOfractU16, opn::float32TOfractU24},
                                         {opn::float32TOfractS8, opn::float32TOfractS16, opn::float32TOfractS24}};
    operation = kFract[castSigned ? 1 : 0][opn::width_index(row.to)];
  } else {
    // float32TOscalar8 ... float32TOscalar32, then the float64 ones.
    operation = (row.from > 32 ? opn::float64TOscalar8 : opn::float32TOscalar8) + opn::width_index(row.to);
  }
  gen_op(cx, operation, {&r, &value});
}

}  // namespace

void convert(CgSelector& s, int32_t) {
  CgContext& cx = s.cx;
  const ConversionRow& row = row_of(s.rule);
  CgOperand* cast = row.cast ? arg(s, 1) : nullptr;
  CgOperand& value = *arg(s, row.cast ? 2 : 1);
  const bool floatTarget = s.rule >= 316;
  if (row.kind == K::Same) {
    retype_operand(cx, value, *cast);
    leave(s, &value);
    return;
  }
  CgOperand& r = fresh_result(s, 2);
  bool typed = false;  // the action gave the result its type itself
  switch (row.kind) {
    case K::CallValue: {
      CgOperand& returned = r;
      CgOperand& moved = s.aux();
      return_register_for(cx, returned, value);
      new_temp_register(cx, moved, row.to == 1 ? 0x1 : target_kind(row, floatTarget));
      returned.type = moved.type = value.type;
      const int move = floatTarget   ? opn::floating(opn::FMOVE, row.to)
                       : row.to == 1 ? opn::scalarMOVE1
                                     : opn::scalar(opn::MOVE, row.to);
      gen_op(cx, move, {&moved, &returned});
      leave(s, &moved);
      return;
    }
    case K::Integer: {
      if (integer_constant(row, r, value, cast ? *cast : value)) break;
      // A one-bit target is computed in an 8-bit temporary.
      make_temp(s, r, row.to == 1 ? 8 : row.to);
      const int operation = row.from == 8 && row.to == 1
                                ? opn::scalar(opn::MOVE, 8)
                                : int_conversion(row.from, row.to == 1 ? 8 : row.to, is_signed_type(value));
      gen_op(cx, operation, {&r, &value});
      break;
    }
    case K::FloatToInt: float_to_integer(s, row, value, *cast, r); break;
    case K::BitToFloat: {
      new_temp_register(cx, r, target_kind(row, true));
      const bool isSigned = is_signed_type(value);
      const int operation = row.to > 32 ? (isSigned ? opn::scalarS1TOfloat64 : opn::scalarU1TOfloat64)
                                        : (isSigned ? opn::scalarS1TOfloat32 : opn::scalarU1TOfloat32);
      gen_op(cx, operation, {&r, &value});
      break;
    }
    case K::IntToFloat: gen_int_to_float(s, r, value); break;
    case K::FloatToFloat:
      new_temp_register(cx, r, target_kind(row, true));
      gen_op(cx, row.to > 32 ? opn::float32TOfloat64 : opn::float64TOfloat32, {&r, &value});
      break;
    case K::FieldLoad:
      load_field(s, row, value, r);
      typed = true;
      break;
    case K::Same: break;
  }
  if (!typed) {
    if (cast) reorder_space_qualifiers(cx, r, *cast);
    else if (floatTarget) r.type = row.to > 32 ? cx.double_type : cx.float_type;
    else r.type = builtin_int(cx, row.to, is_signed_type(value));
  }
  leave(s, &r);
}

}  // namespace velmora::cg::act
