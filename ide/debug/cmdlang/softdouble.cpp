// The arithmetic of SoftDouble (softdouble.h).
//
// A significand is worked on in its five-word form: five 32-bit words of 16
// bits each, most significant first: the hidden bit with fraction bits
// 51-48 (16 to 31 when normalised), fraction bits 47-32, 31-16, 15-0, and a
// guard word below them. Numbered as one 80-bit number, the hidden bit is
// bit 68 and the guard word bits 15-0.
#include "softdouble.h"

namespace {

constexpr int kWords = 5;
using Wide = uint32_t[kWords];

// Exponent field limits of a finite value.
constexpr int kLowestExponent = 1;
constexpr int kHighestExponent = 2046;

uint32_t signOf(const SoftDouble& a) { return a.word[0] & 1; }

void unpack(const SoftDouble& a, Wide m) {
    m[0] = 16 | ((a.word[0] >> 12) & 0xF);
    m[1] = a.word[0] >> 16;
    m[2] = a.word[1] & 0xFFFF;
    m[3] = a.word[1] >> 16;
    m[4] = 0;
}

SoftDouble pack(uint32_t sign, int exponent, const Wide m) {
    SoftDouble r;
    r.word[0] =
        (sign & 1) | (static_cast<uint32_t>(exponent) & 0x7FF) << 1 | (m[0] & 0xF) << 12 | (m[1] & 0xFFFF) << 16;
    r.word[1] = (m[2] & 0xFFFF) | (m[3] & 0xFFFF) << 16;
    return r;
}

// An exponent field outside 1 to 2046 is an infinity that says which way
// the value left the range.
SoftDouble packInRange(uint32_t sign, int exponent, const Wide m) {
    if (exponent < kLowestExponent) return kSoftDoubleMinusInfinity;
    if (exponent > kHighestExponent) return kSoftDoublePlusInfinity;
    return pack(sign, exponent, m);
}

bool isZero(const Wide m) {
    for (int i = 0; i < kWords; ++i)
        if (m[i]) return false;
    return true;
}

void shiftRightOne(Wide m) {
    for (int i = kWords - 1; i > 0; --i) m[i] = (m[i] >> 1) | ((m[i - 1] & 1) << 15);
    m[0] >>= 1;
}

void shiftLeftOne(Wide m) {
    for (int i = 0; i < kWords - 1; ++i) m[i] = ((m[i] << 1) | (m[i + 1] >> 15)) & 0xFFFF;
    m[kWords - 1] = (m[kWords - 1] << 1) & 0xFFFF;
}

// Two's complement over the five 16-bit words.
void negateWide(Wide m) {
    uint32_t carry = 1;
    for (int i = kWords - 1; i >= 0; --i) {
        const uint32_t v = (~m[i] & 0xFFFF) + carry;
        m[i] = v & 0xFFFF;
        carry = v >> 16;
    }
}

// Adds one at the lowest bit of the fourth word, carrying upwards.
void incrementFourth(Wide m) {
    uint32_t carry = 1;
    for (int i = kWords - 2; i >= 0 && carry; --i) {
        const uint32_t v = m[i] + carry;
        m[i] = i == 0 ? v : v & 0xFFFF;
        carry = i == 0 ? 0 : v >> 16;
    }
}

// -1, 0 or 1: x below, equal to or above y, compared from the top word down.
int compareWide(const Wide x, const Wide y) {
    for (int i = 0; i < kWords; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

void subtractWide(Wide x, const Wide y) {
    uint32_t borrow = 0;
    for (int i = kWords - 1; i >= 0; --i) {
        const uint32_t subtrahend = y[i] + borrow;
        borrow = x[i] < subtrahend ? 1 : 0;
        x[i] = (x[i] + (borrow << 16) - subtrahend) & 0xFFFF;
    }
}

// The sum of two values before the exponent's limits are applied.
struct RawSum {
    enum Form { kValue, kComputed } form = kValue;
    SoftDouble value;   // kValue: the answer as it stands
    uint32_t sign = 0;  // kComputed
    int exponent = 0;
    Wide m = {0, 0, 0, 0, 0};
    bool zero = false;
};

RawSum addRaw(const SoftDouble& a, const SoftDouble& b) {
    RawSum r;
    if (softDoubleIsZero(a)) {
        r.value = b;
        return r;
    }
    if (softDoubleIsZero(b) || softDoubleIsInfinite(a)) {
        r.value = a;
        return r;
    }
    if (softDoubleIsInfinite(b)) {
        r.value = b;
        return r;
    }
    r.form = RawSum::kComputed;
    Wide ma, mb;
    unpack(a, ma);
    unpack(b, mb);
    int ea = softDoubleExponent(a), eb = softDoubleExponent(b);
    // The smaller one moves right through the guard word and out of it.
    while (ea < eb && !isZero(ma)) {
        shiftRightOne(ma);
        ++ea;
    }
    while (eb < ea && !isZero(mb)) {
        shiftRightOne(mb);
        ++eb;
    }
    int exponent = ea > eb ? ea : eb;
    const bool bothNegative = signOf(a) && signOf(b);
    if (!bothNegative) {
        if (signOf(a)) negateWide(ma);
        if (signOf(b)) negateWide(mb);
    }
    uint32_t carry = 0;
    for (int i = kWords - 1; i >= 0; --i) {
        const uint32_t v = ma[i] + mb[i] + carry;
        r.m[i] = v & 0xFFFF;
        carry = v >> 16;
    }
    bool negative = bothNegative;
    if (!bothNegative && (r.m[0] & 0x8000)) {
        negative = true;
        negateWide(r.m);
    }
    if (isZero(r.m)) {
        r.zero = true;
        return r;
    }
    while (r.m[0] >= 32) {
        shiftRightOne(r.m);
        ++exponent;
    }
    while (!(r.m[0] & 16)) {
        shiftLeftOne(r.m);
        --exponent;
    }
    r.sign = negative ? 1 : 0;
    r.exponent = exponent;
    return r;
}

}  // namespace

bool softDoubleIsZero(const SoftDouble& a) { return (a.word[0] & ~1u) == 0 && a.word[1] == 0; }

bool softDoubleIsInfinite(const SoftDouble& a) {
    return softDoubleExponent(a) == 2047 && (a.word[0] >> 12) == 0 && a.word[1] == 0;
}

void softDoubleAdd(const SoftDouble& a, const SoftDouble& b, SoftDouble& result) {
    const RawSum s = addRaw(a, b);
    if (s.form == RawSum::kValue) result = s.value;
    else if (s.zero) result = kSoftDoubleZero;
    else result = packInRange(s.sign, s.exponent, s.m);  // the guard word is dropped: no rounding
}

void softDoubleSub(const SoftDouble& a, const SoftDouble& b, SoftDouble& result) {
    SoftDouble negated;
    softDoubleNegate(b, negated);
    softDoubleAdd(a, negated, result);
}

namespace {

// An infinity says that a value left the range; as in a sum, it stays the
// answer of a product or quotient (a's when both are), rather than being
// computed on as the number 2^1024.
bool infiniteOperand(const SoftDouble& a, const SoftDouble& b, SoftDouble& result) {
    if (softDoubleIsInfinite(a)) {
        result = a;
        return true;
    }
    if (softDoubleIsInfinite(b)) {
        result = b;
        return true;
    }
    return false;
}

}  // namespace

void softDoubleMul(const SoftDouble& a, const SoftDouble& b, SoftDouble& result) {
    if (softDoubleIsZero(a) || softDoubleIsZero(b)) {
        result = kSoftDoubleZero;
        return;
    }
    if (infiniteOperand(a, b, result)) return;
    const uint32_t sign = signOf(a) ^ signOf(b);
    Wide ma, mb;
    unpack(a, ma);
    unpack(b, mb);
    // Column k collects the partial products of weight 2^(16 (6 - k)); a
    // product's high half goes one column up. Columns 0-4 are kept, the
    // two below them pass their carries up rounded at half.
    uint64_t column[7] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const uint64_t p = uint64_t(ma[i]) * mb[j];
            if (i + j == 0) {
                column[0] += p;
            } else {
                column[i + j] += p & 0xFFFF;
                column[i + j - 1] += p >> 16;
            }
        }
    column[5] += (column[6] + 0x8000) >> 16;
    column[4] += (column[5] + 0x8000) >> 16;
    for (int k = 4; k > 0; --k) {
        column[k - 1] += column[k] >> 16;
        column[k] &= 0xFFFF;
    }
    int exponent = softDoubleExponent(a) + softDoubleExponent(b) - 1023;
    if (column[0] & 0x200) ++exponent;  // the significands' product is 2 or more
    Wide m;
    for (int k = 0; k < kWords; ++k) m[k] = static_cast<uint32_t>(column[k]);
    while (m[0] >= 32) shiftRightOne(m);
    if (m[4] & 0x8000) {
        incrementFourth(m);
        if (m[0] & 0x20) {
            shiftRightOne(m);
            ++exponent;
        }
    }
    result = packInRange(sign, exponent, m);
}

void softDoubleDiv(const SoftDouble& a, const SoftDouble& b, SoftDouble& result) {
    const uint32_t sign = signOf(a) ^ signOf(b);
    if (softDoubleIsZero(a)) {
        result = kSoftDoubleZero;
        return;
    }
    if (softDoubleIsZero(b)) {
        result = kSoftDoublePlusInfinity;
        result.word[0] |= sign;
        return;
    }
    if (infiniteOperand(a, b, result)) return;
    int d = softDoubleExponent(a) - softDoubleExponent(b);
    if (d < -1023) {
        result = kSoftDoubleMinusInfinity;
        return;
    }
    if (d >= 1025) {
        result = kSoftDoublePlusInfinity;
        return;
    }
    // Restoring division: 56 quotient bits, bit 68 down to bit 13, the
    // divisor moving right one bit after each.
    Wide remainder, divisor, quotient = {0, 0, 0, 0, 0};
    unpack(a, remainder);
    unpack(b, divisor);
    for (int bit = 68; bit >= 13; --bit) {
        if (compareWide(remainder, divisor) >= 0) {
            subtractWide(remainder, divisor);
            quotient[(79 - bit) / 16] |= 1u << (bit % 16);
        }
        shiftRightOne(divisor);
    }
    if (!(quotient[0] & 16)) {
        shiftLeftOne(quotient);
        --d;
        if (d < -1022) {
            result = kSoftDoubleMinusInfinity;
            return;
        }
    }
    if (quotient[4] & 0x8000) {
        incrementFourth(quotient);
        if (quotient[0] & 0x20) {
            shiftRightOne(quotient);
            ++d;
            if (d > 1024) {
                result = kSoftDoublePlusInfinity;
                return;
            }
        }
    }
    // A quotient of 1 or more with the exponents' difference at a limit
    // (-1023 or 1024) would get the exponent field 0 or 2047, which holds
    // no finite value: it has left the range too.
    result = packInRange(sign, d + 1023, quotient);
}

int softDoubleCompare(const SoftDouble& a, const SoftDouble& b) {
    SoftDouble negated;
    softDoubleNegate(b, negated);
    const RawSum s = addRaw(a, negated);
    if (s.form == RawSum::kValue) {
        if (softDoubleIsZero(s.value)) return 0;
        return softDoubleIsNegative(s.value) ? -1 : 1;
    }
    if (s.zero) return 0;
    // The difference's sign, also where its exponent is out of range: an
    // infinity there would say "too small" or "too large", not which of
    // the two values is the greater.
    return s.sign ? -1 : 1;
}

void softDoubleNegate(const SoftDouble& a, SoftDouble& result) {
    result = a;
    result.word[0] ^= 1;
}

void softDoubleFromInt(int32_t n, SoftDouble& result) {
    if (n == 0) {
        result = kSoftDoubleZero;
        return;
    }
    const uint32_t sign = n < 0 ? 1 : 0;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    int exponent = 1054;
    while (!(magnitude & 0x80000000u)) {
        magnitude <<= 1;
        --exponent;
    }
    // The 31 bits below the leading one are fraction bits 51-21.
    const Wide m = {16 | ((magnitude >> 27) & 0xF), (magnitude >> 11) & 0xFFFF, (magnitude << 5) & 0xFFFF, 0, 0};
    result = pack(sign, exponent, m);
}

int softDoubleToInt(const SoftDouble& a, int32_t& result) {
    const int k = 1053 - softDoubleExponent(a);
    if (k < 0 || k > 30) {
        result = 0;
        return k;
    }
    // The hidden bit at bit 30, then fraction bits 51-22.
    uint32_t m = 0x40000000u | ((a.word[0] >> 12) & 0xF) << 26 | (a.word[0] >> 16) << 10 | (a.word[1] & 0xFFFF) >> 6;
    // The added one carries a value just below an integer through the ones
    // that the shift drops. With no bit to drop (magnitudes from 2^30 on)
    // it would add a whole unit, so it is only added where bits go.
    if (k > 0) ++m;
    m >>= k;
    result = softDoubleIsNegative(a) ? -static_cast<int32_t>(m) : static_cast<int32_t>(m);
    return 0;
}

void softDoubleToFloat32(const SoftDouble& a, SoftFloat32& result) {
    if (softDoubleIsZero(a)) {
        result = 0;
        return;
    }
    if (softDoubleIsInfinite(a)) {
        result = softDoubleIsNegative(a) ? kSoftFloat32MinusInfinity : kSoftFloat32PlusInfinity;
        return;
    }
    int exponent = softDoubleExponent(a);
    if (exponent > 1151) {
        result = kSoftFloat32PlusInfinity;
        return;
    }
    if (exponent < 896) {
        result = kSoftFloat32MinusInfinity;
        return;
    }
    // Fraction bits 51-29, rounded up by fraction bit 28.
    uint32_t top = ((a.word[0] >> 12) & 0xF) << 19 | (a.word[0] >> 16) << 3 | (a.word[1] & 0xFFFF) >> 13;
    if ((a.word[1] >> 12) & 1) {
        ++top;
        if (top >> 23) {
            top = 0;
            ++exponent;
        }
    }
    // A carry past the largest exponent field would wrap it to the
    // smallest: the value has left the range upwards.
    if (exponent > 1151) {
        result = kSoftFloat32PlusInfinity;
        return;
    }
    const uint32_t e = static_cast<uint32_t>(exponent - 1023 + 127);
    result = signOf(a) | e << 1 | ((top >> 16) & 0x7F) << 9 | (top & 0xFFFF) << 16;
}

void softDoubleFromFloat32(SoftFloat32 word, SoftDouble& result) {
    // The magnitude's bits are all but bit 0.
    if ((word & ~1u) == 0) {
        result = kSoftDoubleZero;
        return;
    }
    const uint32_t sign = word & 1, e = (word >> 1) & 0xFF;
    const uint32_t fraction = ((word >> 9) & 0x7F) << 16 | word >> 16;  // bits 22-0
    if (e == 255 && fraction == 0) {
        result = sign ? kSoftDoubleMinusInfinity : kSoftDoublePlusInfinity;
        return;
    }
    // Fraction bits 22-0 become bits 51-29.
    const uint64_t f = uint64_t(fraction) << 29;
    result.word[0] = sign | (e + 896) << 1 | uint32_t((f >> 48) & 0xF) << 12 | uint32_t((f >> 32) & 0xFFFF) << 16;
    result.word[1] = uint32_t((f >> 16) & 0xFFFF) | uint32_t(f & 0xFFFF) << 16;
}

uint32_t ieeeSingleOfSoftFloat32(SoftFloat32 w) {
    return (w & 1u) << 31 | ((w >> 1) & 0xFFu) << 23 | ((w >> 9) & 0x7Fu) << 16 | (w >> 16);
}

SoftFloat32 softFloat32OfIeeeSingle(uint32_t ieee) {
    return (ieee >> 31) | ((ieee >> 23) & 0xFF) << 1 | ((ieee >> 16) & 0x7F) << 9 | (ieee & 0xFFFF) << 16;
}

void ieeeDoubleOfSoftDouble(const SoftDouble& a, uint32_t& high, uint32_t& low) {
    const uint32_t sign = a.word[0] & 1, exponent = (a.word[0] >> 1) & 0x7FF;
    const uint32_t top = ((a.word[0] >> 12) & 0xF) << 16 | (a.word[0] >> 16);
    high = sign << 31 | exponent << 20 | top;
    low = (a.word[1] & 0xFFFF) << 16 | (a.word[1] >> 16);
}

SoftDouble softDoubleOfIeeeDouble(uint32_t high, uint32_t low) {
    SoftDouble v;
    const uint32_t sign = high >> 31, exponent = (high >> 20) & 0x7FF, top = high & 0xFFFFF;
    v.word[0] = sign | exponent << 1 | ((top >> 16) & 0xF) << 12 | (top & 0xFFFF) << 16;
    v.word[1] = (low >> 16) | (low & 0xFFFF) << 16;
    return v;
}
