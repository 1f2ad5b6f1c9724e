// The soft-float package: integer-only arithmetic on the toolchain's 64-bit
// floating format (see softfloat.h). Mantissas are handled as 16-bit limbs,
// most significant first, with the hidden bit at bit 4 of the top limb; where
// the rounding rules are limb-shaped (multiply, divide) the code keeps that
// shape so that every program produces the same bits.
#include "softfloat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The 52 stored fraction bits, without the hidden one.
constexpr uint64_t kFracMask = (uint64_t{1} << 52) - 1;

// Word 0 holds the sign in bit 0, the exponent in bits 1 to 11, then the top 4 fraction bits and
// the next 16; word 1 holds the remaining two limbs, the higher one in its low half. So 1.5 is
// 0x87FE, 0.
uint64_t fraction_of(const SoftFloat& f) {
  return (uint64_t((f.w[0] >> 12) & 0xf) << 48) | (uint64_t(f.w[0] >> 16) << 32) | (uint64_t(f.w[1] & 0xffff) << 16) |
         uint64_t(f.w[1] >> 16);
}

// Mantissa with the hidden bit at bit 52 (bit 4 of the top 16-bit limb).
uint64_t mantissa_of(const SoftFloat& f) { return fraction_of(f) | (uint64_t{1} << 52); }

// Masks the fraction, so callers may pass a mantissa with its hidden bit still set. The exponent
// is the biased one and is masked too: a value outside 0 to 2047 would wrap unnoticed, so callers
// check the range first.
SoftFloat pack(uint32_t sign, uint32_t exponent, uint64_t fraction) {
  fraction &= kFracMask;
  SoftFloat r;
  r.w[0] = (sign & 1) | ((exponent & 0x7ff) << 1) | (uint32_t((fraction >> 48) & 0xf) << 12) |
           (uint32_t((fraction >> 32) & 0xffff) << 16);
  r.w[1] = uint32_t((fraction >> 16) & 0xffff) | (uint32_t(fraction & 0xffff) << 16);
  return r;
}

bool is_infinite(const SoftFloat& f) { return float_exponent(f) == 2047 && fraction_of(f) == 0; }

// Unsigned integers of any size, 32-bit words least significant first, for
// the exact scaling of decimal digits.
using BigWords = std::vector<uint32_t>;

// Zero is the empty vector. big_bits and big_compare rely on the last word being nonzero, so
// results that may have shrunk are trimmed.
void big_trim(BigWords& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// The largest product plus carry still fits 64 bits. A factor of 0 leaves zero words behind, which
// scale_decimal trims after its sum.
void big_multiply_small(BigWords& a, uint32_t m) {
  uint64_t carry = 0;
  for (uint32_t& w : a) {
    const uint64_t v = uint64_t(w) * m + carry;
    w = uint32_t(v);
    carry = v >> 32;
  }
  if (carry) a.push_back(uint32_t(carry));
}

BigWords big_of(uint64_t v) {
  BigWords a{uint32_t(v), uint32_t(v >> 32)};
  big_trim(a);
  return a;
}

// Takes nine digits at a time, as 10^9 is the largest power of ten in a 32-bit word: n = 20 is two
// such steps and two by 10.
BigWords big_power_of_ten(int n) {
  BigWords a{1};
  for (; n >= 9; n -= 9) big_multiply_small(a, 1000000000u);
  for (; n > 0; --n) big_multiply_small(a, 10);
  return a;
}

// The empty case must come first, since __builtin_clz is undefined for 0. {0, 1} has 33 bits.
int big_bits(const BigWords& a) {
  if (a.empty()) return 0;
  return int(a.size() - 1) * 32 + (32 - __builtin_clz(a.back()));
}

bool big_bit(const BigWords& a, int i) {
  const std::size_t w = std::size_t(i) / 32;
  return w < a.size() && ((a[w] >> (i % 32)) & 1);
}

// Bits [from, from + 64) as one word; from >= 0.
uint64_t big_bits_at(const BigWords& a, int from) {
  auto word = [&](std::size_t i) -> uint64_t { return i < a.size() ? a[i] : 0; };
  const std::size_t w = std::size_t(from) / 32;
  const int s = from % 32;
  const uint64_t low = word(w) | word(w + 1) << 32;
  // The third word supplies the top s bits. With s = 0 it would be shifted by 64, which is
  // undefined, so the two words are returned as they are.
  return s ? (low >> s) | (word(w + 2) << (64 - s)) : low;
}

// Any bit below position `below` set.
bool big_any_below(const BigWords& a, int below) {
  const std::size_t whole = std::size_t(below) / 32;
  for (std::size_t i = 0; i < whole && i < a.size(); ++i)
    if (a[i]) return true;
  const int s = below % 32;
  return s && whole < a.size() && (a[whole] & ((1u << s) - 1));
}

BigWords big_shift_left(const BigWords& a, int bits) {
  // Whole words first, as zeros at the low end; the rest is a shift below 32. The tests on s avoid
  // an undefined shift by 32.
  BigWords r(std::size_t(bits / 32), 0);
  const int s = bits % 32;
  uint32_t carry = 0;
  for (uint32_t w : a) {
    r.push_back(s ? (w << s) | carry : w);
    carry = s ? w >> (32 - s) : 0;
  }
  if (carry) r.push_back(carry);
  big_trim(r);
  return r;
}

void big_shift_right_one(BigWords& a) {
  // Going upwards, each word takes its new top bit from a neighbour that has not been shifted yet.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = (a[i] >> 1) | (i + 1 < a.size() ? a[i + 1] << 31 : 0);
  big_trim(a);
}

int big_compare(const BigWords& a, const BigWords& b) {
  // Comparing lengths first is valid because both numbers are trimmed.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

void big_subtract(BigWords& a, const BigWords& b) {  // a >= b
  int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int64_t v = int64_t(a[i]) - borrow - (i < b.size() ? int64_t(b[i]) : 0);
    // A negative step borrows 2^32 from the next word: 0 - 1 stores 0xFFFFFFFF and carries a
    // borrow of 1. With a >= b none is left at the end.
    borrow = v < 0;
    a[i] = uint32_t(v + (borrow << 32));
  }
  big_trim(a);
}

// The quotient of a by d, bit by bit (quotients here are some 60 bits),
// the remainder left in a.
uint64_t big_divide(BigWords& a, const BigWords& d) {
  uint64_t q = 0;
  // The quotient has at most top + 1 bits, so top must stay below 64. For 13 / 3 top is 2: 12 is
  // taken off once, 6 and 3 do not fit into the remaining 1, giving quotient 4 and remainder 1.
  const int top = big_bits(a) - big_bits(d);
  if (top < 0) return 0;
  BigWords t = big_shift_left(d, top);
  for (int i = top; i >= 0; --i) {
    if (big_compare(a, t) >= 0) {
      big_subtract(a, t);
      q |= uint64_t{1} << i;
    }
    big_shift_right_one(t);
  }
  return q;
}

// digits x 10^n correctly rounded (to nearest, ties to even) into result;
// a value beyond the format is the infinity of its sign, one below the
// smallest normal the zero of its sign, and the status says which. digits
// is not 0.
int scale_decimal(uint64_t digits, int n, uint32_t sign, SoftFloat* result) {
  BigWords value = big_of(digits);
  int exponent_shift = 0;  // value x 2^exponent_shift
  bool sticky = false;
  if (n >= 0) {
    const BigWords p = big_power_of_ten(n);
    BigWords r;
    for (std::size_t i = 0; i < p.size(); ++i) {
      // value x p, word by word.
      BigWords part = value;
      big_multiply_small(part, p[i]);
      // The i zero words give the partial product its weight of 2^(32i) before it is added to the
      // sum.
      part.insert(part.begin(), i, 0);
      if (r.size() < part.size()) r.resize(part.size(), 0);
      uint64_t carry = 0;
      for (std::size_t k = 0; k < r.size(); ++k) {
        const uint64_t v = uint64_t(r[k]) + (k < part.size() ? part[k] : 0) + carry;
        r[k] = uint32_t(v);
        carry = v >> 32;
      }
      if (carry) r.push_back(uint32_t(carry));
    }
    big_trim(r);
    value = r;
  } else {
    const BigWords d = big_power_of_ten(-n);
    // Enough quotient bits for 53 kept, a rounding bit and more (at most 62
    // then, so the quotient fits one word).
    const int shift = std::max(0, big_bits(d) - big_bits(value) + 60);
    BigWords a = big_shift_left(value, shift);
    value = big_of(big_divide(a, d));
    // A remainder means the true value lies above the quotient, so what looks like an exact tie
    // below has to round up.
    sticky = !a.empty();
    exponent_shift = -shift;
  }
  const int bits = big_bits(value);
  const int drop = bits - 53;
  // Shorter values are moved up to 53 bits without loss; longer ones keep their top 53 bits and
  // are rounded from what falls off.
  uint64_t kept = drop > 0 ? big_bits_at(value, drop) & ((uint64_t{1} << 53) - 1) : big_bits_at(value, 0) << -drop;
  if (drop > 0) {
    const bool half = big_bit(value, drop - 1);
    const bool rest = sticky || big_any_below(value, drop - 1);
    if (half && (rest || (kept & 1))) ++kept;
  }
  int exponent = bits - 1 + exponent_shift;  // of the leading bit
  // Rounding up 53 ones gives 2^53; the bit shifted out is 0, so halving loses nothing.
  if (kept >> 53) {
    kept >>= 1;
    ++exponent;
  }
  const int biased = exponent + 1023;
  if (biased >= 2047) {
    *result = pack(sign, 2047, 0);
    return kFloatTooLarge;
  }
  // Denormals are not produced: biased exponent 0 is used for zero alone.
  if (biased <= 0) {
    *result = pack(sign, 0, 0);
    return kFloatTooSmall;
  }
  *result = pack(sign, uint32_t(biased), kept);
  return kFloatOk;
}

}  // namespace

SoftFloat* float_add(const SoftFloat* a, const SoftFloat* b, SoftFloat* result) {
  // Zeros go first because mantissa_of sets the hidden bit without looking, which would turn them
  // into nonzero numbers. Operands are read before the last store, so result may be one of them,
  // as float_to_text uses it.
  if (float_is_zero(*a)) {
    *result = *b;
    return result;
  }
  if (float_is_zero(*b)) {
    *result = *a;
    return result;
  }
  if (is_infinite(*a)) {
    *result = *a;
    return result;
  }
  if (is_infinite(*b)) {
    *result = *b;
    return result;
  }
  int ea = float_exponent(*a), eb = float_exponent(*b);
  uint64_t ma = mantissa_of(*a), mb = mantissa_of(*b);
  int exponent = ea;
  if (ea > eb) {
    int d = ea - eb;
    // The operand with the smaller exponent is shifted down to the larger one. The test avoids an
    // undefined shift by 64 or more.
    mb = d >= 64 ? 0 : mb >> d;  // bits below the fourth limb are lost
  } else if (eb > ea) {
    int d = eb - ea;
    ma = d >= 64 ? 0 : ma >> d;
    exponent = eb;
  }
  bool sa = float_sign(*a), sb = float_sign(*b);
  // Two negative numbers are added as magnitudes and get their sign at the end. With mixed signs
  // the negative one is complemented: 1 + -3 at exponent 1024 is 2^51 - 3 x 2^51 = -2^52, which is
  // negated to give -2.
  bool both_negative = sa && sb;
  if (!both_negative) {
    if (sa) ma = ~ma + 1;  // two's complement over four 16-bit limbs
    if (sb) mb = ~mb + 1;
  }
  uint64_t sum = ma + mb;
  uint32_t sign = 0;
  // Two mantissas add up to less than 2^54, so a bit from there up can come only from a
  // complement.
  if (sum >> 54) {  // any of bits 6..15 of the top limb: a negative sum
    sign = 1;
    sum = ~sum + 1;
  } else {
    sum &= (uint64_t{1} << 54) - 1;
  }
  // Full cancellation gives the positive zero; it must leave here, as the loop that looks for the
  // hidden bit would not end on 0.
  if (sum == 0) {
    *result = kFloatZero;
    return result;
  }
  // A carry into bit 53 is shifted back. The bit lost is cut, not rounded, unlike in multiply and
  // divide.
  while ((sum >> 48) > 31) {
    sum >>= 1;
    ++exponent;
  }
  while (!(sum & (uint64_t{1} << 52))) {
    sum <<= 1;
    --exponent;
  }
  SoftFloat r;
  if (exponent < 1) r = kFloatNegInf;
  else if (exponent >= 2047) r = kFloatPosInf;
  else r = pack(sign, exponent, sum);
  if (both_negative) r.w[0] |= 1;
  *result = r;
  return result;
}

SoftFloat* float_subtract(const SoftFloat* a, const SoftFloat* b, SoftFloat* result) {
  SoftFloat nb;
  // Negated into a local, so b stays unchanged and result may be the same object as b.
  float_negate(b, &nb);
  return float_add(a, &nb, result);
}

SoftFloat* float_multiply(const SoftFloat* a, const SoftFloat* b, SoftFloat* result) {
  if (float_is_zero(*a) || float_is_zero(*b)) {
    *result = kFloatZero;
    return result;
  }
  uint32_t sign = (a->w[0] ^ b->w[0]) & 1;
  uint64_t ma = mantissa_of(*a), mb = mantissa_of(*b);
  // Limb 0 is the top one and holds just 5 bits, 0x10 to 0x1f.
  uint32_t la[4], lb[4];
  for (int i = 0; i < 4; ++i) {
    la[i] = uint32_t(ma >> (48 - 16 * i)) & 0xffff;
    lb[i] = uint32_t(mb >> (48 - 16 * i)) & 0xffff;
  }
  // col[k] collects weight 2^(16k); columns 2..6 are the five kept limbs.
  uint64_t col[8] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      uint64_t p = uint64_t(la[i]) * lb[j];
      int pos = 6 - i - j;
      // The product of the top limbs is at most 31 x 31 = 961 and fits column 6 whole; there is no
      // higher column to carry into.
      if (i == 0 && j == 0) {
        col[6] += p;
      } else {
        col[pos] += p & 0xffff;
        col[pos + 1] += p >> 16;
      }
    }
  // The two lowest columns are rounded into the next one, not just cut. This must come before the
  // plain carries, which run upwards over the kept limbs.
  for (int k = 0; k < 2; ++k) col[k + 1] += (col[k] + 0x8000) >> 16;
  for (int k = 2; k < 6; ++k) {
    col[k + 1] += col[k] >> 16;
    col[k] &= 0xffff;
  }
  int exponent = float_exponent(*a) + float_exponent(*b) - 1023;
  // Two hidden bits multiply to 0x100 in the top column, so 0x200 means a product of 2 or more.
  // For 1.5 x 1.5 it is 0x18 x 0x18 = 0x240: the exponent goes up and the mantissa is brought back
  // to 0x12, or 1.125.
  if (col[6] & 0x200) ++exponent;
  // Five limbs as one 80-bit number, top limb first.
  unsigned __int128 m = 0;
  for (int k = 6; k >= 2; --k) m = (m << 16) | col[k];
  while ((m >> 64) > 31) m >>= 1;
  while (!((m >> 64) & 0x10)) m <<= 1;
  // The lowest limb decides the rounding and half rounds up, not to even. Should the carry pass
  // the hidden bit, the number is halved and the exponent raised.
  if (m & 0x8000) {
    m = ((m >> 16) + 1) << 16;
    if ((m >> 64) & 0x20) {
      m >>= 1;
      ++exponent;
    }
  }
  if (exponent < 1) {
    *result = kFloatNegInf;
    return result;
  }
  if (exponent > 2046) {
    *result = kFloatPosInf;
    return result;
  }
  *result = pack(sign, exponent, uint64_t(m >> 16));
  return result;
}

SoftFloat* float_divide(const SoftFloat* a, const SoftFloat* b, SoftFloat* result) {
  uint32_t sign = (a->w[0] ^ b->w[0]) & 1;
  if (float_is_zero(*a)) {
    *result = kFloatZero;
    return result;
  }
  // Must precede the mantissa work; the infinity takes the sign of the quotient.
  if (float_is_zero(*b)) {
    *result = kFloatPosInf;
    result->w[0] |= sign;
    return result;
  }
  int d = float_exponent(*a) - float_exponent(*b);
  if (d < -1023) {
    *result = kFloatNegInf;
    return result;
  }
  if (d > 1024) {
    *result = kFloatPosInf;
    return result;
  }
  using u128 = unsigned __int128;
  // The extra limb gives the divisor room to move down. After 16 steps its low bits start to fall
  // off, and the last quotient bits depend on that, so another division method could give
  // different bits.
  u128 rem = u128(mantissa_of(*a)) << 16;  // five limbs, hidden bit at bit 68
  u128 div = u128(mantissa_of(*b)) << 16;
  u128 q = 0;
  for (int bit = 68; bit >= 13; --bit) {
    if (div < rem) {
      rem -= div;
      // For 3 / 2 the mantissas are 1.5 and 1: the first step leaves 0.5, the second finds the
      // halved divisor equal to it, sets its bit and stops with 1.5.
      q |= u128(1) << bit;
    } else if (div == rem) {
      q |= u128(1) << bit;
      break;
    }
    div >>= 1;
  }
  // A dividend mantissa below the divisor's gives a quotient below 1, which moves up one bit: 2 /
  // 3 is 0.667 x 2^0, stored as 1.333 x 2^-1. The loop goes on to bit 13 so that a rounding bit is
  // still there after this shift.
  if (!(q & (u128(1) << 68))) {
    if (--d < -1023) {
      *result = kFloatNegInf;
      return result;
    }
    q <<= 1;
  }
  if (q & 0x8000) {
    q = ((q >> 16) + 1) << 16;
    if ((q >> 64) & 0x20) {
      if (++d > 1024) {
        *result = kFloatPosInf;
        return result;
      }
      q >>= 1;
    }
  }
  *result = pack(sign, uint32_t(d + 1023), uint64_t(q >> 16));
  return result;
}

int float_compare(const SoftFloat* a, const SoftFloat* b) {
  SoftFloat diff;
  float_subtract(a, b, &diff);
  // Tests the fields and not the sign, so a difference of zero of either sign counts as equal.
  if (float_exponent(diff) == 0 && fraction_of(diff) == 0) return 0;
  return float_sign(diff) ? -1 : 1;
}

SoftFloat* float_negate(const SoftFloat* a, SoftFloat* result) {
  *result = *a;
  result->w[0] ^= 1;
  return result;
}

void float_abs(SoftFloat* a) { a->w[0] &= ~1u; }

SoftFloat* float_from_unsigned(uint32_t u, SoftFloat* result) {
  if (u == 0) {
    *result = kFloatZero;
    return result;
  }
  // 1023 + 31, the exponent if the leading bit is bit 31; 1 needs 31 shifts and ends at 1023. All
  // 32 bits fit the mantissa, so the result is exact. 0 has no leading bit and would loop for
  // ever.
  uint32_t exponent = 1054;
  while (!(u & 0x80000000u)) {
    u <<= 1;
    --exponent;
  }
  *result = pack(0, exponent, uint64_t(u & 0x7fffffffu) << 21);
  return result;
}

SoftFloat* float_from_int(int32_t i, SoftFloat* result) {
  // Negated as unsigned, so that the smallest int gives 0x80000000 without overflow.
  uint32_t magnitude = i < 0 ? 0u - uint32_t(i) : uint32_t(i);
  float_from_unsigned(magnitude, result);
  if (i < 0) result->w[0] |= 1;
  return result;
}

int float_to_int_rounded(const SoftFloat* a, int32_t* result) {
  // Accepts magnitudes from 1 up to below 2^31. Outside that the result is 0 and the return value
  // is the nonzero s, also for fractions below 1.
  int s = 1053 - float_exponent(*a);
  if (s >= 0 && s < 31) {
    // The one is added at the lowest of 31 bits, not at the half, so 2.5 gives 2; a value whose
    // kept bits are all ones below an integer, as just under 3, reaches that integer.
    uint32_t m = uint32_t(mantissa_of(*a) >> 22);  // hidden bit at bit 30
    // The added one carries a magnitude just below 2^31 past the largest
    // int; it stays the largest (and its negation representable).
    uint32_t v = (m + 1) >> s;
    if (v > 0x7FFFFFFFu) v = 0x7FFFFFFFu;
    *result = float_sign(*a) ? -int32_t(v) : int32_t(v);
    return 0;
  }
  *result = 0;
  return s;
}

void float_to_unsigned(const SoftFloat* a, uint32_t* result) {
  // The result is the fraction part scaled by 2^32, not an integer: 0.5 gives 0x80000000, 0.25
  // gives 0x40000000, and 1.5 gives 0x80000000 again because its integer bit is shifted out. The
  // sign is ignored.
  int k = float_exponent(*a) - 1022;
  if (k > -32 && k < 32) {
    uint32_t m = uint32_t(mantissa_of(*a) >> 21);  // hidden bit at bit 31
    *result = k >= 0 ? m << k : m >> -k;
  } else {
    *result = 0;
  }
}

void float_to_signed(const SoftFloat* a, int32_t* result) {
  uint32_t u;
  float_to_unsigned(a, &u);
  // Scaled by 2^31 to leave room for the sign: 0.5 gives 0x40000000. The halved value fits an
  // int32_t, so negating it cannot overflow.
  int32_t v = int32_t(u >> 1);
  *result = float_sign(*a) ? -v : v;
}

int float_to_single_checked(const SoftFloat* a, uint32_t* result) {
  const uint32_t sign = a->w[0] & 1;
  int e = float_exponent(*a);
  int status = kFloatOk;
  uint32_t r;
  if (float_is_zero(*a)) {
    r = 0;
  } else if (is_infinite(*a)) {
    r = sign ? kSingleNegInf : kSinglePosInf;
  } else {
    uint64_t f = fraction_of(*a);
    uint32_t top = uint32_t(f >> 29);
    // Bit 28 is the first one dropped, and a tie rounds up here, while float_round_single rounds
    // ties to even. When 23 ones carry over, the fraction becomes 0 and the exponent rises, so the
    // range can be tested only after this.
    if (f & (uint64_t{1} << 28)) {
      if (++top >> 23) {
        top = 0;
        ++e;
      }
    }
    // Single exponents 1 to 254 hold normal values; 255 is the infinities'
    // and 0 would read back as a denormal of another value.
    if (e > 1023 + 127) {
      r = sign ? kSingleNegInf : kSinglePosInf;
      status = kFloatTooLarge;
    } else if (e < 1023 - 126) {
      r = sign;
      status = kFloatTooSmall;
    } else {
      const uint32_t se = uint32_t(e - 1023 + 127);
      // The same field order as the 64-bit format, with an 8-bit exponent: 1.5 is 0x80FE.
      r = sign | (se << 1) | (((top >> 16) & 0x7f) << 9) | ((top & 0xffff) << 16);
    }
  }
  *result = r;
  return status;
}

uint32_t float_to_single_bits(const SoftFloat* a, uint32_t* result) {
  float_to_single_checked(a, result);
  return *result;
}

// Returns 0 when the value fits a single, 1 when it is infinite or too large and 2 when it is too
// small; the result stays in the 64-bit format.
int float_round_single(const SoftFloat* a, SoftFloat* result) {
  if (float_is_zero(*a)) {
    *result = *a;
    return 0;
  }
  uint32_t sign = a->w[0] & 1;
  if (is_infinite(*a)) {
    *result = *a;
    return 1;
  }
  int e = float_exponent(*a);
  uint64_t m = mantissa_of(*a);  // 53 bits, hidden bit at 52
  // Keep 24 significant bits: drop 29, rounding to nearest, ties to even.
  uint64_t kept = m >> 29;
  uint64_t rest = m & ((uint64_t{1} << 29) - 1);
  uint64_t half = uint64_t{1} << 28;
  // The last kept bit decides a tie: an odd one rounds up to the even neighbour, an even one
  // stays.
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  if (kept >> 24) {
    kept >>= 1;
    ++e;
  }
  if (e > 1023 + 127) {
    *result = sign ? kFloatNegInf : kFloatPosInf;
    return 1;
  }
  if (e < 1023 - 126) {
    *result = pack(sign, 0, 0);
    return 2;
  }
  *result = pack(sign, uint32_t(e), (kept << 29) & kFracMask);
  return 0;
}

int float_to_unsigned_truncated(const SoftFloat* a, uint32_t* result) {
  *result = 0;
  if (float_is_zero(*a)) return 0;
  int e = float_exponent(*a) - 1023;  // value = 1.f x 2^e
  // Comes before the sign test, so -0.5 converts to 0 while -1 is refused. On refusal the result
  // stays 0.
  if (e < 0) return 0;
  if (float_sign(*a) || e > 31 || is_infinite(*a)) return 1;
  *result = uint32_t(mantissa_of(*a) >> (52 - e));
  return 0;
}

int float_to_int_truncated(const SoftFloat* a, int32_t* result) {
  *result = 0;
  if (float_is_zero(*a)) return 0;
  int e = float_exponent(*a) - 1023;
  if (e < 0) return 0;
  if (e > 31 || is_infinite(*a)) return 1;
  uint64_t magnitude = mantissa_of(*a) >> (52 - e);
  if (float_sign(*a)) {
    // The magnitude has already lost its fraction, so the negative limit of 2^31 itself is
    // allowed, one more than for positive values.
    if (magnitude > 0x80000000u) return 1;
    *result = int32_t(0u - uint32_t(magnitude));
  } else {
    if (magnitude > 0x7fffffffu) return 1;
    *result = int32_t(magnitude);
  }
  return 0;
}

uint32_t float_ieee_single(uint32_t w) {
  // Moves the fields into IEEE order, sign on top: 0x80FE becomes 0x3FC00000, which is 1.5.
  return (w & 1u) << 31 | ((w >> 1) & 0xFFu) << 23 | ((w >> 9) & 0x7Fu) << 16 | (w >> 16);
}

SoftFloat* float_from_single_bits(uint32_t bits, SoftFloat* result) {
  const uint32_t sign = bits & 1, e = (bits >> 1) & 0xff;
  uint64_t f = (uint64_t((bits >> 9) & 0x7f) << 16) | (bits >> 16);
  if (e == 255) {
    *result = sign ? kFloatNegInf : kFloatPosInf;
  } else if (e == 0 && f == 0) {
    *result = pack(sign, 0, 0);
  } else if (e == 0) {
    // A denormal: f x 2^-149, normalised so its top bit is the hidden one.
    int exponent = 1023 - 126;
    // Ends because f is not 0 here. The smallest denormal, f = 1, takes 23 shifts and gets
    // exponent 874, that is 2^-149.
    while (!(f & (uint64_t{1} << 23))) {
      f <<= 1;
      --exponent;
    }
    *result = pack(sign, uint32_t(exponent), (f & 0x7fffff) << 29);
  } else {
    *result = pack(sign, e - 127 + 1023, f << 29);
  }
  return result;
}

int float_add_digit(char c, FloatAccumulator* acc, int* status) {
  int digit = c - '0';
  // Fifteen digits stay below 2^50, so the four limbs cannot overflow. The return value tells the
  // caller whether the digit was taken, which decides how the decimal exponent moves.
  if (acc->digits < 15) {
    if (digit == 0 && acc->digits == 0 && acc->limb[0] == 0 && acc->limb[1] == 0 && acc->limb[2] == 0 &&
        acc->limb[3] == 0)
      return 1;  // a leading zero: taken, not counted
    ++acc->digits;
    uint32_t carry = uint32_t(digit);
    for (int i = 3; i >= 0; --i) {
      uint32_t v = acc->limb[i] * 10 + carry;
      acc->limb[i] = v & 0xffff;
      carry = v >> 16;
    }
    return 1;
  }
  // The first digit beyond the fifteen alone rounds the number; the count then goes past 15, so
  // later ones are just dropped. 1234567890123456 is held as 123456789012346, with one digit for
  // the caller to make up.
  if (acc->digits == 15 && digit >= 5) {
    uint32_t carry = 1;
    for (int i = 3; i >= 0 && carry; --i) {
      uint32_t v = acc->limb[i] + carry;
      acc->limb[i] = v & 0xffff;
      carry = v >> 16;
    }
  }
  ++acc->digits;
  *status = kFloatPrecisionLost;
  return 0;
}

void float_normalize(SoftFloat* result, FloatAccumulator* acc) {
  uint64_t m =
      (uint64_t(acc->limb[0]) << 48) | (uint64_t(acc->limb[1]) << 32) | (uint64_t(acc->limb[2]) << 16) | acc->limb[3];
  uint32_t sign = result->w[0] & 1;
  if (m == 0) {
    *result = pack(sign, 0, 0);
  } else {
    // 1023 + 52, the exponent of an integer whose top bit is the hidden one. The value must be
    // below 2^53. The sign comes from result, and the limbs are cleared so that the exponent
    // digits can use them next.
    uint32_t exponent = 1075;
    while (!(m & (uint64_t{1} << 52))) {
      m <<= 1;
      --exponent;
    }
    *result = pack(sign, exponent, m);
  }
  acc->limb[0] = acc->limb[1] = acc->limb[2] = acc->limb[3] = 0;
}

int float_from_text(const char* text, SoftFloat* result) {
  enum Class { kDigit, kSign, kPoint, kExp, kSuffix, kBlank, kEnd, kOther };
  constexpr int E = -1, F = -2;  // syntax error, finished
  // Rows are states, columns the character classes. Classes outside the table have returned by
  // then. A blank after a number finishes it, and what follows is not read.
  static constexpr int kNext[8][7] = {
      // digit sign point E suffix blank end
      {2, 1, 3, E, E, 0, E},  // 0 start
      {2, E, E, E, E, E, E},  // 1 after sign
      {2, E, 3, 4, E, F, F},  // 2 integer digits
      {3, E, E, 4, 7, F, F},  // 3 fraction digits
      {6, 5, E, E, E, E, E},  // 4 after E
      {6, E, E, E, E, E, E},  // 5 after exponent sign
      {6, E, E, E, 7, F, F},  // 6 exponent digits
      {F, F, F, F, F, F, F},  // 7 after suffix
  };
  *result = kFloatZero;
  FloatAccumulator acc;
  int status = kFloatOk;
  int decimal_exponent = 0;
  bool exponent_negative = false;
  int state = 0;
  for (const char* p = text;; ++p) {
    char c = *p;
    Class cls;
    if (c >= '0' && c <= '9') cls = kDigit;
    else if (c == '+' || c == '-') cls = kSign;
    else if (c == '.') cls = kPoint;
    else if (c == 'E' || c == 'e') cls = kExp;
    else if (c == 'F' || c == 'f' || c == 'L' || c == 'l') cls = kSuffix;
    else if (c == ' ' || c == '\t') cls = kBlank;
    else if (c == '\0') cls = kEnd;
    else return kFloatSyntax;
    int next = kNext[state][cls];
    if (next == E) return kFloatSyntax;
    if (next == F) break;
    switch (next) {
      case 1:
        if (c == '-') result->w[0] |= 1;
        break;
      case 2:
        // A digit dropped before the point still has its place value, so the scale goes up by one.
        if (!float_add_digit(c, &acc, &status)) ++decimal_exponent;
        break;
      case 3:
        // The point itself leads to this state too, hence the class test. Each digit taken lowers
        // the scale, leading zeros included: 0.05 is 5 with a scale of -2. A dropped one changes
        // nothing.
        if (cls == kDigit && float_add_digit(c, &acc, &status)) --decimal_exponent;
        break;
      case 4:
        // The mantissa is finished before the accumulator takes the exponent digits, which need a
        // digit count of their own.
        acc.digits = 0;
        float_normalize(result, &acc);
        break;
      case 5:
        if (c == '-') exponent_negative = true;
        break;
      case 6: float_add_digit(c, &acc, &status); break;
      case 7:
        if (state == 2 || state == 3) float_normalize(result, &acc);
        break;
    }
    state = next;
  }
  // Reached when the number ended without exponent or suffix. After a suffix the state is 7;
  // normalising again would replace the value with 0, as the limbs are already cleared.
  if (state == 2 || state == 3) float_normalize(result, &acc);
  // Without an exponent part the limbs have just been cleared, so this is 0.
  int written = int(acc.limb[3]);
  int total = decimal_exponent + (exponent_negative ? -written : written);
  if (total == 0 || float_is_zero(*result)) return status;
  // The digits are below 10^16, so a total above 308 is beyond the format
  // and one below -324 under its smallest normal (2.2E-308); between, the
  // exact scaling decides. Out of range the value keeps its sign: an
  // infinity when too large, a zero when too small.
  const uint32_t sign = result->w[0] & 1;
  if (total > 308) {
    *result = pack(sign, 2047, 0);
    return kFloatTooLarge;
  }
  if (total < -324) {
    *result = pack(sign, 0, 0);
    return kFloatTooSmall;
  }
  // The digits are an integer below 2^53, held exactly.
  const uint64_t digits = mantissa_of(*result) >> (1075 - float_exponent(*result));
  const int range = scale_decimal(digits, total, sign, result);
  if (range != kFloatOk) return range;
  return status;
}

// The buffer needs 32 bytes: the text is held to 31 characters and its end mark.
char* float_to_text(const SoftFloat* a, char* buffer) {
  if (float_is_zero(*a)) {
    std::strcpy(buffer, "0");
    return buffer;
  }
  if (*a == kFloatPosInf) {
    std::strcpy(buffer, "+INF");
    return buffer;
  }
  if (*a == kFloatNegInf) {
    std::strcpy(buffer, "-INF");
    return buffer;
  }
  // Estimate the decimal scale that brings the value to about 2^58.
  SoftFloat t, u, half, log2of10;
  float_from_text("5.5", &half);
  float_from_text("3.321928095", &log2of10);
  float_from_int(1075, &t);
  float_add(&t, &half, &t);
  float_from_int(float_exponent(*a), &u);
  float_subtract(&t, &u, &t);
  float_divide(&t, &log2of10, &t);
  int32_t n;
  // For 1.0 this is 57.5 / 3.32, so n = 17 and the value is scaled to 10^17.
  float_to_int_rounded(&t, &n);
  SoftFloat scaled = *a;
  float_abs(&scaled);
  int decimal_exponent;
  char power_text[32];
  // Such a power may be too large for the format, so half of it is applied twice. An odd n is
  // first made even to have equal halves, and decimal_exponent must follow the changed n.
  if (n > 307) {
    if (n & 1) ++n;
    decimal_exponent = -n;
    std::snprintf(power_text, sizeof power_text, "1e%d", n / 2);
    SoftFloat p;
    float_from_text(power_text, &p);
    float_multiply(&scaled, &p, &scaled);
    float_multiply(&scaled, &p, &scaled);
  } else {
    decimal_exponent = -n;
    std::snprintf(power_text, sizeof power_text, "1e%d", n);
    SoftFloat p;
    float_from_text(power_text, &p);
    float_multiply(&scaled, &p, &scaled);
  }
  uint64_t m = mantissa_of(scaled);
  int shift = float_exponent(scaled) - 1075;
  if (shift > 0) m = shift >= 11 ? m << 10 : m << shift;  // stays within 64 bits
  char digits[24];
  int k = 0;
  do {
    digits[k++] = char('0' + m % 10);
    m /= 10;
  } while (m != 0 && k < 22);
  // digits[] holds the least significant digit first.
  std::string d(digits, digits + k);
  std::string msd(d.rbegin(), d.rend());
  if (msd.size() > 15) {
    int dropped = int(msd.size()) - 15;
    char first_dropped = msd[15];
    msd.resize(15);
    decimal_exponent += dropped;
    // Rounds on the first dropped digit. If all fifteen are nines they turn into zeros with a 1 in
    // front.
    if (first_dropped >= '5') {
      int i = 14;
      while (i >= 0 && msd[i] == '9') msd[i--] = '0';
      if (i >= 0) ++msd[i];
      else msd.insert(msd.begin(), '1');
    }
  }
  // For 1.0, fifteen digits with exponent -14 shrink to "1" with exponent 0.
  while (msd.size() > 1 && msd.back() == '0') {
    msd.pop_back();
    ++decimal_exponent;
  }
  int kd = int(msd.size());
  int x = decimal_exponent;
  // The place of the decimal point, counted from the first digit: 12345 with x = -2 has p = 3 and
  // prints as 123.45.
  int p = kd + x;
  std::string out;
  if (float_sign(*a)) out += '-';
  // From p = -4 to 6 the number is written out: 12 with p = -3 is 0.00012, and 999999 prints as
  // 999999.0, while a million has p = 7 and becomes 1.0E+6.
  if (p > -5 && p < 7) {
    if (p < 1) {
      out += "0.";
      out.append(size_t(-p), '0');
      out += msd;
    } else if (x >= 0) {
      out += msd;
      out.append(size_t(x), '0');
      out += ".0";
    } else {
      out += msd.substr(0, size_t(p));
      out += '.';
      out += msd.substr(size_t(p));
    }
  } else {
    out += msd[0];
    out += '.';
    out += kd > 1 ? msd.substr(1) : std::string("0");
    out += 'E';
    out += p - 1 < 0 ? '-' : '+';
    out += std::to_string(p - 1 < 0 ? -(p - 1) : p - 1);
  }
  if (out.size() > 31) out.resize(31);
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  return buffer;
}
