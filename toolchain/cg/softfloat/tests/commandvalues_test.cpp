// The soft-float package against outside answers: the arithmetic's corner
// cases, decimal text both ways, and checks against the host's own IEEE
// arithmetic and strtod.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "softfloat.h"

namespace {

SoftFloat fromText(const char* text, int* status = nullptr) {
  SoftFloat f;
  const int s = float_from_text(text, &f);
  if (status) *status = s;
  return f;
}

std::string text(const SoftFloat& f) {
  char buffer[32];
  return float_to_text(&f, buffer);
}

// The soft value and the host's binary64 hold the same fields.
double toHost(const SoftFloat& f) {
  const uint64_t sign = f.w[0] & 1, exponent = (f.w[0] >> 1) & 0x7FF;
  const uint64_t fraction = (uint64_t((f.w[0] >> 12) & 0xF) << 48) | (uint64_t(f.w[0] >> 16) << 32) |
                            (uint64_t(f.w[1] & 0xFFFF) << 16) | uint64_t(f.w[1] >> 16);
  const uint64_t bits = sign << 63 | exponent << 52 | fraction;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

SoftFloat fromHost(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  SoftFloat f;
  f.w[0] = uint32_t(bits >> 63) | uint32_t((bits >> 52) & 0x7FF) << 1 | uint32_t((fraction >> 48) & 0xF) << 12 |
           uint32_t((fraction >> 32) & 0xFFFF) << 16;
  f.w[1] = uint32_t((fraction >> 16) & 0xFFFF) | uint32_t(fraction & 0xFFFF) << 16;
  return f;
}

// Distance in units of the last place between two finite doubles of one
// sign.
uint64_t ulps(double a, double b) {
  int64_t ia, ib;
  std::memcpy(&ia, &a, 8);
  std::memcpy(&ib, &b, 8);
  return ia > ib ? uint64_t(ia - ib) : uint64_t(ib - ia);
}

}  // namespace

TEST(CommandSoftDouble, ArithmeticCornerCases) {
  SoftFloat one, two, r;
  float_from_int(1, &one);
  float_from_int(2, &two);
  float_add(&one, &two, &r);
  EXPECT_EQ(toHost(r), 3.0);
  const SoftFloat a = fromText("0.1"), b = fromText("0.2");
  float_add(&a, &b, &r);
  EXPECT_LE(ulps(toHost(r), 0.1 + 0.2), 1u);

  SoftFloat zero = kFloatZero, minusOne;
  float_negate(&one, &minusOne);
  float_divide(&one, &zero, &r);
  EXPECT_EQ(r, kFloatPosInf);
  float_divide(&minusOne, &zero, &r);
  EXPECT_EQ(r, kFloatNegInf);
  float_divide(&zero, &zero, &r);
  EXPECT_EQ(r, kFloatZero);

  // Out of range either way is an infinity by the direction, not the sign.
  const SoftFloat huge = fromText("1e300"), tiny = fromText("1e-300");
  float_multiply(&huge, &huge, &r);
  EXPECT_EQ(r, kFloatPosInf);
  float_multiply(&tiny, &tiny, &r);
  EXPECT_EQ(r, kFloatNegInf);
  float_divide(&tiny, &huge, &r);
  EXPECT_EQ(r, kFloatNegInf);

  // Negated zero has its sign and still equals zero.
  SoftFloat minusZero;
  float_negate(&zero, &minusZero);
  EXPECT_EQ(minusZero.w[0], 1u);
  EXPECT_TRUE(float_is_zero(minusZero));
  EXPECT_EQ(float_compare(&minusZero, &zero), 0);
}

TEST(CommandSoftDouble, ConversionsToIntegers) {
  struct Case {
    const char* text;
    int32_t value;
    int sign;  // of the answer: 0 converted, 1 too small, -1 too large
  } cases[] = {
      {"2.9999999999999996", 3, 0},  {"1.9999999999999998", 2, 0}, {"0.7", 0, 1}, {"-2.5", -2, 0},
      {"2147483647", 2147483647, 0}, {"4294967296", 0, -1},
  };
  for (const Case& c : cases) {
    const SoftFloat f = fromText(c.text);
    int32_t v = 77;
    const int answer = float_to_int_rounded(&f, &v);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(answer > 0 ? 1 : answer < 0 ? -1 : 0, c.sign) << c.text;
  }
  SoftFloat f;
  float_from_int(INT32_MIN, &f);
  EXPECT_EQ(toHost(f), -2147483648.0);
  int32_t v = 77;
  EXPECT_LT(float_to_int_rounded(&f, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST(CommandSoftDouble, SinglePrecisionBothWays) {
  SoftFloat f = fromText("1.0");
  uint32_t bits = 0;
  EXPECT_EQ(float_to_single_bits(&f, &bits), kSingleOne);
  SoftFloat back;
  float_from_single_bits(kSingleOne, &back);
  EXPECT_EQ(back, kFloatOne);
  float_from_single_bits(kSingleNegInf, &back);
  EXPECT_EQ(back, kFloatNegInf);
  f = fromText("1e-50");
  EXPECT_EQ(float_to_single_bits(&f, &bits), 0u);
}

namespace {

// What the package says of a text that the host read as host, in the
// host's own type: too large where the host gave an infinity, too small
// and a zero of its sign where it gave a zero or a denormal, else the
// host's value.
template <class T>
void expectFromHost(T host, int& status, T& value) {
  status = kFloatOk;
  value = host;
  if (std::isinf(host)) status = kFloatTooLarge;
  if (host == 0 || std::fpclassify(host) == FP_SUBNORMAL) {
    status = kFloatTooSmall;
    value = std::copysign(T(0), host);
  }
}

}  // namespace

// Constants at and past each edge of the double and single ranges, both
// signs, against the host's strtod and strtof. The package has no
// denormals: where the host gives one (or a zero for a value that is not
// zero) the package gives the zero of the sign and says the value was too
// small; where the host gives an infinity the package gives the same one and
// says it was too large. The texts keep to 15 digits, which the package
// reads exactly.
TEST(CommandSoftDouble, ConstantsPastTheEdgesKeepTheirSign) {
  const char* doubles[] = {
      "1.79769313486231e308",  // just below the largest double
      "1.79769313486232e308",  // past it, rounds beyond
      "1e309",
      "1e400",
      "0.001e311",
      "2.22507385850721e-308",  // just above the smallest normal
      "2.2250738585072e-308",   // just below: a host denormal
      "10e-309",
      "100000e-313",
      "4.94065645841247e-324",
      "1e-324",
      "1e-400",
  };
  for (const char* body : doubles)
    for (const char* sign : {"", "-"}) {
      const std::string t = std::string(sign) + body;
      const double host = std::strtod(t.c_str(), nullptr);
      int expectedStatus;
      double expected;
      expectFromHost(host, expectedStatus, expected);
      int status = -1;
      const SoftFloat f = fromText(t.c_str(), &status);
      EXPECT_EQ(status, expectedStatus) << t;
      EXPECT_EQ(f, fromHost(expected)) << t << " gives " << toHost(f);
    }

  const char* singles[] = {
      "3.40282346638529e38",  // the largest single
      "3.4028235e38",         // past it, still nearer to it than beyond
      "3.4028236e38",
      "3.5e38",  // beyond
      "1e39",
      "1e309",
      "1.17549435082229e-38",  // the smallest normal single
      "1.1754942e-38",         // just below: a host denormal
      "1e-39",
      "1.40129846432482e-45",
      "1e-46",
      "1e-309",
  };
  for (const char* body : singles)
    for (const char* sign : {"", "-"}) {
      const std::string t = std::string(sign) + body;
      const float host = std::strtof(t.c_str(), nullptr);
      int expectedStatus;
      float expected;
      expectFromHost(host, expectedStatus, expected);
      // Out of the double range the text says so, and the single conversion
      // takes the infinity it gave as it is; a zero of either sign is the
      // single 0, as every zero converts.
      int textStatus = -1;
      const SoftFloat f = fromText(t.c_str(), &textStatus);
      if (textStatus == kFloatTooSmall) expected = 0.0f;
      uint32_t ieee;
      std::memcpy(&ieee, &expected, 4);
      uint32_t bits = 0;
      const int singleStatus = float_to_single_checked(&f, &bits);
      EXPECT_EQ(textStatus == kFloatOk ? singleStatus : textStatus, expectedStatus) << t;
      EXPECT_EQ(float_ieee_single(bits), ieee) << t;
    }
}

TEST(CommandSoftDouble, DecimalTextIn) {
  struct Case {
    const char* text;
    int status;
    double value;  // when the status is not a syntax error
  } cases[] = {
      {"1.5", kFloatOk, 1.5},
      {"1.5F", kFloatOk, 1.5},
      {"1.5 ", kFloatOk, 1.5},
      {"15F", kFloatSyntax, 0},
      {"-0.5e1", kFloatOk, -5.0},
      {"-.5", kFloatSyntax, 0},
      {"-", kFloatSyntax, 0},
      {"1e", kFloatSyntax, 0},
      {"1234567890123456789", kFloatPrecisionLost, 1.23456789012346e18},
      {"1e309", kFloatTooLarge, HUGE_VAL},
      {"1e-309", kFloatTooSmall, 0.0},
  };
  for (const Case& c : cases) {
    int status = -1;
    const SoftFloat f = fromText(c.text, &status);
    EXPECT_EQ(status, c.status) << c.text;
    if (c.status != kFloatSyntax) {
      EXPECT_EQ(toHost(f), c.value) << c.text;
    }
  }
  EXPECT_EQ(text(fromText("-0.5e1")), "-5.0");
}

TEST(CommandSoftDouble, DecimalTextOut) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},     {100.0, "100.0"}, {0.5, "0.5"}, {1234567.0, "1.234567E+6"}, {0.0001, "0.0001"},
      {1e-6, "1.0E-6"}, {-2.5, "-2.5"},   {0.0, "0"},   {HUGE_VAL, "+INF"},         {-HUGE_VAL, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(fromHost(c.value)), c.text) << c.value;
}

// Sums of same-signed values, products and quotients within the last bit
// of the host's IEEE results; decimal texts of up to 15 digits as strtod
// reads them.
TEST(CommandSoftDouble, AgreesWithTheHostWithinTheLastBit) {
  std::mt19937_64 random(56);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 5000; ++i) {
    const bool negative = random() & 1;
    double x = std::ldexp(mantissa(random), exponent(random));
    double y = std::ldexp(mantissa(random), exponent(random));
    if (negative) {
      x = -x;
      y = -y;
    }
    const SoftFloat a = fromHost(x), b = fromHost(y);
    SoftFloat r;
    float_add(&a, &b, &r);
    ASSERT_LE(ulps(toHost(r), x + y), 1u) << x << " + " << y;
    float_multiply(&a, &b, &r);
    ASSERT_LE(ulps(toHost(r), x * y), 1u) << x << " * " << y;
    float_divide(&a, &b, &r);
    ASSERT_LE(ulps(toHost(r), x / y), 1u) << x << " / " << y;
  }
  // Decimal texts come out correctly rounded, so equal to the host's.
  std::uniform_int_distribution<int> digits(1, 15), digit(0, 9), decimal(-290, 290);
  for (int i = 0; i < 5000; ++i) {
    std::string t = random() & 1 ? "-" : "";
    const int n = digits(random), point = int(random() % unsigned(n + 1));
    for (int k = 0; k < n; ++k) {
      if (k == point && k > 0) t += '.';
      t += char('0' + (k == 0 ? 1 + digit(random) % 9 : digit(random)));
    }
    if (random() & 1) t += "e" + std::to_string(decimal(random));
    int status = -1;
    const SoftFloat f = fromText(t.c_str(), &status);
    ASSERT_EQ(status, kFloatOk) << t;
    ASSERT_EQ(toHost(f), std::strtod(t.c_str(), nullptr)) << t;
  }
}
