// SoftDouble's arithmetic: the documented corner cases, the guard word of
// addition and subtraction, the exponent's limits, the conversions to and
// from integers and singles, and products and quotients against the host's
// IEEE arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "hostdouble.h"
#include "softdouble.h"

namespace {

SoftDouble add(double a, double b) {
    SoftDouble r;
    softDoubleAdd(fromHost(a), fromHost(b), r);
    return r;
}
SoftDouble sub(double a, double b) {
    SoftDouble r;
    softDoubleSub(fromHost(a), fromHost(b), r);
    return r;
}
SoftDouble mul(double a, double b) {
    SoftDouble r;
    softDoubleMul(fromHost(a), fromHost(b), r);
    return r;
}
SoftDouble div(double a, double b) {
    SoftDouble r;
    softDoubleDiv(fromHost(a), fromHost(b), r);
    return r;
}

const double kSmallest = std::ldexp(1.0, -1022);  // exponent field 1
const double kLargest = std::ldexp(2.0 - std::ldexp(1.0, -52), 1023);

}  // namespace

TEST(SoftDouble, TheConstantsAreTheirValues) {
    EXPECT_EQ(toHost(kSoftDoubleOne), 1.0);
    EXPECT_EQ(toHost(kSoftDoublePlusInfinity), HUGE_VAL);
    EXPECT_EQ(toHost(kSoftDoubleMinusInfinity), -HUGE_VAL);
    EXPECT_TRUE(softDoubleIsZero(kSoftDoubleZero));
    EXPECT_TRUE(softDoubleIsInfinite(kSoftDoubleMinusInfinity));
    EXPECT_FALSE(softDoubleIsInfinite(fromHost(kLargest)));
    SoftDouble one;
    softDoubleFromFloat32(kSoftFloat32One, one);
    EXPECT_EQ(one, kSoftDoubleOne);
}

TEST(SoftDouble, SumsTruncateBehindTheGuardWord) {
    EXPECT_EQ(toHost(add(1, 2)), 3.0);
    // 0.1 + 0.2 truncates: at most the last bit below the rounded sum.
    const double s = toHost(add(0.1, 0.2));
    EXPECT_LE(ulps(s, 0.1 + 0.2), 1u);
    EXPECT_LE(s, 0.1 + 0.2);
    // The bits of the smaller operand below the larger one's significand
    // reach the difference through the guard word.
    EXPECT_EQ(toHost(sub(1.0, std::ldexp(1.0, -53))), std::nextafter(1.0, 0.0));
    EXPECT_EQ(toHost(sub(1.0, std::ldexp(1.25, -53))), 1.0 - std::ldexp(1.0, -52));  // truncated down
    EXPECT_LT(toHost(sub(1.0, 1e-18)), 1.0);
    EXPECT_EQ(toHost(sub(1.0, 1e-18)), std::nextafter(1.0, 0.0));
    // Bits beyond the guard word are gone.
    EXPECT_EQ(toHost(sub(1.0, std::ldexp(1.0, -80))), 1.0);
    // Signs: each combination, and a sum of zero is +0.
    EXPECT_EQ(toHost(add(-1.5, -2.25)), -3.75);
    EXPECT_EQ(toHost(add(-1.5, 2.25)), 0.75);
    EXPECT_EQ(toHost(add(1.5, -2.25)), -0.75);
    EXPECT_EQ(add(2.5, -2.5), kSoftDoubleZero);
    EXPECT_EQ(add(-2.5, 2.5), kSoftDoubleZero);
    // A zero operand gives the other one; an infinity stays.
    EXPECT_EQ(toHost(add(0.0, -7.0)), -7.0);
    EXPECT_EQ(add(HUGE_VAL, 1.0), kSoftDoublePlusInfinity);
    EXPECT_EQ(add(1.0, -HUGE_VAL), kSoftDoubleMinusInfinity);
}

TEST(SoftDouble, ResultsBeyondTheExponentRangeAreInfinities) {
    // Too large gives plus infinity and too small minus infinity, whatever
    // the sign of the value.
    EXPECT_EQ(mul(kLargest, 2.0), kSoftDoublePlusInfinity);
    EXPECT_EQ(mul(-kLargest, 2.0), kSoftDoublePlusInfinity);
    EXPECT_EQ(mul(kSmallest, 0.5), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(kSmallest, 4.0), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(kSmallest, -4.0), kSoftDoubleMinusInfinity);
    EXPECT_EQ(add(kLargest, kLargest), kSoftDoublePlusInfinity);
    EXPECT_EQ(sub(kSmallest * 1.5, kSmallest), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(kLargest, 0.25), kSoftDoublePlusInfinity);
    // 3e-308 / 1.5: the quotient's significand is below 1 and the
    // exponent then falls below the limit.
    EXPECT_EQ(div(3e-308, 1.5), kSoftDoubleMinusInfinity);
    // A quotient of 1 or more whose exponents differ by the limit would
    // get the exponent field 0 (or 2047): out of range as well.
    EXPECT_EQ(div(3e-308, 2.0), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(std::ldexp(1.5, 1023), 0.5), kSoftDoublePlusInfinity);
    // Within the range they are exact.
    EXPECT_EQ(toHost(div(3e-308, 0.75)), 3e-308 / 0.75);
    EXPECT_EQ(toHost(mul(kSmallest, 1.0)), kSmallest);
}

// An infinity stays the answer: a value that left the range does not
// come back into it through a product or quotient.
TEST(SoftDouble, InfinitiesStayInfinities) {
    EXPECT_EQ(mul(HUGE_VAL, 0.5), kSoftDoublePlusInfinity);
    EXPECT_EQ(mul(2.0, -HUGE_VAL), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(-HUGE_VAL, 4.0), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(1.0, HUGE_VAL), kSoftDoublePlusInfinity);
    EXPECT_EQ(div(HUGE_VAL, -HUGE_VAL), kSoftDoublePlusInfinity);
    EXPECT_EQ(mul(HUGE_VAL, 0.0), kSoftDoubleZero);  // a zero operand first
    EXPECT_EQ(div(0.0, HUGE_VAL), kSoftDoubleZero);
    EXPECT_EQ(div(HUGE_VAL, 0.0), kSoftDoublePlusInfinity);
}

TEST(SoftDouble, DivisionByZero) {
    EXPECT_EQ(div(1.0, 0.0), kSoftDoublePlusInfinity);
    EXPECT_EQ(div(-1.0, 0.0), kSoftDoubleMinusInfinity);
    EXPECT_EQ(div(0.0, 0.0), kSoftDoubleZero);
    EXPECT_EQ(div(0.0, 5.0), kSoftDoubleZero);
    EXPECT_EQ(mul(-0.0, 5.0), kSoftDoubleZero);
}

TEST(SoftDouble, ComparisonIsTheSignOfTheDifference) {
    EXPECT_EQ(softDoubleCompare(fromHost(1.0), fromHost(2.0)), -1);
    EXPECT_EQ(softDoubleCompare(fromHost(2.0), fromHost(1.0)), 1);
    EXPECT_EQ(softDoubleCompare(fromHost(2.0), fromHost(2.0)), 0);
    SoftDouble minusZero;
    softDoubleNegate(kSoftDoubleZero, minusZero);
    EXPECT_TRUE(softDoubleIsZero(minusZero));
    EXPECT_TRUE(softDoubleIsNegative(minusZero));
    EXPECT_EQ(softDoubleCompare(minusZero, kSoftDoubleZero), 0);
    // Finite values whose difference is beyond the range still compare
    // by which is the greater.
    EXPECT_EQ(softDoubleCompare(fromHost(3e-308), fromHost(2.9e-308)), 1);
    EXPECT_EQ(softDoubleCompare(fromHost(2.9e-308), fromHost(3e-308)), -1);
    EXPECT_EQ(softDoubleCompare(fromHost(-1e308), fromHost(1e308)), -1);
    EXPECT_EQ(softDoubleCompare(fromHost(1e308), fromHost(-1e308)), 1);
    EXPECT_EQ(softDoubleCompare(fromHost(-HUGE_VAL), fromHost(5.0)), -1);
}

TEST(SoftDouble, IntegersIn) {
    struct Case {
        int32_t n;
        double value;
    } cases[] = {{0, 0.0}, {1, 1.0}, {-1, -1.0}, {175, 175.0}, {INT32_MAX, 2147483647.0}, {INT32_MIN, -2147483648.0}};
    for (const Case& c : cases) {
        SoftDouble f;
        softDoubleFromInt(c.n, f);
        EXPECT_EQ(toHost(f), c.value) << c.n;
    }
    SoftDouble zero;
    softDoubleFromInt(0, zero);
    EXPECT_EQ(zero, kSoftDoubleZero);
}

TEST(SoftDouble, IntegersOut) {
    struct Case {
        double value;
        int32_t result;
        int answer;  // 0 converted, 1 positive code (below 1), -1 negative code (too large)
    } cases[] = {
        {2.9999999999999996, 3, 0},
        {1.9999999999999998, 2, 0},  // the added one carries through the shifted-out ones
        {0.7, 0, 1},
        {-2.5, -2, 0},
        {262.5, 262, 0},
        {-7.9, -7, 0},
        {536870912.5, 536870913, 0},    // one bit below the units: half rounds up
        {1073741824.0, 1073741824, 0},  // from 2^30 no bit is shifted out: nothing is added
        {2147483647.0, 2147483647, 0},
        {2147483647.5, 2147483647, 0},
        {-2147483647.5, -2147483647, 0},
        {2147483648.0, 0, -1},
        {-2147483648.0, 0, -1},  // only magnitudes below 2^31 convert
        {4294967296.0, 0, -1},
        {0.0, 0, 1},
    };
    for (const Case& c : cases) {
        int32_t v = 77;
        const int answer = softDoubleToInt(fromHost(c.value), v);
        EXPECT_EQ(v, c.result) << c.value;
        EXPECT_EQ(answer > 0 ? 1 : answer < 0 ? -1 : 0, c.answer) << c.value;
    }
}

TEST(SoftDouble, SinglesBothWays) {
    struct Case {
        double value;
        uint32_t ieee;
    } cases[] = {
        {1.0, 0x3F800000u},      {-2.5, 0xC0200000u},      {0.1, 0x3DCCCCCDu},  // rounded up by the next bit
        {1e39, 0x7F800000u},                            // beyond the single exponent: plus infinity
        {-1e39, 0x7F800000u},    {1e-39, 0xFF800000u},  // below it: minus infinity
        {HUGE_VAL, 0x7F800000u}, {-HUGE_VAL, 0xFF800000u}, {0.0, 0u},
    };
    for (const Case& c : cases) {
        SoftFloat32 w = 0;
        softDoubleToFloat32(fromHost(c.value), w);
        EXPECT_EQ(ieeeSingleOfSoftFloat32(w), c.ieee) << c.value;
    }
    SoftFloat32 w = 0;
    softDoubleToFloat32(kSoftDoubleOne, w);
    EXPECT_EQ(w, kSoftFloat32One);
    // The largest single exponent with a fraction that rounds up leaves
    // the range rather than wrapping to the smallest.
    softDoubleToFloat32(fromHost(std::ldexp(2.0 - std::ldexp(1.0, -30), 128)), w);
    EXPECT_EQ(w, kSoftFloat32PlusInfinity);

    SoftDouble back;
    softDoubleFromFloat32(kSoftFloat32MinusInfinity, back);
    EXPECT_EQ(back, kSoftDoubleMinusInfinity);
    softDoubleFromFloat32(softFloat32OfIeeeSingle(0xC0200000u), back);
    EXPECT_EQ(toHost(back), -2.5);
    softDoubleFromFloat32(softFloat32OfIeeeSingle(0x80000000u), back);
    EXPECT_TRUE(softDoubleIsZero(back));
    // Every normal single converts exactly and back.
    std::mt19937 random(216);
    for (int i = 0; i < 20000; ++i) {
        uint32_t ieee = random();
        const uint32_t e = (ieee >> 23) & 0xFF;
        if (e == 0 || e == 255) continue;
        float f;
        std::memcpy(&f, &ieee, 4);
        softDoubleFromFloat32(softFloat32OfIeeeSingle(ieee), back);
        ASSERT_EQ(toHost(back), double(f)) << std::hex << ieee;
        softDoubleToFloat32(back, w);
        ASSERT_EQ(ieeeSingleOfSoftFloat32(w), ieee);
    }
}

// Products and quotients round half up, so they are within the last bit of
// the host's correctly rounded IEEE results; a sum of two values of one
// sign truncates, so it is the rounded sum or the value one bit below it.
TEST(SoftDouble, AgreesWithTheHostWithinTheLastBit) {
    std::mt19937_64 random(216);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int i = 0; i < 20000; ++i) {
        const bool negative = random() & 1;
        double x = std::ldexp(mantissa(random), exponent(random));
        double y = std::ldexp(mantissa(random), exponent(random));
        if (negative) {
            x = -x;
            y = -y;
        }
        ASSERT_LE(ulps(toHost(add(x, y)), x + y), 1u) << x << " + " << y;
        ASSERT_LE(std::fabs(toHost(add(x, y))), std::fabs(x + y)) << x << " + " << y;
        ASSERT_LE(ulps(toHost(mul(x, y)), x * y), 1u) << x << " * " << y;
        ASSERT_LE(ulps(toHost(div(x, y)), x / y), 1u) << x << " / " << y;
    }
}
