// XuInt96 arithmetic, shifts and text forms.
#include "xuint96.h"

#include <cstdio>

#include "xustring.h"

namespace {
using u64 = std::uint64_t;
XuInt96 magnitude(const XuInt96& v) {
    XuInt96 m = v;
    if (m.isNegative()) m.negate();
    return m;
}
}  // namespace

XuInt96::XuInt96(int value)
    : m_high(value < 0 ? 0xFFFFFFFFu : 0u),
      m_middle(value < 0 ? 0xFFFFFFFFu : 0u),
      m_low(static_cast<std::uint32_t>(value)) {}

XuInt96::XuInt96(long long value)
    : m_high(value < 0 ? 0xFFFFFFFFu : 0u),
      m_middle(static_cast<std::uint32_t>(static_cast<u64>(value) >> 32)),
      m_low(static_cast<std::uint32_t>(value)) {}

XuInt96 XuInt96::operator+(const XuInt96& o) const {
    const u64 low = u64{m_low} + o.m_low;
    const u64 middle = u64{m_middle} + o.m_middle + (low >> 32);
    const u64 high = u64{m_high} + o.m_high + (middle >> 32);
    return XuInt96(static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(middle),
                   static_cast<std::uint32_t>(low));
}

XuInt96 XuInt96::operator-(const XuInt96& o) const {
    const u64 low = u64{m_low} - o.m_low;
    const u64 borrowLow = (low >> 63) & 1;
    const u64 middle = u64{m_middle} - o.m_middle - borrowLow;
    const u64 borrowMiddle = (middle >> 63) & 1;
    const u64 high = u64{m_high} - o.m_high - borrowMiddle;
    return XuInt96(static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(middle),
                   static_cast<std::uint32_t>(low));
}

XuInt96& XuInt96::negate() {
    m_high = ~m_high;
    m_middle = ~m_middle;
    m_low = ~m_low;
    return increment();
}

XuInt96 XuInt96::operator*(const XuInt96& other) const {
    const XuInt96 a = magnitude(*this);
    const XuInt96 b = magnitude(other);
    const bool negative = isNegative() != other.isNegative();
    auto at = [](u64 product, int offset) {
        return XuInt96(static_cast<unsigned long long>(product)).shiftLeft(offset);
    };
    XuInt96 sum = at(u64{a.m_low} * b.m_low, 0);
    sum += at(u64{a.m_low} * b.m_middle, 32);
    sum += at(u64{a.m_middle} * b.m_low, 32);
    sum += at(u64{a.m_low} * b.m_high, 64);
    sum += at(u64{a.m_middle} * b.m_middle, 64);
    sum += at(u64{a.m_high} * b.m_low, 64);
    if (negative) sum.negate();
    return sum;
}

void XuInt96::divide(const XuInt96& dividend, const XuInt96& divisor, XuInt96& quotient, XuInt96& remainder) {
    const XuInt96 n = magnitude(dividend);
    const XuInt96 d = magnitude(divisor);
    const bool negative = dividend.isNegative() != divisor.isNegative();
    XuInt96 q;
    XuInt96 r;
    if (!n.isZero() && !d.isZero()) {
        for (int i = 0; i < 96; ++i) {
            if (n.testBit(i)) r.m_low |= 1u;
            if (r >= d) {
                q.setBit(i, true);
                r -= d;
            }
            if (i != 95) r <<= 1;
        }
    }
    if (negative) q.negate();
    quotient = q;
    remainder = r;
}

XuInt96 XuInt96::operator/(const XuInt96& other) const {
    XuInt96 q, r;
    divide(*this, other, q, r);
    return q;
}

XuInt96 XuInt96::operator%(const XuInt96& other) const {
    XuInt96 q, r;
    divide(*this, other, q, r);
    return r;
}

XuInt96& XuInt96::operator&=(const XuInt96& o) {
    m_high &= o.m_high;
    m_middle &= o.m_middle;
    m_low &= o.m_low;
    return *this;
}

XuInt96 XuInt96::shiftLeft(int n) const {
    if (n < 0) return n == INT32_MIN ? XuInt96() : shiftRight(-n);
    if (n == 0) return *this;
    if (n >= 96) return XuInt96();
    std::uint32_t w[3] = {m_high, m_middle, m_low};  // w[0] is the top word
    const int words = n / 32;
    const int bits = n % 32;
    std::uint32_t r[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const int src = i + words;
        if (src > 2) continue;
        std::uint32_t v = w[src] << bits;
        if (bits != 0 && src + 1 <= 2) v |= w[src + 1] >> (32 - bits);
        r[i] = v;
    }
    return XuInt96(r[0], r[1], r[2]);
}

XuInt96 XuInt96::shiftRight(int n) const {
    if (n < 0) return n == INT32_MIN ? XuInt96() : shiftLeft(-n);
    if (n == 0) return *this;
    if (n >= 96) return XuInt96();
    std::uint32_t w[3] = {m_high, m_middle, m_low};
    const int words = n / 32;
    const int bits = n % 32;
    std::uint32_t r[3] = {0, 0, 0};
    for (int i = 2; i >= 0; --i) {
        const int src = i - words;
        if (src < 0) continue;
        std::uint32_t v = w[src] >> bits;
        if (bits != 0 && src - 1 >= 0) v |= w[src - 1] << (32 - bits);
        r[i] = v;
    }
    return XuInt96(r[0], r[1], r[2]);
}

bool XuInt96::operator<(const XuInt96& o) const {
    if (m_high != o.m_high) return m_high < o.m_high;
    if (m_middle != o.m_middle) return m_middle < o.m_middle;
    return m_low < o.m_low;
}

bool XuInt96::testBit(int position) const {
    if (position < 0 || position > 95) return false;
    const std::uint32_t words[3] = {m_high, m_middle, m_low};
    return (words[position / 32] >> (31 - position % 32)) & 1u;
}

void XuInt96::setBit(int position, bool on) {
    if (position < 0 || position > 95) return;
    std::uint32_t* words[3] = {&m_high, &m_middle, &m_low};
    const std::uint32_t mask = 1u << (31 - position % 32);
    if (on) *words[position / 32] |= mask;
    else *words[position / 32] &= ~mask;
}

int XuInt96::toInt() const {
    if (isNonNegative()) return static_cast<int>(m_low);
    const XuInt96 m = magnitude(*this);
    return static_cast<int>(0u - m.m_low);
}

void XuInt96::toHexString(std::string& out, bool padded) const {
    out.clear();
    char buf[32];
    if (padded) {
        std::snprintf(buf, sizeof buf, "%08X%08X%08X", m_high, m_middle, m_low);
    } else if (m_high != 0) {
        std::snprintf(buf, sizeof buf, "%X%08X%08X", m_high, m_middle, m_low);
    } else if (m_middle != 0) {
        std::snprintf(buf, sizeof buf, "%X%08X", m_middle, m_low);
    } else {
        std::snprintf(buf, sizeof buf, "%X", m_low);
    }
    out = buf;
}

void XuInt96::toDecimalString(std::string& out) const {
    out.clear();
    XuInt96 m = magnitude(*this);
    const XuInt96 ten(10u);
    XuInt96 q, r;
    while (m >= ten) {
        divide(m, ten, q, r);
        out.insert(out.begin(), static_cast<char>('0' + r.m_low));
        m = q;
    }
    out.insert(out.begin(), static_cast<char>('0' + m.m_low));
    if (isNegative()) out.insert(out.begin(), '-');
}

std::string XuInt96::toHex(bool padded) const {
    std::string s;
    toHexString(s, padded);
    return s;
}

std::string XuInt96::toDecimal() const {
    std::string s;
    toDecimalString(s);
    return s;
}

bool XuInt96::parseHex(const std::string& text) {
    std::string s = text;
    XuString::trim(s, " ");
    XuString::removeChar(s, ' ');
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
    if (s.size() > 24) return false;
    XuInt96 sum;
    for (char c : s) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else return false;
        sum = sum.shiftLeft(4) + XuInt96(digit);
    }
    *this = sum;
    return true;
}

bool XuInt96::parseDecimal(const std::string& text) {
    std::string s = text;
    XuString::trim(s, " ");
    XuString::removeChar(s, ' ');
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    if (s.size() >= 30) return false;
    XuInt96 sum;
    const XuInt96 ten(10u);
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        sum = sum * ten + XuInt96(static_cast<unsigned>(c - '0'));
    }
    if (negative) sum.negate();
    *this = sum;
    return true;
}

void toHexText(const XuInt96& value, std::string& out, bool padded) { value.toHexString(out, padded); }
void toDecimalText(const XuInt96& value, std::string& out) { value.toDecimalString(out); }
bool parseHexText(XuInt96& value, const std::string& text) { return value.parseHex(text); }
bool parseDecimalText(XuInt96& value, const std::string& text) { return value.parseDecimal(text); }
