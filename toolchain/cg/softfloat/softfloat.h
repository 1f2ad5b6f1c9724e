// Soft-float constants: the toolchain's own 64-bit floating format and the
// integer routines that read, compute and print it.
//
// Target floating values are never computed in the host's floating point, so
// the assembler, the code generator and the IR dump tool turn the same text
// into the same bits. A value is two 32-bit words packed from the low end:
//   word 0: bit 0 sign, bits 1..11 biased exponent (bias 1023),
//           bits 12..15 fraction bits 51..48, bits 16..31 fraction bits 47..32
//   word 1: bits 0..15 fraction bits 31..16, bits 16..31 fraction bits 15..0
// Exponent 0 with fraction 0 is zero; exponent 2047 with fraction 0 is an
// infinity. In the arithmetic, overflow gives positive infinity and
// underflow negative infinity: callers that must report either compare with
// the constants below. The conversions of constants (from text, to a
// single) keep the sign instead and answer whether the value was out of
// range: an infinity of the sign when too large, a zero of the sign when
// too small.
#pragma once
#include <cstdint>

struct SoftFloat {
  uint32_t w[2] = {0, 0};
  friend bool operator==(const SoftFloat&, const SoftFloat&) = default;
};

inline constexpr SoftFloat kFloatZero{{0, 0}};
inline constexpr SoftFloat kFloatOne{{0x7fe, 0}};
inline constexpr SoftFloat kFloatPosInf{{0xffe, 0}};
inline constexpr SoftFloat kFloatNegInf{{0xfff, 0}};
inline constexpr uint32_t kSinglePosInf = 0x1fe;
inline constexpr uint32_t kSingleNegInf = 0x1ff;
inline constexpr uint32_t kSingleOne = 0xfe;

// Status answers of float_from_text.
enum FloatTextStatus : int {
  kFloatOk = 0,
  kFloatSyntax = 1,
  kFloatPrecisionLost = 2,
  kFloatTooLarge = 3,
  kFloatTooSmall = 4,
};

SoftFloat* float_add(const SoftFloat* a, const SoftFloat* b, SoftFloat* result);
SoftFloat* float_subtract(const SoftFloat* a, const SoftFloat* b, SoftFloat* result);
SoftFloat* float_multiply(const SoftFloat* a, const SoftFloat* b, SoftFloat* result);
SoftFloat* float_divide(const SoftFloat* a, const SoftFloat* b, SoftFloat* result);
int float_compare(const SoftFloat* a, const SoftFloat* b);
SoftFloat* float_negate(const SoftFloat* a, SoftFloat* result);
void float_abs(SoftFloat* a);
SoftFloat* float_from_int(int32_t i, SoftFloat* result);
SoftFloat* float_from_unsigned(uint32_t u, SoftFloat* result);
// Returns 0 when the value fitted, else the out-of-range shift count.
int float_to_int_rounded(const SoftFloat* a, int32_t* result);
// Fixed-point fractions: a x 2^32 (sign ignored) and a x 2^31 (signed).
void float_to_unsigned(const SoftFloat* a, uint32_t* result);
void float_to_signed(const SoftFloat* a, int32_t* result);
// The value as a single, its 24th fraction bit rounding the 23 kept
// upward. Answers kFloatOk, kFloatTooLarge (the result is the infinity of
// the value's sign) or kFloatTooSmall (below the smallest normal single: the
// zero of its sign); an infinity given is converted without complaint.
int float_to_single_checked(const SoftFloat* a, uint32_t* result);
// The same without the answer; also returns the word.
uint32_t float_to_single_bits(const SoftFloat* a, uint32_t* result);
// A single in the packed order of float_to_single_bits as the IEEE 754
// pattern the target holds: sign in bit 31, exponent in bits 30..23,
// fraction in bits 22..0.
uint32_t float_ieee_single(uint32_t packed);
// The value of IEEE single precision nearest to a (ties to even). A value
// beyond the single range becomes the infinity of its sign and answers 1;
// one below the smallest normal single becomes zero and answers 2; else 0.
int float_round_single(const SoftFloat* a, SoftFloat* result);
// C's conversions to integers: the fraction is dropped (toward zero).
// Answer 0 when the value fits, else 1 with the result 0.
int float_to_int_truncated(const SoftFloat* a, int32_t* result);
int float_to_unsigned_truncated(const SoftFloat* a, uint32_t* result);
// The inverse: a single in the field order of float_to_single_bits (sign in
// bit 0, exponent in bits 1..8, fraction bits 22..16 in bits 9..15 and
// 15..0 in bits 16..31) as a soft value; exponent 255 gives an infinity.
SoftFloat* float_from_single_bits(uint32_t bits, SoftFloat* result);
// Decimal text to a value, correctly rounded: status kFloatOk, kFloatSyntax,
// kFloatPrecisionLost (digits after the fifteenth were dropped),
// kFloatTooLarge (the infinity of the sign) or kFloatTooSmall (below the
// smallest normal: the zero of the sign).
int float_from_text(const char* text, SoftFloat* result);
// Writes at most 31 characters and a NUL; returns buffer.
char* float_to_text(const SoftFloat* a, char* buffer);

// The two steps of float_from_text, exposed for callers that feed digits.
struct FloatAccumulator {
  uint32_t limb[4] = {0, 0, 0, 0};  // base 65536, most significant first
  int digits = 0;                   // significant digits taken
};
// Returns 1 when the digit was taken into the accumulator.
int float_add_digit(char c, FloatAccumulator* acc, int* status);
void float_normalize(SoftFloat* result, FloatAccumulator* acc);

inline bool float_is_zero(const SoftFloat& f) {
  return ((f.w[0] >> 1) & 0x7ff) == 0 && (f.w[0] >> 12) == 0 && f.w[1] == 0;
}
inline int float_exponent(const SoftFloat& f) { return (f.w[0] >> 1) & 0x7ff; }
inline bool float_sign(const SoftFloat& f) { return f.w[0] & 1; }
