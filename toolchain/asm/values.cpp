// Small shared routines: range checks, single-precision layout, binary
// constants, strings as expressions and the ADL setting.
#include "values.h"

#include "data.h"
#include "messages.h"

bool constant_in_range(const AsmExpr* e, int32_t low, int32_t high) {
  return is_const(e) && e->value >= low && e->value <= high;
}

void check_field_range(AsmContext& cx, const AsmExpr* e, int width) {
  if (width >= 32 || !e) return;
  if (e->op == OP_MAP_PAIR) e = e->left;
  if (!is_const(e)) return;
  check_constant_field_range(cx, e->value, width);
}

void check_constant_field_range(AsmContext& cx, int32_t value, int width) {
  if (width >= 32) return;
  int32_t rest = value >> width;
  if (rest != 0 && rest != -1) phase_error(cx, 35, "Range error");
}

uint32_t float_word_to_ieee(uint32_t word) {
  uint32_t sign = word & 1;
  uint32_t exponent = (word >> 1) & 0xff;
  uint32_t top = (word >> 9) & 0x7f;
  uint32_t low = word >> 16;
  return (sign << 31) | (exponent << 23) | (top << 16) | low;
}

int32_t binary_constant_value(AsmContext& cx, std::string_view text) {
  if (!text.empty() && text.back() != '0' && text.back() != '1') text.remove_suffix(1);
  std::string digits;
  for (char c : text)
    if (c != '_') digits += c;
  size_t i = 0;
  while (i < digits.size() && digits[i] == '0') ++i;
  uint32_t v = 0;
  for (size_t j = i; j < digits.size(); ++j) v = (v << 1) | (digits[j] == '1' ? 1u : 0u);
  if (digits.size() - i > 32) asm_error(cx, 20, "Binary constant overflow");
  return int32_t(v);
}

ExprRef string_to_expression(AsmContext& cx, std::string_view text) {
  const std::string& decoded = decode_escapes(cx, text);
  if (decoded.empty()) return make_const(0);
  ExprRef e = make_const(static_cast<signed char>(decoded[0]));
  for (size_t i = 1; i < decoded.size(); ++i)
    e = make_expr(cx, OP_LIST, e, make_const(static_cast<signed char>(decoded[i])));
  return e;
}

int adl_mode(AsmContext& cx) { return cx.adl ? 1 : 0; }
