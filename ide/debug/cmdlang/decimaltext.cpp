// Decimal text in and out of SoftDouble (softdouble.h), in the soft format
// and 16-bit integer pieces only: no host floating point and no C library
// conversion.
//
// In: a state machine over the characters collects at most 15 significant
// digits into an integer and a decimal scale; the integer becomes the
// value, which the powers-of-ten table then scales, one multiplication or
// division per set bit of the scale. Out: the value is scaled by a power
// of ten to about 2^57, its integer is cut into decimal digits, and 15 of
// them are kept, rounded by the first one dropped.
#include <string>

#include "softdouble.h"

namespace {

// 10^(2^i) for i = 0 to 8, each the nearest binary64 value.
SoftDouble powerOfTen(int i) {
    static const uint32_t kHigh[9] = {0x40240000, 0x40590000, 0x40C38800, 0x4197D784, 0x4341C379,
                                      0x4693B8B5, 0x4D384F03, 0x5A827748, 0x75154FDD};
    static const uint32_t kLow[9] = {0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x37E08000,
                                     0xB5056E17, 0xE93FF9F5, 0xF9301D32, 0x7F73BF3C};
    return softDoubleOfIeeeDouble(kHigh[i], kLow[i]);
}

enum CharClass { kDigit, kSign, kPoint, kExponentLetter, kSuffix, kBlank, kEnd, kOther };

CharClass classify(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0) return kEnd;
    if (u >= 109) return kOther;
    if (c >= '0' && c <= '9') return kDigit;
    if (c == '+' || c == '-') return kSign;
    if (c == '.') return kPoint;
    if (c == 'E' || c == 'e') return kExponentLetter;
    if (c == 'F' || c == 'L' || c == 'f' || c == 'l') return kSuffix;
    if (c == ' ' || c == '\t') return kBlank;
    return kOther;
}

constexpr int kFail = -1;  // not a number
constexpr int kDone = -2;  // the number ends

// Rows: the state; columns: digit, sign, point, exponent letter, suffix,
// blank, end.
constexpr int kNext[8][7] = {
    {2, 1, 3, kFail, kFail, 0, kFail},                  // 0 start
    {2, kFail, kFail, kFail, kFail, kFail, kFail},      // 1 after sign
    {2, kFail, 3, 4, kFail, kDone, kDone},              // 2 integer digits
    {3, kFail, kFail, 4, 7, kDone, kDone},              // 3 fraction digits
    {6, 5, kFail, kFail, kFail, kFail, kFail},          // 4 after E
    {6, kFail, kFail, kFail, kFail, kFail, kFail},      // 5 exponent sign
    {6, kFail, kFail, kFail, 7, kDone, kDone},          // 6 exponent digits
    {kDone, kDone, kDone, kDone, kDone, kDone, kDone},  // 7 after suffix
};

bool accumulatorIsZero(const DecimalAccumulator& a) { return (a.piece[0] | a.piece[1] | a.piece[2] | a.piece[3]) == 0; }

// Adds `add` at the lowest piece, carrying upwards.
void addToAccumulator(DecimalAccumulator& a, uint32_t add) {
    for (int i = 3; i >= 0 && add; --i) {
        const uint32_t v = a.piece[i] + add;
        a.piece[i] = v & 0xFFFF;
        add = v >> 16;
    }
}

// The integer part (towards zero) of a value of magnitude below 2^31.
int32_t integerPart(const SoftDouble& v) {
    const int e = softDoubleExponent(v);
    if (softDoubleIsZero(v) || e < 1023) return 0;
    const int shift = 1075 - e;
    if (shift < 22) return 0;  // beyond any scale this file asks for
    const uint64_t significand = uint64_t{1} << 52 | uint64_t((v.word[0] >> 12) & 0xF) << 48 |
                                 uint64_t(v.word[0] >> 16) << 32 | uint64_t(v.word[1] & 0xFFFF) << 16 |
                                 (v.word[1] >> 16);
    const int32_t magnitude = static_cast<int32_t>(significand >> shift);
    return softDoubleIsNegative(v) ? -magnitude : magnitude;
}

SoftDouble parsed(const std::string& text) {
    SoftDouble v;
    parseDecimalNumber(text.c_str(), v);
    return v;
}

}  // namespace

int accumulateDecimalDigit(int digit, DecimalAccumulator& accumulator, int& code) {
    int& c = accumulator.digits;
    if (c < 15) {
        if (digit == 0 && c == 0) return 1;  // a leading zero: taken, not counted
        ++c;
        uint32_t carry = static_cast<uint32_t>(digit);
        for (int i = 3; i >= 0; --i) {
            const uint32_t v = accumulator.piece[i] * 10 + carry;
            accumulator.piece[i] = v & 0xFFFF;
            carry = v >> 16;
        }
        return 1;
    }
    if (c == 15 && digit >= 5) addToAccumulator(accumulator, 1);
    ++c;
    code = kDecimalRounded;
    return 0;
}

void softDoubleFromMantissa(SoftDouble& result, DecimalAccumulator& accumulator) {
    const uint32_t sign = result.word[0] & 1;
    if (accumulatorIsZero(accumulator)) {
        result = kSoftDoubleZero;
        result.word[0] |= sign;
        return;
    }
    // The accumulator read as an integer whose hidden bit would be bit 52
    // (bit 4 of the top piece) at the exponent 1075.
    uint32_t p[4] = {accumulator.piece[0], accumulator.piece[1], accumulator.piece[2], accumulator.piece[3]};
    int exponent = 1075;
    while (!(p[0] & 16)) {
        for (int i = 0; i < 3; ++i) p[i] = ((p[i] << 1) | (p[i + 1] >> 15)) & 0xFFFF;
        p[3] = (p[3] << 1) & 0xFFFF;
        --exponent;
    }
    result.word[0] = sign | static_cast<uint32_t>(exponent) << 1 | (p[0] & 0xF) << 12 | p[1] << 16;
    result.word[1] = p[2] | p[3] << 16;
    accumulator = DecimalAccumulator{};
}

int parseDecimalNumber(const char* text, SoftDouble& result) {
    result = kSoftDoubleZero;
    if (!text) return kDecimalNotANumber;
    DecimalAccumulator accumulator;
    int code = kDecimalExact;
    int scale = 0;  // the decimal exponent n
    bool exponentNegative = false;
    bool converted = false;  // the digits are in the value
    int state = 0;
    for (const char* p = text;; ++p) {
        const CharClass cls = classify(*p);
        if (cls == kOther) return kDecimalNotANumber;
        if (cls == kExponentLetter) accumulator.digits = 0;
        const int next = kNext[state][cls];
        if (next == kFail) return kDecimalNotANumber;
        if (next == kDone) break;
        const int digit = *p - '0';
        switch (next) {
            case 1:
                if (*p == '-') result.word[0] |= 1;
                break;
            case 2:
                if (!accumulateDecimalDigit(digit, accumulator, code)) ++scale;
                break;
            case 3:
                if (state == 3 && accumulateDecimalDigit(digit, accumulator, code)) --scale;
                break;
            case 4:
                softDoubleFromMantissa(result, accumulator);
                converted = true;
                break;
            case 5:
                if (*p == '-') exponentNegative = true;
                break;
            case 6: accumulateDecimalDigit(digit, accumulator, code); break;
            case 7:
                if (!converted) {
                    softDoubleFromMantissa(result, accumulator);
                    converted = true;
                }
                break;
            default: break;
        }
        state = next;
    }
    int exponent = 0;
    if (!converted) {
        softDoubleFromMantissa(result, accumulator);
    } else {
        // Larger exponents wrap modulo 65536.
        exponent = static_cast<int>(accumulator.piece[3]);
    }
    scale = exponentNegative ? scale - exponent : scale + exponent;
    if (scale != 0 && !softDoubleIsZero(result)) {
        // The scale counts the digits after the point too, so it is the
        // value that must stay in range, not the scale: 1.13937373572616E-300
        // (as formatDecimalNumber writes it) has the scale -314. The table
        // reaches 511 either way; beyond that even fifteen digits leave the
        // range. Each step moves towards the result, so a result in range
        // never passes outside it on the way.
        if (scale < -511) {
            result = kSoftDoubleMinusInfinity;
            return kDecimalUnderflow;
        }
        if (scale > 511) {
            result = kSoftDoublePlusInfinity;
            return kDecimalOverflow;
        }
        const int magnitude = scale < 0 ? -scale : scale;
        for (int i = 0; i < 9; ++i) {
            if (!((magnitude >> i) & 1)) continue;
            const SoftDouble power = powerOfTen(i);
            if (scale < 0) softDoubleDiv(result, power, result);
            else softDoubleMul(result, power, result);
        }
        if (result == kSoftDoubleMinusInfinity) return kDecimalUnderflow;
        if (result == kSoftDoublePlusInfinity) return kDecimalOverflow;
    }
    return code;
}

std::string formatDecimalNumber(const SoftDouble& value) {
    if (softDoubleCompare(value, kSoftDoubleZero) == 0) return "0";
    if (softDoubleIsInfinite(value)) return softDoubleIsNegative(value) ? "-INF" : "+INF";

    // The scale that brings the value near 2^57: the integer part of
    // (1075 + 5.5 - E) / log2(10).
    SoftDouble t, e;
    softDoubleFromInt(1075, t);
    softDoubleAdd(t, parsed("5.5"), t);
    softDoubleFromInt(softDoubleExponent(value), e);
    softDoubleSub(t, e, t);
    softDoubleDiv(t, parsed("3.321928095"), t);
    int scale = integerPart(t);
    SoftDouble scaled = value;
    if (scale >= 308) {
        // 10^scale itself would not be finite: two equal halves.
        if (scale & 1) ++scale;
        const SoftDouble half = parsed("1e" + std::to_string(scale / 2));
        softDoubleMul(scaled, half, scaled);
        softDoubleMul(scaled, half, scaled);
    } else {
        softDoubleMul(scaled, parsed("1e" + std::to_string(scale)), scaled);
    }
    int decimalExponent = -scale;  // of the last digit

    // The 53-bit significand as an integer of 16-bit pieces (five, room
    // for any shift the scale leaves).
    uint32_t n[5] = {0, 16 | ((scaled.word[0] >> 12) & 0xF), scaled.word[0] >> 16, scaled.word[1] & 0xFFFF,
                     scaled.word[1] >> 16};
    for (int shift = softDoubleExponent(scaled) - 1075; shift > 0; --shift) {
        for (int i = 0; i < 4; ++i) n[i] = ((n[i] << 1) | (n[i + 1] >> 15)) & 0xFFFF;
        n[4] = (n[4] << 1) & 0xFFFF;
    }
    // Its digits, least significant first, and one "0" above the top.
    std::string reversed;
    for (;;) {
        uint32_t remainder = 0;
        bool any = false;
        for (int i = 0; i < 5; ++i) {
            const uint32_t v = remainder << 16 | n[i];
            n[i] = v / 10;
            remainder = v % 10;
            any = any || n[i] != 0;
        }
        reversed.push_back(static_cast<char>('0' + remainder));
        if (!any) break;
    }
    std::string digits(reversed.rbegin(), reversed.rend());
    digits.insert(digits.begin(), '0');

    // Fifteen significant digits, rounded by the first one dropped; the
    // top "0" takes a carry out.
    if (digits.size() - 1 > 15) {
        const std::size_t kept = 16;
        const char firstDropped = digits[kept];
        decimalExponent += static_cast<int>(digits.size() - kept);
        digits.resize(kept);
        if (firstDropped >= '5') {
            std::size_t i = kept - 1;
            while (digits[i] == '9') digits[i--] = '0';
            ++digits[i];
        }
    }
    if (digits[0] == '0') digits.erase(0, 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++decimalExponent;
    }

    const int d = static_cast<int>(digits.size());
    const int m = decimalExponent;
    const int p = d + m;  // the value is 0.digits x 10^p
    std::string out = softDoubleIsNegative(value) ? "-" : "";
    if (p > 6 || p < -4) {
        out += digits[0];
        out += '.';
        out += d > 1 ? digits.substr(1) : std::string("0");
        out += 'E';
        out += p - 1 < 0 ? '-' : '+';
        out += std::to_string(p - 1 < 0 ? 1 - p : p - 1);
    } else if (p > 0 && m < 0) {
        out += digits.substr(0, static_cast<std::size_t>(p)) + "." + digits.substr(static_cast<std::size_t>(p));
    } else if (p > 0) {
        out += digits + std::string(static_cast<std::size_t>(m), '0') + ".0";
    } else {
        out += "0." + std::string(static_cast<std::size_t>(-p), '0') + digits;
    }
    return out;
}
