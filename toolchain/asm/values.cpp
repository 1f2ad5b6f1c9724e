// Small shared routines: range checks, the single-precision layout, the
// address mode and the usage counts.
//
// Layer: core (README.md).
#include "values.h"

#include "messages.h"

bool constant_in_range(const AsmExpr* e, int32_t low, int32_t high) {
  return is_const(e) && e->value >= low && e->value <= high;
}

// For a map pair the left half is the one checked. An expression that isn't constant passes
// without a message.
void check_field_range(AsmContext& cx, const AsmExpr* e, int width) {
  if (width >= 32 || !e) return;
  if (e->op == OP_MAP_PAIR) e = e->left;
  if (!is_const(e)) return;
  check_constant_field_range(cx, e->value, width);
}

void check_constant_field_range(AsmContext& cx, int32_t value, int width) {
  if (width >= 32) return;
  // The arithmetic shift leaves 0 for a fitting unsigned value and -1 for a fitting negative one.
  // Width 8 thus accepts -256 to 255: 256 gives 1 and -257 gives -2.
  int32_t rest = value >> width;
  if (rest != 0 && rest != -1) phase_error(cx, 35, "Range error");
}

// Bit 0 is the sign, bits 1-8 the exponent, and the upper half holds the low fraction bits:
// 0x000000FE becomes 0x3F800000, which is 1.0.
uint32_t float_word_to_ieee(uint32_t word) {
  uint32_t sign = word & 1;
  uint32_t exponent = (word >> 1) & 0xff;
  uint32_t top = (word >> 9) & 0x7f;
  uint32_t low = word >> 16;
  return (sign << 31) | (exponent << 23) | (top << 16) | low;
}

int adl_mode(AsmContext& cx) { return cx.adl ? 1 : 0; }

void count_metric(AsmContext& cx, int kind, const std::string& name) {
  if (!cx.settings.metrics) return;
  for (auto& m : cx.metrics)
    if (m.kind == kind && m.name == name) {
      ++m.count;
      return;
    }
  cx.metrics.insert(cx.metrics.begin(), MetricEntry{kind, name, 1});
}
