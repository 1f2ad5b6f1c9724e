// Conversions between single-precision floats and integers, and between
// floats and fractions (fixed-point values of 8, 16 or 24 bits), all done by
// run-time routines: the source moves into the registers the routine takes,
// the routine is called, and the result moves from the registers it gives
// into the destination. Float and integer conversions pass 32-bit values in
// A:BC, float and fraction conversions the float in E:HL. The float64
// conversions to 8, 16 and 24 bits take the float32 rows.
#include <cstring>

#include "routines.h"

namespace velmora::cg::expand {

namespace {

enum class Kind : uint8_t { FloatToInt, IntToFloat, FractToFloat, FloatToFract };

struct Row {
  const char* operation;
  Kind kind;
  int width;      // of the integer or fraction
  bool isSigned;  // of the integer or fraction
  const char* routine;
};
constexpr Row kRows[] = {
    {"float32TOscalar8", Kind::FloatToInt, 8, true, "__ftol"},
    {"float32TOscalar16", Kind::FloatToInt, 16, true, "__ftol"},
    {"float32TOscalar24", Kind::FloatToInt, 24, true, "__ftol"},
    {"float32TOscalar32", Kind::FloatToInt, 32, true, "__ftol"},
    {"float64TOscalar8", Kind::FloatToInt, 8, true, "__ftol"},
    {"float64TOscalar16", Kind::FloatToInt, 16, true, "__ftol"},
    {"float64TOscalar24", Kind::FloatToInt, 24, true, "__ftol"},
    {"scalarS8TOfloat32", Kind::IntToFloat, 8, true, "__ltof"},
    {"scalarU8TOfloat32", Kind::IntToFloat, 8, false, "__ultof"},
    {"scalarS16TOfloat32", Kind::IntToFloat, 16, true, "__ltof"},
    {"scalarU16TOfloat32", Kind::IntToFloat, 16, false, "__ultof"},
    {"scalarS24TOfloat32", Kind::IntToFloat, 24, true, "__ltof"},
    {"scalarU24TOfloat32", Kind::IntToFloat, 24, false, "__ultof"},
    {"scalarS32TOfloat32", Kind::IntToFloat, 32, true, "__ltof"},
    {"scalarU32TOfloat32", Kind::IntToFloat, 32, false, "__ultof"},
    {"fractS24TOfloat32", Kind::FractToFloat, 24, true, "__fritof"},
    {"fractS16TOfloat32", Kind::FractToFloat, 16, true, "__frstof"},
    {"fractS8TOfloat32", Kind::FractToFloat, 8, true, "__frbtof"},
    {"fractU24TOfloat32", Kind::FractToFloat, 24, false, "__fruitof"},
    {"fractU16TOfloat32", Kind::FractToFloat, 16, false, "__frustof"},
    {"fractU8TOfloat32", Kind::FractToFloat, 8, false, "__frubtof"},
    {"float32TOfractS24", Kind::FloatToFract, 24, true, "__frftoi"},
    {"float32TOfractS16", Kind::FloatToFract, 16, true, "__frftos"},
    {"float32TOfractS8", Kind::FloatToFract, 8, true, "__frftob"},
    {"float32TOfractU24", Kind::FloatToFract, 24, false, "__frftoui"},
    {"float32TOfractU16", Kind::FloatToFract, 16, false, "__frftous"},
    {"float32TOfractU8", Kind::FloatToFract, 8, false, "__frftoub"},
};

void move_width(CgContext& cx, int width, const Op& d, const Op& s) {
  switch (width) {
    case 8: move8(cx, d, s); break;
    case 16: move16(cx, d, s); break;
    case 24: move24(cx, d, s); break;
    default: move32(cx, d, s); break;
  }
}

// d := A:BC through a new 32-bit temporary.
void through_temp32(CgContext& cx, const Op& d) {
  Op t{};
  GETREG32(cx, t);
  move32(cx, t, fixed(cx, reg::A));
  move32(cx, d, t);
}

}  // namespace

void float_conversion(CgContext& cx, int operation, Op d, Op s) {
  const char* name = operation_rows()[operation].name;
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (std::strcmp(r.operation, name) == 0) row = &r;
  if (!row) internal_error(cx, 14, 2);
  Op a = fixed(cx, reg::A), e = fixed(cx, reg::E), hl = fixed(cx, reg::HL);
  switch (row->kind) {
    case Kind::FloatToInt:
      move32(cx, a, s);
      call_routine(cx, row->routine);
      switch (row->width) {
        case 8: scalar32TOscalar8(cx, d, a); break;
        case 16: scalar32TOscalar16(cx, d, a); break;
        case 24: {
          Op t = temp(cx, PC_TEMP24);
          move24(cx, t, fixed(cx, reg::BC));
          move24(cx, d, t);
          break;
        }
        default: through_temp32(cx, d); break;
      }
      return;
    case Kind::IntToFloat:
      switch (row->width) {
        case 8: row->isSigned ? scalarS8TOscalar32(cx, a, s) : scalarU8TOscalar32(cx, a, s); break;
        case 16: row->isSigned ? scalarS16TOscalar32(cx, a, s) : scalarU16TOscalar32(cx, a, s); break;
        case 24: row->isSigned ? scalarS24TOscalar32(cx, a, s) : scalarU24TOscalar32(cx, a, s); break;
        default: move32(cx, a, s); break;
      }
      call_routine(cx, row->routine);
      if (row->width <= 16) move32(cx, d, a);
      else through_temp32(cx, d);
      return;
    case Kind::FractToFloat:
      move_width(cx, row->width, row->width == 8 ? a : hl, s);
      call_routine(cx, row->routine);
      move32(cx, d, e);
      return;
    case Kind::FloatToFract:
      move32(cx, e, s);
      call_routine(cx, row->routine);
      move_width(cx, row->width, d, row->width == 8 ? a : hl);
      return;
  }
}

}  // namespace velmora::cg::expand
