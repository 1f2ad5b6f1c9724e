#include "flashserial.h"

#include <cctype>

namespace flashserial {

namespace {

size_t digitsOf(int size) { return static_cast<size_t>(2 * (size < 1 ? 1 : size > 8 ? 8 : size)); }

std::string lastChars(const std::string& s, size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

}  // namespace

XuInt96 readSerial(const std::string& text, bool decimal, int size) {
    XuInt96 value;
    if (decimal) {
        if (!value.parseDecimal(text)) return XuInt96();
        const XuInt96 largest(0xFFFFFFFFFFFFFFFFull);
        if (value.isNonNegative() && value > largest) return XuInt96();
        return value;
    }
    if (!value.parseHex(lastChars(text, digitsOf(size)))) return XuInt96();
    return value;
}

std::string showSerial(const XuInt96& value, bool decimal, int size) {
    std::string out;
    if (decimal) {
        value.toDecimalString(out);
    } else {
        value.toHexString(out, true);
        out = lastChars(out, digitsOf(size));
    }
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

uint32_t readHexField(const std::string& text, size_t maxChars) {
    const std::string s = text.substr(0, maxChars);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && i + 2 < s.size() &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2])))
        i += 2;
    uint32_t v = 0;
    for (; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        v = (v << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return negative ? 0u - v : v;
}

}  // namespace flashserial
