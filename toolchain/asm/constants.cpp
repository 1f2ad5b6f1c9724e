// Constant texts to values, as the scanner reads them: decimal,
// hexadecimal, octal and binary integers (with their overflow messages),
// floating constants and character constants.
//
// Layer: scanner (README.md).
#include "constants.h"

#include <algorithm>

#include "messages.h"

namespace {

std::string without_underscores(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != '_') s += c;
  return s;
}

}  // namespace

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void convert_decimal(AsmContext& cx, int32_t* out, std::string_view text) {
  std::string s = without_underscores(text);
  uint32_t v = 0;
  bool wrapped = false;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    const uint64_t next = uint64_t(v) * 10 + uint64_t(c - '0');
    wrapped = wrapped || next > UINT32_MAX;
    v = uint32_t(next);
  }
  // Ten digits can still exceed 32 bits (9999999999): such a value is an
  // overflow too, not a silently different number.
  if (s.size() > 10 || wrapped) asm_error(cx, 20, "Decimal Constant overflow");
  *out = int32_t(v);
}

void convert_hex(AsmContext& cx, int32_t* out, std::string_view text) {
  if (!text.empty() && hex_digit(text.back()) < 0) text.remove_suffix(1);
  std::string s = without_underscores(text);
  size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  uint32_t v = 0;
  for (size_t j = i; j < s.size(); ++j) v = (v << 4) | uint32_t(std::max(0, hex_digit(s[j])));
  if (s.size() - i > 8) asm_error(cx, 20, "Hex Constant overflow");
  *out = int32_t(v);
}

bool is_hex_with_suffix(std::string_view text) {
  if (text.size() < 2 || (text.back() != 'H' && text.back() != 'h')) return false;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (hex_digit(text[i]) < 0) return false;
  return true;
}

void convert_float(AsmContext& cx, SoftFloat* out, std::string_view text) {
  std::string s = without_underscores(text);
  int status = float_from_text(s.c_str(), out);
  if (status == kFloatSyntax) asm_error(cx, 52, "Floating Point Conversion Error");
  else if (status == kFloatPrecisionLost) asm_warning(cx, 50, "Floating Point Precision Overflow");
  else if (status == kFloatTooLarge || status == kFloatTooSmall)
    asm_warning(cx, 51, "Floating Point Overflow/Underflow");
}

ExprRef char_constant(std::string_view text) {
  return make_const(text.empty() ? 0 : int32_t(static_cast<signed char>(text[0])));
}

namespace {

// The digits of an octal or binary constant, `highest` its largest digit:
// without the radix letter and the '_' separators, from the first digit
// that is not 0.
std::string significant_digits(std::string_view text, char highest) {
  if (!text.empty() && (text.back() < '0' || text.back() > highest)) text.remove_suffix(1);
  std::string digits;
  for (char c : text)
    if (c != '_') digits += c;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

}  // namespace

void parse_octal(AsmContext& cx, int32_t* out, std::string_view text) {
  std::string digits = significant_digits(text, '7');
  uint32_t v = 0;
  for (char c : digits) v = (v << 3) | uint32_t(c - '0');
  size_t n = digits.size();
  if (n > 11 || (n == 11 && digits[0] > '3')) asm_error(cx, 20, "Octal constant overflow");
  *out = int32_t(v);
}

int32_t binary_constant_value(AsmContext& cx, std::string_view text) {
  std::string digits = significant_digits(text, '1');
  uint32_t v = 0;
  for (char c : digits) v = (v << 1) | (c == '1' ? 1u : 0u);
  if (digits.size() > 32) asm_error(cx, 20, "Binary constant overflow");
  return int32_t(v);
}
