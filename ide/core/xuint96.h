// XuInt96: the IDE's 96-bit two's-complement integer.
//
// Numeric values of the description files (addresses, sizes, frequencies,
// serial numbers) travel as XuInt96 so that none is cut to 32 or 64 bits.
// Arithmetic wraps modulo 2^96. Comparisons are unsigned (a negative value is
// greater than every non-negative one) while products, quotients, toInt() and
// the decimal text are signed. Bit positions for testBit/setBit count from the
// top: 0 is the sign bit, 95 the lowest bit.
#pragma once
#include <cstdint>
#include <string>

class XuInt96 {
public:
    XuInt96() = default;
    XuInt96(unsigned value) : m_low(value) {}
    XuInt96(unsigned long long value)
        : m_middle(static_cast<std::uint32_t>(value >> 32)), m_low(static_cast<std::uint32_t>(value)) {}
    XuInt96(unsigned long value) : XuInt96(static_cast<unsigned long long>(value)) {}
    XuInt96(int value);
    // Signed 64-bit values, sign-extended.
    XuInt96(long long value);
    XuInt96(long value) : XuInt96(static_cast<long long>(value)) {}
    XuInt96(std::uint32_t high, std::uint32_t middle, std::uint32_t low) : m_high(high), m_middle(middle), m_low(low) {}

    XuInt96& assign(const XuInt96& other) { return *this = other; }
    void clear() { m_high = m_middle = m_low = 0; }

    std::uint32_t high() const { return m_high; }
    std::uint32_t middle() const { return m_middle; }
    std::uint32_t low() const { return m_low; }

    XuInt96 operator+(const XuInt96& other) const;
    XuInt96& operator+=(const XuInt96& other) { return *this = *this + other; }
    XuInt96 operator-(const XuInt96& other) const;
    XuInt96& operator-=(const XuInt96& other) { return *this = *this - other; }
    XuInt96& increment() { return *this += XuInt96(1u); }
    XuInt96& decrement() { return *this -= XuInt96(1u); }
    XuInt96& negate();
    XuInt96 operator*(const XuInt96& other) const;
    XuInt96& operator*=(const XuInt96& other) { return *this = *this * other; }
    // Signed quotient and remainder; the remainder is that of the magnitudes
    // (never negative). A zero divisor gives quotient 0 and remainder 0.
    static void divide(const XuInt96& dividend, const XuInt96& divisor, XuInt96& quotient, XuInt96& remainder);
    XuInt96 operator/(const XuInt96& other) const;
    XuInt96& operator/=(const XuInt96& other) { return *this = *this / other; }
    XuInt96 operator%(const XuInt96& other) const;
    XuInt96& operator&=(const XuInt96& other);

    // Logical shifts; a negative count shifts the other way.
    XuInt96 shiftLeft(int count) const;
    XuInt96 shiftRight(int count) const;
    XuInt96& operator<<=(int count) { return *this = shiftLeft(count); }

    bool isZero() const { return m_high == 0 && m_middle == 0 && m_low == 0; }
    bool isNegative() const { return (m_high & 0x80000000u) != 0; }
    bool isNonNegative() const { return !isNegative(); }
    bool operator==(const XuInt96& other) const = default;
    bool operator<(const XuInt96& other) const;
    bool operator>(const XuInt96& other) const { return other < *this; }
    bool operator>=(const XuInt96& other) const { return !(*this < other); }
    bool operator<=(const XuInt96& other) const { return !(other < *this); }
    bool testBit(int position) const;
    void setBit(int position, bool on);
    int toInt() const;

    void toHexString(std::string& out, bool padded = false) const;
    void toDecimalString(std::string& out) const;
    std::string toHex(bool padded = false) const;
    std::string toDecimal() const;
    bool parseHex(const std::string& text);
    bool parseDecimal(const std::string& text);

private:
    std::uint32_t m_high = 0;
    std::uint32_t m_middle = 0;
    std::uint32_t m_low = 0;
};

void toHexText(const XuInt96& value, std::string& out, bool padded = false);
void toDecimalText(const XuInt96& value, std::string& out);
bool parseHexText(XuInt96& value, const std::string& text);
bool parseDecimalText(XuInt96& value, const std::string& text);
