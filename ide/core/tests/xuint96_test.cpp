// 96-bit integers: arithmetic, shifts, bits and text.
#include <gtest/gtest.h>

#include "xuint96.h"

namespace {
// Checks a 96-bit integer held as three 32-bit words, given to the constructor from the highest to
// the lowest. Results wrap at 2^96, and negative numbers are in two's complement, so one bit
// pattern serves as signed or unsigned depending on the operation. Expected values are mostly
// spelled out as words so that carries between them show. The helper dec() builds values too large
// for a built-in type from decimal text and records a failure if the text does not parse.
XuInt96 dec(const std::string& s) {
    XuInt96 v;
    EXPECT_TRUE(v.parseDecimal(s)) << s;
    return v;
}
}  // namespace

TEST(XuInt96, ConstructionSignAndCompare) {
    const XuInt96 m1(-1);
    // A negative int is extended through all three words, so -1 is all ones.
    EXPECT_EQ(m1, XuInt96(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_TRUE(m1.isNegative());
    EXPECT_TRUE(m1 > XuInt96(1));  // comparisons are unsigned
    EXPECT_EQ(XuInt96(0x123456789ULL), XuInt96(0u, 1u, 0x23456789u));
    EXPECT_EQ(XuInt96(-2LL), XuInt96(-2));
    EXPECT_TRUE(XuInt96().isZero());
    EXPECT_EQ(XuInt96(-42).toInt(), -42);
    EXPECT_EQ(XuInt96(42).toInt(), 42);
}

TEST(XuInt96, AddSubtractCarry) {
    // The carry must leave the low word: 0xFFFFFFFF + 1 gives 1 in the middle word and 0 below.
    // With all words full it runs off the top and leaves zero.
    EXPECT_EQ(XuInt96(0u, 0u, 0xFFFFFFFFu) + XuInt96(1), XuInt96(0u, 1u, 0u));
    EXPECT_TRUE((XuInt96(-1) + XuInt96(1)).isZero());
    EXPECT_EQ(XuInt96(0u, 1u, 0u) - XuInt96(1), XuInt96(0u, 0u, 0xFFFFFFFFu));
    EXPECT_EQ(XuInt96(0) - XuInt96(1), XuInt96(-1));
    XuInt96 v(5);
    v.increment().increment();
    EXPECT_EQ(v, XuInt96(7));
    v.decrement();
    EXPECT_EQ(v, XuInt96(6));
    v.negate();
    EXPECT_EQ(v, XuInt96(-6));
    // This is -2^95, which has no positive counterpart. Inverting gives 0x7FFFFFFF and two words
    // of ones, and adding 1 leads back to the same value. A copy is negated because negate()
    // changes its object.
    XuInt96 most(0x80000000u, 0u, 0u);
    EXPECT_EQ(XuInt96(most).negate(), most);
}

TEST(XuInt96, MultiplyDivide) {
    // Quotients are cut toward zero, so -7 / 2 is -3. The remainder is that of the magnitudes, 7
    // and 2, hence 1 where the built-in operator would give -1.
    EXPECT_EQ(XuInt96(-7) / XuInt96(2), XuInt96(-3));
    EXPECT_EQ(XuInt96(-7) % XuInt96(2), XuInt96(1));
    EXPECT_EQ(XuInt96(7) / XuInt96(-2), XuInt96(-3));
    EXPECT_EQ(XuInt96(-7) * XuInt96(3), XuInt96(-21));
    EXPECT_EQ(XuInt96(-7) * XuInt96(-3), XuInt96(21));
    // (2^64 + 3) * (2^32 + 5) = 2^96 (dropped) + 5*2^64 + 3*2^32 + 15
    EXPECT_EQ(XuInt96(1u, 0u, 3u) * XuInt96(0u, 1u, 5u), XuInt96(5u, 3u, 15u));
    const XuInt96 big = dec("12345678901234567890123");
    XuInt96 q, r;
    // One call yields both results, with a dividend beyond 64 bits so that more than the low two
    // words take part.
    XuInt96::divide(big, XuInt96(1000), q, r);
    EXPECT_EQ(q.toDecimal(), "12345678901234567890");
    EXPECT_EQ(r, XuInt96(123));
    XuInt96::divide(XuInt96(0), XuInt96(3), q, r);
    EXPECT_TRUE(q.isZero() && r.isZero());
    XuInt96 w(100);
    w /= XuInt96(7);
    EXPECT_EQ(w, XuInt96(14));
    w *= XuInt96(3);
    EXPECT_EQ(w, XuInt96(42));
}

TEST(XuInt96, ShiftsAndBits) {
    const XuInt96 one(1);
    EXPECT_EQ(one.shiftLeft(32), XuInt96(0u, 1u, 0u));
    EXPECT_EQ(one.shiftLeft(95), XuInt96(0x80000000u, 0u, 0u));
    // A shift by the full width must give zero.
    EXPECT_TRUE(one.shiftLeft(96).isZero());
    // 68 is two whole words and 4 bits, so the 1 lands in the top word as 0x10. Likewise 40 is one
    // word and 8 bits, giving 0x100 in the middle.
    EXPECT_EQ(one.shiftLeft(68), XuInt96(0x10u, 0u, 0u));
    EXPECT_EQ(one.shiftLeft(40), XuInt96(0u, 0x100u, 0u));
    EXPECT_EQ(XuInt96(0u, 0u, 0x80000001u).shiftLeft(1), XuInt96(0u, 1u, 2u));
    const XuInt96 pattern(0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u);
    // A negative count shifts the other way.
    EXPECT_EQ(pattern.shiftLeft(-4), pattern.shiftRight(4));
    EXPECT_EQ(pattern.shiftRight(4), XuInt96(0x01234567u, 0x89ABCDEFu, 0x00FEDCBAu));
    EXPECT_EQ(XuInt96(-1).shiftRight(95), one);  // logical: the sign is not copied
    EXPECT_EQ(pattern.shiftRight(64), XuInt96(0u, 0u, 0x12345678u));
    XuInt96 s(3);
    s <<= 2;
    EXPECT_EQ(s, XuInt96(12));

    XuInt96 b;
    // Bits are numbered from the top: bit 0 is the sign and bit 95 has the value 1.
    b.setBit(0, true);
    EXPECT_TRUE(b.isNegative());
    EXPECT_TRUE(b.testBit(0));
    b.setBit(95, true);
    EXPECT_EQ(b.low(), 1u);
    b.setBit(0, false);
    EXPECT_EQ(b, one);
    XuInt96 m(-1);
    m &= XuInt96(0u, 0xFFu, 0xF0u);
    EXPECT_EQ(m, XuInt96(0u, 0xFFu, 0xF0u));
}

TEST(XuInt96, TextForms) {
    EXPECT_EQ(XuInt96(0u, 1u, 0u).toHex(), "100000000");
    // Padding fills up to 24 digits, eight for each word. Without it leading zeros are dropped,
    // but zeros inside the number must stay, as in the 1 followed by an empty middle word below.
    EXPECT_EQ(XuInt96(0u, 1u, 0u).toHex(true), "000000000000000100000000");
    EXPECT_EQ(XuInt96(0).toHex(), "0");
    EXPECT_EQ(XuInt96(1u, 0u, 0xABu).toHex(), "100000000000000AB");
    EXPECT_EQ(XuInt96(-42).toDecimal(), "-42");
    EXPECT_EQ(XuInt96(0).toDecimal(), "0");
    std::string out = "junk";
    toDecimalText(XuInt96(-1), out);
    EXPECT_EQ(out, "-1");

    struct HexCase {
        const char* text;
        bool ok;
        XuInt96 value;
    } hexCases[] = {
        {"0XFF", true, XuInt96(255)},       {"ff", true, XuInt96(255)},
        {" 12 34 ", true, XuInt96(0x1234)}, {"", true, XuInt96(0)},
        {"0x", true, XuInt96(0)},           {"FFFFFFFFFFFFFFFFFFFFFFFF", true, XuInt96(-1)},
        {"G1", false, XuInt96(77)},         {"1000000000000000000000000", false, XuInt96(77)},
    };
    // Each value starts at 77, so the failing cases show that a refused text leaves the number
    // unchanged. Spaces are skipped, and an empty text or a bare "0x" counts as 0. 24 digits fill
    // the number exactly; 25 are refused.
    for (const HexCase& c : hexCases) {
        XuInt96 v(77);
        EXPECT_EQ(v.parseHex(c.text), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }

    XuInt96 v(9);
    EXPECT_TRUE(parseDecimalText(v, "-5"));
    EXPECT_EQ(v, XuInt96(-5));
    EXPECT_TRUE(v.isNegative());
    EXPECT_FALSE(v.parseDecimal("+5"));
    EXPECT_FALSE(v.parseDecimal("1.5"));
    EXPECT_EQ(v, XuInt96(-5));
    // The limit is the number of digits, not the value: these 29 digits are accepted and wrap to
    // 0, while 30 are refused.
    EXPECT_TRUE(v.parseDecimal("79228162514264337593543950336"));  // 2^96
    EXPECT_TRUE(v.isZero());
    EXPECT_FALSE(v.parseDecimal("100000000000000000000000000000"));  // 30 digits
    const std::string max = "39614081257132168796771975167";         // 2^95 - 1
    // The largest positive value and its negative must both survive the way to text and back.
    EXPECT_EQ(dec(max).toDecimal(), max);
    EXPECT_EQ(dec("-" + max).toDecimal(), "-" + max);
}
