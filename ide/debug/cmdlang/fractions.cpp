// The fixed-point fractions of the compiler's fractional types
// (softdouble.h): arithmetic on the 32-bit words the target holds them in,
// and the conversions between them and SoftDouble.
#include "softdouble.h"

namespace {

bool fractNegative(uint32_t a) { return (a & 0x80000000u) != 0; }

// The signed routines work on doubled magnitudes as unsigned fractions.
void signedThroughUnsigned(uint32_t a, uint32_t b, uint32_t* r, void (*op)(uint32_t, uint32_t, uint32_t*)) {
    uint32_t ma = a, mb = b;
    if (fractNegative(a)) fractNegate(a, &ma);
    if (fractNegative(b)) fractNegate(b, &mb);
    uint32_t u = 0;
    op(ma << 1, mb << 1, &u);
    fractHalve(u, &u);
    if (fractNegative(a) != fractNegative(b)) fractNegate(u, &u);
    *r = u;
}

// The significand with its hidden bit at bit 31: the hidden bit and
// fraction bits 51-21.
uint32_t topThirtyTwo(const SoftDouble& v) {
    return 0x80000000u | ((v.word[0] >> 12) & 0xF) << 27 | (v.word[0] >> 16) << 11 | (v.word[1] & 0xFFFF) >> 5;
}

// A value 1.f x 2^(exponent - 1023) whose fraction bits 51-21 are the 31
// bits below the leading one of `leading` (bit 31 set).
SoftDouble fromLeading(uint32_t leading, int exponent) {
    SoftDouble r;
    const uint32_t f = leading & 0x7FFFFFFFu;
    r.word[0] = static_cast<uint32_t>(exponent) << 1 | (f >> 27) << 12 | ((f >> 11) & 0xFFFF) << 16;
    r.word[1] = (f << 5) & 0xFFFF;
    return r;
}

}  // namespace

void fractNegate(uint32_t a, uint32_t* r) { *r = a == 0x80000000u ? 0x7FFFFFFFu : 0u - a; }

void fractAdd(uint32_t a, uint32_t b, uint32_t* r) { *r = a + b; }

void fractSub(uint32_t a, uint32_t b, uint32_t* r) { *r = a - b; }

int fractCompare(uint32_t a, uint32_t b) {
    const uint32_t d = a - b;
    if (d == 0) return 0;
    return (d & 0x80000000u) ? -1 : 1;
}

void fractHalve(uint32_t a, uint32_t* r) { *r = a >> 1; }

void fractDouble(uint32_t a, uint32_t* r) { *r = a << 1; }

void ufractMul(uint32_t a, uint32_t b, uint32_t* r) {
    if (a == 0 || b == 0) {
        *r = 0;
        return;
    }
    // The high word of the 64-bit product from the 16-bit halves; the lower
    // half of the low product is dropped.
    const uint64_t ah = a >> 16, al = a & 0xFFFF, bh = b >> 16, bl = b & 0xFFFF;
    const uint64_t inner = ah * bl + bh * al + ((al * bl) >> 16);
    *r = static_cast<uint32_t>(ah * bh + (inner >> 16));
}

void ufractDiv(uint32_t a, uint32_t b, uint32_t* r) {
    if (a == 0 || b == 0 || a >= b) {
        *r = 0;
        return;
    }
    // Restoring division for quotient bits 31 down to 1; the remainder needs
    // one bit more than the divisor.
    uint64_t remainder = a;
    uint32_t q = 0;
    for (int bit = 31; bit >= 1; --bit) {
        remainder <<= 1;
        if (remainder == b) {
            q |= 1u << bit;
            break;
        }
        if (remainder > b) {
            remainder -= b;
            q |= 1u << bit;
        }
    }
    *r = q;
}

void fractMul(uint32_t a, uint32_t b, uint32_t* r) { signedThroughUnsigned(a, b, r, ufractMul); }

void fractDiv(uint32_t a, uint32_t b, uint32_t* r) { signedThroughUnsigned(a, b, r, ufractDiv); }

void softDoubleToUfract(const SoftDouble& v, uint32_t* r) {
    const int e = softDoubleExponent(v);
    if (e > 1022 || e <= 990) {
        *r = 0;
        return;
    }
    *r = topThirtyTwo(v) >> (1022 - e);
}

void softDoubleToFract(const SoftDouble& v, uint32_t* r) {
    const SoftDouble minusOne{{0x7FFu, 0}};
    if (v == minusOne) {
        *r = 0x80000000u;
        return;
    }
    const bool negative = softDoubleIsNegative(v);
    SoftDouble magnitude = v;
    if (negative) softDoubleNegate(v, magnitude);
    uint32_t u = 0;
    softDoubleToUfract(magnitude, &u);
    fractHalve(u, &u);
    if (negative) fractNegate(u, &u);
    *r = u;
}

void ufractToSoftDouble(uint32_t a, SoftDouble* r) {
    if (a == 0) {
        *r = kSoftDoubleZero;
        return;
    }
    int shifts = 0;
    while (!(a & 0x80000000u)) {
        a <<= 1;
        ++shifts;
    }
    *r = fromLeading(a, 1022 - shifts);
}

void fractToSoftDouble(uint32_t a, SoftDouble* r) {
    if (a == 0x80000000u) {
        *r = SoftDouble{{0x7FFu, 0}};
        return;
    }
    const bool negative = fractNegative(a);
    uint32_t magnitude = a;
    if (negative) fractNegate(a, &magnitude);
    ufractToSoftDouble(magnitude << 1, r);
    if (negative) softDoubleNegate(*r, *r);
}
