// Decimal text in and out of SoftDouble: the number syntax, fifteen
// significant digits, the powers-of-ten table and its scaling, the
// infinities, and the written forms; checked against the host's strtod
// where the table's scaling must come close to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "hostdouble.h"
#include "softdouble.h"

namespace {

SoftDouble parse(const std::string& text, int* code = nullptr) {
    SoftDouble f;
    const int c = parseDecimalNumber(text.c_str(), f);
    if (code) *code = c;
    return f;
}

}  // namespace

TEST(DecimalText, TheNumberSyntax) {
    struct Case {
        const char* text;
        int code;
        double value;  // when the code is not kDecimalNotANumber
    } cases[] = {
        {"1.5", kDecimalExact, 1.5},
        {"1.5F", kDecimalExact, 1.5},
        {"1.5l", kDecimalExact, 1.5},
        {"1.5 ", kDecimalExact, 1.5},
        {"  1.5", kDecimalExact, 1.5},
        {"15F", kDecimalNotANumber, 0},  // a suffix needs a point or an exponent before it
        {"1e2F", kDecimalExact, 100.0},
        {"-0.5e1", kDecimalExact, -5.0},
        {"+2.", kDecimalExact, 2.0},
        {".25", kDecimalExact, 0.25},
        {"3.e-1", kDecimalExact, 0.3},
        {"-.5", kDecimalNotANumber, 0},  // a sign must be followed by a digit
        {"-", kDecimalNotANumber, 0},
        {"1e", kDecimalNotANumber, 0},
        {"1e+", kDecimalNotANumber, 0},
        {"1.5x", kDecimalNotANumber, 0},
        {"1.5m", kDecimalNotANumber, 0},  // character codes of 109 and above are no part of a number
        {"1 5", kDecimalExact, 1.0},      // a blank ends the number
        {"1.5F5", kDecimalExact, 1.5},    // after a suffix the number ends at the next character
        {"", kDecimalNotANumber, 0},
        {"0", kDecimalExact, 0.0},
        {"0.000", kDecimalExact, 0.0},
        {"1e0", kDecimalExact, 1.0},
    };
    for (const Case& c : cases) {
        int code = -1;
        const SoftDouble f = parse(c.text, &code);
        EXPECT_EQ(code, c.code) << '"' << c.text << '"';
        if (c.code != kDecimalNotANumber) {
            EXPECT_EQ(toHost(f), c.value) << c.text;
        }
    }
}

TEST(DecimalText, FifteenSignificantDigitsRoundedByTheSixteenth) {
    int code = -1;
    // Nineteen digits keep fifteen, rounded by the sixteenth.
    EXPECT_EQ(toHost(parse("1234567890123456789", &code)), 1.23456789012346e18);
    EXPECT_EQ(code, kDecimalRounded);
    EXPECT_EQ(toHost(parse("1234567890123454999", &code)), 1.23456789012345e18);
    EXPECT_EQ(toHost(parse("0.0001234567890123456", &code)), toHost(parse("0.000123456789012346")));
    EXPECT_EQ(code, kDecimalRounded);
    // Leading zeros are not significant.
    EXPECT_EQ(toHost(parse("000000000000000000001.5", &code)), 1.5);
    EXPECT_EQ(code, kDecimalExact);
    // A sixteenth digit rounds fifteen nines up to a sixteen-digit integer.
    EXPECT_EQ(toHost(parse("9999999999999999", &code)), 1e16);

    DecimalAccumulator a;
    int c = kDecimalExact;
    for (int i = 0; i < 15; ++i) EXPECT_EQ(accumulateDecimalDigit(7, a, c), 1);
    EXPECT_EQ(c, kDecimalExact);
    EXPECT_EQ(accumulateDecimalDigit(5, a, c), 0);
    EXPECT_EQ(c, kDecimalRounded);
    SoftDouble v;
    softDoubleFromMantissa(v, a);
    EXPECT_EQ(toHost(v), 777777777777778.0);
    EXPECT_EQ(a.piece[0] | a.piece[1] | a.piece[2] | a.piece[3], 0u);
}

TEST(DecimalText, TheExponentsLimits) {
    int code = -1;
    EXPECT_EQ(parse("1e309", &code), kSoftDoublePlusInfinity);
    EXPECT_EQ(code, kDecimalOverflow);
    EXPECT_EQ(parse("1e-309", &code), kSoftDoubleMinusInfinity);
    EXPECT_EQ(code, kDecimalUnderflow);
    EXPECT_EQ(parse("-1e309", &code), kSoftDoublePlusInfinity);
    EXPECT_EQ(parse("0.1e-308", &code), kSoftDoubleMinusInfinity);
    EXPECT_EQ(code, kDecimalUnderflow);
    EXPECT_EQ(parse("9e308", &code), kSoftDoublePlusInfinity);
    EXPECT_EQ(code, kDecimalOverflow);
    EXPECT_EQ(parse("1e-600", &code), kSoftDoubleMinusInfinity);
    EXPECT_EQ(code, kDecimalUnderflow);
    // The scale counts the digits after the point as well: what decides is
    // whether the value is in range. These are.
    EXPECT_EQ(toHost(parse("1.13937373572616E-300", &code)), 1.13937373572616E-300);
    EXPECT_EQ(code, kDecimalExact);
    EXPECT_LE(ulps(toHost(parse("22.5e-309", &code)), 2.25e-308), 2u);
    EXPECT_EQ(code, kDecimalExact);
    EXPECT_EQ(toHost(parse("1e308", &code)), 1e308);
    EXPECT_EQ(code, kDecimalExact);
    EXPECT_EQ(toHost(parse("0e999")), 0.0);  // zero is not scaled
    // Exponents wrap modulo 65536.
    EXPECT_EQ(toHost(parse("1e65537")), 10.0);
}

TEST(DecimalText, TheTableScalesOnePowerPerBit) {
    // Each entry is the nearest binary64 value of its power.
    for (int i = 0; i < 9; ++i) {
        const std::string text = "1e" + std::to_string(1 << i);
        EXPECT_EQ(toHost(parse(text)), std::strtod(text.c_str(), nullptr)) << text;
    }
    // 1.0e-30 is 10 / 10^31, scaled by five entries; 10.0e-31 is 100 /
    // 10^32, by one: the roundings differ.
    EXPECT_NE(parse("1.0e-30"), parse("10.0e-31"));
    SoftDouble expected = fromHost(10.0), power;
    for (const char* p : {"1e1", "1e2", "1e4", "1e8", "1e16"}) {
        power = parse(p);
        softDoubleDiv(expected, power, expected);
    }
    EXPECT_EQ(parse("1.0e-30"), expected);
    softDoubleDiv(fromHost(100.0), parse("1e32"), expected);
    EXPECT_EQ(parse("10.0e-31"), expected);
    // Integers of up to fifteen digits need no scaling and are exact.
    EXPECT_EQ(toHost(parse("123456789012345")), 123456789012345.0);
}

// The table's scaling rounds once per entry used, so a text lands within a
// few units of the last place of the correctly rounded value.
TEST(DecimalText, CloseToTheHostsReading) {
    std::mt19937_64 random(217);
    std::uniform_int_distribution<int> digits(1, 15), digit(0, 9), decimal(-290, 290);
    for (int i = 0; i < 20000; ++i) {
        std::string t = random() & 1 ? "-" : "";
        const int n = digits(random), point = int(random() % unsigned(n + 1));
        for (int k = 0; k < n; ++k) {
            if (k == point && k > 0) t += '.';
            t += char('0' + (k == 0 ? 1 + digit(random) % 9 : digit(random)));
        }
        if (random() & 1) t += "e" + std::to_string(decimal(random));
        int code = -1;
        const double soft = toHost(parse(t, &code));
        ASSERT_EQ(code, kDecimalExact) << t;
        ASSERT_LE(ulps(soft, std::strtod(t.c_str(), nullptr)), 8u) << t;
    }
}

TEST(DecimalText, WrittenForms) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {100.0, "100.0"},
        {0.5, "0.5"},
        {1234567.0, "1.234567E+6"},
        {0.0001, "0.0001"},
        {1e-6, "1.0E-6"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {HUGE_VAL, "+INF"},
        {-HUGE_VAL, "-INF"},
        {262.5, "262.5"},
        {123456.0, "123456.0"},
        {0.1, "0.1"},
        {1e300, "1.0E+300"},
        {2.2250738585072014e-308, "2.2250738585072E-308"},
        {1e-5, "0.00001"},
        {0.00012, "0.00012"},
        {1.5e6, "1.5E+6"},
        {999999.0, "999999.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDecimalNumber(fromHost(c.value)), c.text) << c.value;
}

// Written with fifteen digits and read again, a value comes back within
// the fifteenth digit.
TEST(DecimalText, WrittenAndReadAgain) {
    std::mt19937_64 random(2171);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 5000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        const std::string text = formatDecimalNumber(fromHost(v));
        int code = -1;
        const double back = toHost(parse(text, &code));
        ASSERT_NE(code, kDecimalNotANumber) << text;
        ASSERT_LE(std::fabs(back - v), std::fabs(v) * 2e-14) << v << " " << text;
    }
}
