// Soft-float package: text round trips, arithmetic corner cases and the
// conversions to integers, fractions and single precision.
#include "softfloat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The value is returned whatever the status says, so the range tests can check the infinity or
// zero that comes with an error. Callers that pass no status pointer test the value alone.
SoftFloat F(const char* text, int* status = nullptr) {
  SoftFloat f;
  int s = float_from_text(text, &f);
  if (status) *status = s;
  return f;
}

std::string T(const SoftFloat& f) {
  char buf[32];
  return float_to_text(&f, buf);
}

TEST(SoftFloat, TextRoundTrips) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"0.1", "0.1"},         {"100", "100.0"},     {"0.5", "0.5"},        {"1234567", "1.234567E+6"},
      {"0.000001", "1.0E-6"}, {"1.5", "1.5"},       {"-2.25", "-2.25"},    {"0", "0"},
      {"123456", "123456.0"}, {"0.0001", "0.0001"}, {"1e300", "1.0E+300"}, {"3.14159", "3.14159"},
  };
  for (auto& c : cases) EXPECT_EQ(T(F(c.in)), c.out) << c.in;
}

TEST(SoftFloat, TextStatusAndSyntax) {
  int s;
  F("1e308", &s);
  EXPECT_EQ(s, kFloatOk);
  EXPECT_EQ(F("1e309", &s), kFloatPosInf);
  EXPECT_EQ(s, kFloatTooLarge);
  EXPECT_EQ(F("-1e309", &s), kFloatNegInf);
  EXPECT_EQ(s, kFloatTooLarge);
  EXPECT_EQ(F("1e-309", &s), kFloatZero);
  EXPECT_EQ(s, kFloatTooSmall);
  EXPECT_EQ(F("-1e-309", &s).w[0], 1u);  // the zero of its sign
  EXPECT_EQ(s, kFloatTooSmall);
  // A sign directly before the point is refused, though ".5" without a sign is accepted below.
  F("-.5", &s);
  EXPECT_EQ(s, kFloatSyntax);
  EXPECT_EQ(F(".5", &s), F("0.5"));
  EXPECT_EQ(s, kFloatOk);
  EXPECT_EQ(F("5.", &s), F("5"));
  EXPECT_EQ(s, kFloatOk);
  EXPECT_EQ(F("1.5F", &s), F("1.5"));
  EXPECT_EQ(s, kFloatOk);
  F("12f", &s);
  EXPECT_EQ(s, kFloatSyntax);
  F("1x", &s);
  EXPECT_EQ(s, kFloatSyntax);
  EXPECT_EQ(F("  2.5e1", &s), F("25"));
  EXPECT_EQ(F("1", &s), kFloatOk == s ? kFloatOne : kFloatZero);
}

TEST(SoftFloat, SixteenthDigitRounds) {
  // Fifteen digits are kept: 123456789012345 followed by a 6 rounds up to end in 346. The status
  // reports the loss, yet the value is usable.
  int s;
  SoftFloat f = F("123456789012345678", &s);  // 16th digit is 6
  EXPECT_EQ(s, kFloatPrecisionLost);
  EXPECT_EQ(T(f), "1.23456789012346E+17");
}

TEST(SoftFloat, Arithmetic) {
  SoftFloat one = F("1"), mone = F("-1"), two = F("2"), half = F("0.5"), zero = kFloatZero, r;
  float_add(&one, &mone, &r);
  EXPECT_TRUE(float_is_zero(r));
  float_multiply(&two, &half, &r);
  EXPECT_EQ(r, kFloatOne);
  // Division by zero takes its sign from the dividend here: 1/0 is positive infinity and -1/0
  // negative infinity.
  float_divide(&one, &zero, &r);
  EXPECT_EQ(r, kFloatPosInf);
  float_divide(&mone, &zero, &r);
  EXPECT_EQ(r, kFloatNegInf);
  // Bit 0 of w[0] is the sign, bits 1 to 11 are the exponent, and bits 12 to 31 hold fraction
  // bits, the highest four in 12 to 15. 0xffc therefore gives exponent 2046, one below the 2047 of
  // infinity, with every fraction bit set.
  SoftFloat big{{0xffcu | (0xffffu << 16) | (0xfu << 12), 0xffffffffu}};  // largest finite
  float_multiply(&big, &two, &r);
  EXPECT_EQ(r, kFloatPosInf);
  SoftFloat tiny{{0x2u, 0}}, four = F("4");  // smallest normal
  float_divide(&tiny, &four, &r);
  EXPECT_EQ(r, kFloatNegInf);
  SoftFloat a = F("1.5"), b = F("1");
  float_add(&a, &b, &r);
  EXPECT_EQ(T(r), "2.5");
  float_subtract(&b, &a, &r);
  EXPECT_EQ(T(r), "-0.5");
  SoftFloat x = F("7"), y = F("2");
  float_divide(&x, &y, &r);
  EXPECT_EQ(T(r), "3.5");
  float_multiply(&x, &y, &r);
  EXPECT_EQ(T(r), "14.0");
  EXPECT_EQ(float_compare(&x, &y), 1);
  EXPECT_EQ(float_compare(&y, &x), -1);
  EXPECT_EQ(float_compare(&x, &x), 0);
  SoftFloat third;
  SoftFloat three = F("3");
  float_divide(&one, &three, &third);
  EXPECT_EQ(T(third), "0.333333333333333");
}

TEST(SoftFloat, Conversions) {
  int32_t i;
  SoftFloat f = F("2.5");
  // The fraction is dropped toward zero: 2.5 gives 2 and -7.9 gives -7, not -8.
  EXPECT_EQ(float_to_int_rounded(&f, &i), 0);
  EXPECT_EQ(i, 2);
  f = F("-7.9");
  EXPECT_EQ(float_to_int_rounded(&f, &i), 0);
  EXPECT_EQ(i, -7);
  f = F("3e9");
  EXPECT_NE(float_to_int_rounded(&f, &i), 0);
  EXPECT_EQ(i, 0);
  uint32_t u;
  // The unsigned fraction is scaled by 2^32, so 0.5 becomes 0x80000000. The signed one below is
  // scaled by 2^31, so -0.5 becomes -0x40000000, which is 0xC0000000 in two's complement.
  f = F("0.5");
  float_to_unsigned(&f, &u);
  EXPECT_EQ(u, 0x80000000u);
  f = F("-0.5");
  float_to_signed(&f, &i);
  EXPECT_EQ(uint32_t(i), 0xC0000000u);
  f = F("1.0");
  EXPECT_EQ(float_to_single_bits(&f, &u), kSingleOne);
  f = F("1e39");
  EXPECT_EQ(float_to_single_bits(&f, &u), kSinglePosInf);
  EXPECT_EQ(float_to_single_checked(&f, &u), kFloatTooLarge);
  f = F("-1e39");
  EXPECT_EQ(float_to_single_checked(&f, &u), kFloatTooLarge);
  EXPECT_EQ(u, kSingleNegInf);
  // 1e-39 lies below the smallest normal single, about 1.18e-38, and is flushed to zero rather
  // than kept as a denormal.
  f = F("1e-39");
  EXPECT_EQ(float_to_single_checked(&f, &u), kFloatTooSmall);
  EXPECT_EQ(u, 0u);
  f = F("-1e-39");
  EXPECT_EQ(float_to_single_checked(&f, &u), kFloatTooSmall);
  EXPECT_EQ(u, 1u);  // the sign alone
  EXPECT_EQ(float_to_single_checked(&kFloatNegInf, &u), kFloatOk);
  EXPECT_EQ(u, kSingleNegInf);
  float_from_int(-5, &f);
  EXPECT_EQ(T(f), "-5.0");
  // The magnitude 2147483648 does not fit an int32_t, so this value catches a conversion that
  // negates in signed arithmetic.
  float_from_int(INT32_MIN, &f);
  EXPECT_EQ(T(f), "-2.147483648E+9");
  float_from_unsigned(4294967295u, &f);
  EXPECT_EQ(T(f), "4.294967295E+9");
  SoftFloat n;
  float_negate(&f, &n);
  EXPECT_EQ(T(n), "-4.294967295E+9");
}

// Single rounding and C's truncating conversions against the host's float.
TEST(SoftFloat, SingleRoundingAndTruncation) {
  // 16777217 and 16777219 lie halfway between two singles, and ties go to the even one: 16777216
  // and 16777220.
  const char* texts[] = {"0.1",  "1.0",    "3.14159265358979", "16777217",   "16777219",         "-2.5",
                         "1e30", "3.4e38", "1.17549435e-38",   "123456.789", "0.333333333333333"};
  for (const char* t : texts) {
    SoftFloat f = F(t), r;
    EXPECT_EQ(float_round_single(&f, &r), 0) << t;
    // The host's single of the same text, in the package's single layout.
    float host = std::strtof(t, nullptr);
    uint32_t bits;
    std::memcpy(&bits, &host, 4);
    // The host's IEEE layout is rearranged: sign to bit 0, exponent to bits 1 to 8, the upper
    // seven fraction bits to 9 to 15 and the lower sixteen to 16 to 31. For 1.0, 0x3F800000
    // becomes 0xFE.
    uint32_t expected =
        (bits >> 31) | (((bits >> 23) & 0xff) << 1) | (((bits >> 16) & 0x7f) << 9) | ((bits & 0xffff) << 16);
    uint32_t got;
    EXPECT_EQ(float_to_single_bits(&r, &got), expected) << t;
    SoftFloat again;  // a single value stays as it is
    float_round_single(&r, &again);
    EXPECT_EQ(again, r) << t;
  }
  SoftFloat big = F("1e39"), tiny = F("1e-39"), r;
  EXPECT_EQ(float_round_single(&big, &r), 1);
  EXPECT_EQ(r, kFloatPosInf);
  EXPECT_EQ(float_round_single(&tiny, &r), 2);
  EXPECT_TRUE(float_is_zero(r));
  struct {
    const char* text;
    int32_t i;
    int ok;
  } ints[] = {{"2.9", 2, 0},        {"-2.9", -2, 0},          {"0.99", 0, 0}, {"-2147483648", INT32_MIN, 0},
              {"2147483648", 0, 1}, {"8388607.5", 8388607, 0}};
  for (auto& c : ints) {
    SoftFloat f = F(c.text);
    // Starting from 123 shows that the call stores a result even when it fails, as 2147483648 must
    // leave 0.
    int32_t v = 123;
    EXPECT_EQ(float_to_int_truncated(&f, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.i) << c.text;
  }
  uint32_t u = 0;
  SoftFloat f = F("4294967295.5");
  EXPECT_EQ(float_to_unsigned_truncated(&f, &u), 0);
  EXPECT_EQ(u, 4294967295u);
  f = F("-1");
  EXPECT_EQ(float_to_unsigned_truncated(&f, &u), 1);
}

}  // namespace

TEST(SoftFloat, SinglesBackToSoftValues) {
  // Every single a value converts to comes back as the same single; the
  // texts are the host's own answers for those singles.
  const struct {
    const char* text;
    const char* back;
  } cases[] = {
      {"1.0", "1.0"}, {"-2.5", "-2.5"}, {"0.1", "0.100000001490116"}, {"3.4e38", "3.39999995214436E+38"}, {"0", "0"}};
  for (const auto& c : cases) {
    SoftFloat f = F(c.text), back;
    uint32_t bits = 0;
    float_to_single_bits(&f, &bits);
    // The way back widens exactly, so 0.1 shows the error of its 24-bit single, and converting
    // again must give the same bits.
    float_from_single_bits(bits, &back);
    EXPECT_EQ(T(back), c.back) << c.text;
    uint32_t again = 0;
    EXPECT_EQ(float_to_single_bits(&back, &again), bits) << c.text;
  }
  SoftFloat f;
  float_from_single_bits(kSinglePosInf, &f);
  EXPECT_EQ(f, kFloatPosInf);
  // The smallest denormal single, 2^-149.
  float_from_single_bits(1u << 16, &f);
  // Bit 16 is the lowest fraction bit of the single layout. Denormals are thus accepted on the way
  // in, although 1e-39 is flushed on the way out.
  EXPECT_EQ(T(f), "1.40129846432482E-45");
}
