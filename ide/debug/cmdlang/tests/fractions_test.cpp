// The fixed-point fractions: the documented examples, and every routine
// against 64-bit integer arithmetic, the conversions against the host's
// exact scaling by powers of two.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "hostdouble.h"
#include "softdouble.h"

namespace {

SoftDouble parse(const char* text) {
    SoftDouble f;
    parseDecimalNumber(text, f);
    return f;
}

}  // namespace

TEST(Fractions, TheExamples) {
    uint32_t r = 0;
    fractMul(0x40000000u, 0x40000000u, &r);
    EXPECT_EQ(r, 0x20000000u);  // 0.5 x 0.5
    fractMul(0x80000000u, 0x80000000u, &r);
    EXPECT_EQ(r, 0x7FFFFFFEu);  // -1.0 x -1.0 just below 1.0
    fractDiv(0x20000000u, 0x40000000u, &r);
    EXPECT_EQ(r, 0x40000000u);  // 0.25 / 0.5
    fractDiv(0x40000000u, 0x20000000u, &r);
    EXPECT_EQ(r, 0u);  // a quotient of 1 or more
    fractNegate(0x80000000u, &r);
    EXPECT_EQ(r, 0x7FFFFFFFu);
    EXPECT_EQ(fractCompare(0x7FFFFFFFu, 0x80000000u), -1);
    EXPECT_EQ(fractCompare(5, 5), 0);
    EXPECT_EQ(fractCompare(6, 5), 1);

    softDoubleToFract(parse("1.5"), &r);
    EXPECT_EQ(r, 0u);
    softDoubleToFract(parse("1.0"), &r);
    EXPECT_EQ(r, 0u);
    softDoubleToFract(parse("-1.0"), &r);
    EXPECT_EQ(r, 0x80000000u);
    softDoubleToFract(parse("-0.5"), &r);
    EXPECT_EQ(r, 0xC0000000u);
    softDoubleToUfract(parse("0.75"), &r);
    EXPECT_EQ(r, 0xC0000000u);
    softDoubleToUfract(parse("1e-12"), &r);
    EXPECT_EQ(r, 0u);

    SoftDouble f;
    fractToSoftDouble(0xC0000000u, &f);
    EXPECT_EQ(toHost(f), -0.5);
    fractToSoftDouble(0x80000000u, &f);
    EXPECT_EQ(toHost(f), -1.0);
    fractToSoftDouble(0, &f);
    EXPECT_TRUE(softDoubleIsZero(f));
    ufractToSoftDouble(1, &f);
    EXPECT_EQ(toHost(f), std::ldexp(1.0, -32));
}

// Fractions agree with 64-bit integer arithmetic, and the conversions are
// exact where they can be.
TEST(Fractions, AgreeWithSixtyFourBitIntegers) {
    std::mt19937 random(56);
    auto word = [&] {
        // Some small and some extreme words among the random ones.
        switch (random() % 8) {
            case 0: return uint32_t(random() % 4);
            case 1: return uint32_t(0x80000000u + random() % 4);
            case 2: return uint32_t(0xFFFFFFFFu - random() % 4);
            default: return uint32_t(random());
        }
    };
    for (int i = 0; i < 20000; ++i) {
        const uint32_t a = word(), b = word();
        uint32_t r = 0;
        ufractMul(a, b, &r);
        ASSERT_EQ(r, uint32_t((uint64_t(a) * b) >> 32)) << a << " " << b;
        ufractDiv(a, b, &r);
        const uint32_t quotient = (a == 0 || b == 0 || a >= b) ? 0 : uint32_t(((uint64_t(a) << 31) / b) << 1);
        ASSERT_EQ(r, quotient) << a << " " << b;

        // The signed forms: magnitudes (-1.0 made the largest positive
        // fraction), doubled, the unsigned result halved, then the sign.
        auto magnitude = [](uint32_t x) -> uint64_t {
            const int64_t v = int32_t(x);
            return v == INT32_MIN ? 0x7FFFFFFFu : uint64_t(v < 0 ? -v : v);
        };
        const bool negative = (int32_t(a) < 0) != (int32_t(b) < 0);
        const uint64_t ma = magnitude(a) * 2, mb = magnitude(b) * 2;
        auto withSign = [&](uint64_t m) {
            const uint32_t h = uint32_t(m >> 1);
            return negative ? (h == 0x80000000u ? 0x7FFFFFFFu : 0u - h) : h;
        };
        fractMul(a, b, &r);
        ASSERT_EQ(r, withSign((ma * mb) >> 32)) << a << " " << b;
        fractDiv(a, b, &r);
        const uint64_t q = (ma == 0 || mb == 0 || ma >= mb) ? 0 : ((ma << 31) / mb) << 1;
        ASSERT_EQ(r, withSign(q)) << a << " " << b;

        fractAdd(a, b, &r);
        ASSERT_EQ(r, uint32_t(uint64_t(a) + b));
        fractSub(a, b, &r);
        ASSERT_EQ(r, uint32_t(uint64_t(a) - b));
        const int64_t d = int32_t(a - b);
        ASSERT_EQ(fractCompare(a, b), d < 0 ? -1 : d > 0 ? 1 : 0);

        SoftDouble f;
        ufractToSoftDouble(a, &f);
        ASSERT_EQ(toHost(f), std::ldexp(double(a), -32)) << a;
        fractToSoftDouble(a, &f);
        ASSERT_EQ(toHost(f), std::ldexp(double(int32_t(a)), -31)) << a;
        // Back again: the signed conversion keeps 31 bits of magnitude.
        uint32_t back = 0;
        softDoubleToUfract(fromHost(std::ldexp(double(a), -32)), &back);
        ASSERT_EQ(back, a) << a;
        softDoubleToFract(fromHost(std::ldexp(double(int32_t(a)), -31)), &back);
        ASSERT_EQ(back, a) << a;
    }
}
