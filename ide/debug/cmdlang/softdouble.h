// The command language's own floating values, computed in software only:
// SoftDouble (the fields of an IEEE 754 binary64 number in two 32-bit
// words), SoftFloat32 (binary32 in one word), their arithmetic, decimal
// text both ways and the fixed-point fractions of the compiler's
// fractional types.
//
// Every floating value of the expression evaluator, of the value display
// and of the value writer is held in this form, and the debugger's value
// texts go through it, so the same text gives the same bits on any host.
// The toolchain has a package of its own for the constants it compiles
// (its addition keeps no guard word and it reads decimal text exactly).
//
// Layout of a SoftDouble (word 0 first):
//   word 0: bit 0 sign, bits 1-11 biased exponent (bias 1023),
//           bits 12-15 fraction bits 51-48, bits 16-31 fraction bits 47-32
//   word 1: bits 0-15 fraction bits 31-16, bits 16-31 fraction bits 15-0
// A SoftFloat32 is the same for binary32: bit 0 sign, bits 1-8 exponent
// (bias 127), bits 9-15 fraction bits 22-16, bits 16-31 fraction bits 15-0.
//
// Exponent 0 with a zero fraction is zero (of either sign), exponent 2047
// with a zero fraction an infinity. There are no denormals and no
// not-a-number: other patterns are computed on as ordinary numbers. A
// result whose exponent leaves the range is an infinity that says which
// way it left: too large gives plus infinity and too small minus infinity,
// whatever the sign of the value. An infinite operand stays the answer of
// a sum, product or quotient (after the rules for zero operands).
//
// The arithmetic works on the significand in 16-bit pieces held in 32-bit
// words: addition and subtraction align through a guard word and truncate,
// products and quotients round half up.
#pragma once
#include <cstdint>
#include <string>

struct SoftDouble {
    uint32_t word[2] = {0, 0};
    friend bool operator==(const SoftDouble&, const SoftDouble&) = default;
};

using SoftFloat32 = uint32_t;

inline constexpr SoftDouble kSoftDoubleZero{{0, 0}};
inline constexpr SoftDouble kSoftDoubleOne{{0x7FE, 0}};
inline constexpr SoftDouble kSoftDoublePlusInfinity{{0xFFE, 0}};
inline constexpr SoftDouble kSoftDoubleMinusInfinity{{0xFFF, 0}};
inline constexpr SoftFloat32 kSoftFloat32PlusInfinity = 0x1FE;
inline constexpr SoftFloat32 kSoftFloat32MinusInfinity = 0x1FF;
inline constexpr SoftFloat32 kSoftFloat32One = 0xFE;

// Bits 1-31 of word 0 and all of word 1 are zero.
bool softDoubleIsZero(const SoftDouble& a);
// Exponent 2047 and a zero fraction.
bool softDoubleIsInfinite(const SoftDouble& a);
inline bool softDoubleIsNegative(const SoftDouble& a) { return (a.word[0] & 1) != 0; }
inline int softDoubleExponent(const SoftDouble& a) { return static_cast<int>((a.word[0] >> 1) & 0x7FF); }

// The result may be one of the operands.
void softDoubleAdd(const SoftDouble& a, const SoftDouble& b, SoftDouble& result);
void softDoubleSub(const SoftDouble& a, const SoftDouble& b, SoftDouble& result);
void softDoubleMul(const SoftDouble& a, const SoftDouble& b, SoftDouble& result);
void softDoubleDiv(const SoftDouble& a, const SoftDouble& b, SoftDouble& result);
// -1, 0 or 1 for a below, equal to or above b: the sign of a - b. Two
// finite values compare by the sign of their difference even where that
// difference lies beyond the exponent range.
int softDoubleCompare(const SoftDouble& a, const SoftDouble& b);
void softDoubleNegate(const SoftDouble& a, SoftDouble& result);
void softDoubleFromInt(int32_t n, SoftDouble& result);
// 0 when converted; otherwise result 0 and a non-zero code: positive for a
// magnitude below 1, negative for one of 2^31 or more.
int softDoubleToInt(const SoftDouble& a, int32_t& result);
void softDoubleToFloat32(const SoftDouble& a, SoftFloat32& result);
void softDoubleFromFloat32(SoftFloat32 word, SoftDouble& result);

// The IEEE 754 layouts the target keeps in memory: a single with the sign
// in bit 31, a double as its high word (sign, exponent, fraction bits
// 51-32) and its low word.
uint32_t ieeeSingleOfSoftFloat32(SoftFloat32 word);
SoftFloat32 softFloat32OfIeeeSingle(uint32_t ieee);
void ieeeDoubleOfSoftDouble(const SoftDouble& a, uint32_t& high, uint32_t& low);
SoftDouble softDoubleOfIeeeDouble(uint32_t high, uint32_t low);

// --- Decimal text ----------------------------------------------------------

// Answers of parseDecimalNumber.
enum DecimalTextCode : int {
    kDecimalExact = 0,
    kDecimalNotANumber = 1,
    kDecimalRounded = 2,    // digits beyond the fifteenth were dropped
    kDecimalOverflow = 3,   // the value is plus infinity
    kDecimalUnderflow = 4,  // the value is minus infinity
};

// An integer of up to 15 significant decimal digits in four 16-bit pieces,
// most significant first, and the count of significant digits taken.
struct DecimalAccumulator {
    uint32_t piece[4] = {0, 0, 0, 0};
    int digits = 0;
};

// Decimal text ("1.5", "-0.5e1", "2.0F") to a value. At most 15
// significant digits are kept (rounded by the sixteenth); the decimal
// exponent is applied by the powers-of-ten table, 10^(2^i) for i = 0 to 8,
// one multiplication or division per set bit. A value beyond the range is
// an infinity (kDecimalOverflow, kDecimalUnderflow).
int parseDecimalNumber(const char* text, SoftDouble& result);
// Adds one digit (0-9): 1 when it was taken into the value, 0 when it was
// dropped (code then becomes kDecimalRounded).
int accumulateDecimalDigit(int digit, DecimalAccumulator& accumulator, int& code);
// The accumulator as the significand and exponent of result (whose sign
// stays); the accumulator is cleared.
void softDoubleFromMantissa(SoftDouble& result, DecimalAccumulator& accumulator);
// A value as decimal text of at most 15 significant digits: "0", "+INF",
// "-INF", "1.0", "0.0001", "1.234567E+6", "1.0E-6".
std::string formatDecimalNumber(const SoftDouble& value);

// --- Fractions ---------------------------------------------------------------
// A signed fraction is a 32-bit two's-complement word read as value / 2^31
// (-1.0 is 0x80000000), an unsigned one a word read as value / 2^32.
// Inputs are taken by value; the result goes through the last argument.

void fractNegate(uint32_t a, uint32_t* r);  // -1.0 gives 0x7FFFFFFF
void fractAdd(uint32_t a, uint32_t b, uint32_t* r);
void fractSub(uint32_t a, uint32_t b, uint32_t* r);
// -1, 0 or 1 by the sign of the wrapped 32-bit difference a - b.
int fractCompare(uint32_t a, uint32_t b);
void fractHalve(uint32_t a, uint32_t* r);
void fractDouble(uint32_t a, uint32_t* r);
// Products truncate; a quotient of 1.0 or more cannot be held and gives 0.
void ufractMul(uint32_t a, uint32_t b, uint32_t* r);
void ufractDiv(uint32_t a, uint32_t b, uint32_t* r);
void fractMul(uint32_t a, uint32_t b, uint32_t* r);
void fractDiv(uint32_t a, uint32_t b, uint32_t* r);
// 1.0 and above give 0, and exactly -1.0 gives 0x80000000. The sign of a
// value converted to an unsigned fraction is ignored.
void softDoubleToUfract(const SoftDouble& v, uint32_t* r);
void softDoubleToFract(const SoftDouble& v, uint32_t* r);
// Exact.
void ufractToSoftDouble(uint32_t a, SoftDouble* r);
void fractToSoftDouble(uint32_t a, SoftDouble* r);
