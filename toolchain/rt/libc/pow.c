/* pow. The special cases of C99 first; then y log2|x| in double-float
   arithmetic (pairs hi + lo of floats, whose sums and products are made
   exact by splitting), so that its fraction, which sets the result's
   digits, keeps them all even when y log2|x| is near 128; 2^that is
   2^n e^(f ln2) with |f| <= 1/2. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

__stackargs double __expm1_small(double r);

typedef struct {
  float hi, lo;
} ff;

/* a + b exactly, |a| >= |b| not needed. */
static ff twoSum(float a, float b)
{
  ff r;
  float bb;
  r.hi = a + b;
  bb = r.hi - a;
  r.lo = (a - (r.hi - bb)) + (b - bb);
  return r;
}

/* a * b exactly. */
static ff twoProd(float a, float b)
{
  ff r;
  r.hi = (float)__fmul2(a, b, &r.lo);
  return r;
}

static ff add(ff a, ff b)
{
  ff s = twoSum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return twoSum(s.hi, s.lo);
}

static ff mul(ff a, ff b)
{
  ff p = twoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return twoSum(p.hi, p.lo);
}

static ff make(float hi, float lo)
{
  ff r;
  r.hi = hi;
  r.lo = lo;
  return r;
}

/* log2(x) for a finite x > 0, as a pair. */
static ff log2ff(float x)
{
  int k;
  float m = (float)frexp(x, &k);
  float f, z, t2;
  ff d, p, s, s2, s3, ln;
  if (m < 0.70710678f) {
    m *= 2.0f;
    k--;
  }
  f = m - 1.0f;
  /* s = f / (2 + f) as a pair */
  d = twoSum(2.0f, f);
  s.hi = f / d.hi;
  p = twoProd(s.hi, d.hi);
  s.lo = (((f - p.hi) - p.lo) - s.hi * d.lo) / d.hi;
  /* log(1 + f) = 2s + 2s^3/3 + s^5 (2/5 + 2/7 s^2 + ...) */
  s2 = mul(s, s);
  s3 = mul(s2, s);
  z = s2.hi;
  t2 = s3.hi * z * (4.00000006e-1f + z * (2.85714298e-1f + z * (2.22222224e-1f + z * (1.81818187e-1f +
                   z * 1.53846160e-1f))));
  ln = add(make(2.0f * s.hi, 2.0f * s.lo), mul(s3, make(6.66666687e-1f, -1.98682149e-8f)));
  ln = add(ln, make(t2, 0.0f));
  /* times 1/ln2, plus k */
  ln = mul(ln, make(1.44269502e+0f, 1.92596303e-8f));
  return add(make((float)k, 0.0f), ln);
}

/* 0 when y is not an integer, 1 when it is odd, 2 when even. */
static int integerKind(float y)
{
  float h;
  if (floor(y) != y)
    return 0;
  h = 0.5f * y;
  if (fabs(y) >= 16777216.0f || floor(h) == h)
    return 2;
  return 1;
}

__stackargs double pow(double xd, double yd)
{
  float x = (float)xd;
  float y = (float)yd;
  unsigned long bx = __fbits(x), by = __fbits(y);
  unsigned long ax = bx & ~FSIGN, ay = by & ~FSIGN;
  int kind, n;
  float rough, f, r, sign = 1.0f;
  ff L;
  if (!ay || bx == 0x3F800000UL)
    return 1.0f;
  if (ax > FINF || ay > FINF)
    return x + y;
  kind = integerKind(y);
  if (ay == FINF) {
    if (ax == 0x3F800000UL)
      return 1.0f; /* pow(-1, +-inf) */
    if ((ax < 0x3F800000UL) == !(by & FSIGN))
      return 0.0f;
    return __fofbits(FINF);
  }
  if (!ax || ax == FINF) {
    /* x = +-0 or +-inf: 0 or inf by the signs, odd integers keep x's sign */
    int big = (!ax) == ((by & FSIGN) != 0);
    unsigned long s = kind == 1 ? (bx & FSIGN) : 0;
    if (!ax && (by & FSIGN))
      errno = ERANGE;
    return __fofbits(s | (big ? FINF : 0));
  }
  if (bx & FSIGN) {
    if (!kind) {
      errno = EDOM;
      return __fofbits(FNAN);
    }
    if (kind == 1)
      sign = -1.0f;
    x = -x;
  }
  L = log2ff(x);
  rough = y * L.hi;
  if (rough > 200.0f) {
    errno = ERANGE;
    return sign * (float)__fofbits(FINF);
  }
  if (rough < -200.0f) {
    errno = ERANGE;
    return sign * 0.0f;
  }
  L = mul(make(y, 0.0f), L);
  if (L.hi >= 128.0f) {
    errno = ERANGE;
    return sign * (float)__fofbits(FINF);
  }
  if (L.hi < -151.0f) {
    errno = ERANGE;
    return sign * 0.0f;
  }
  n = (int)(L.hi < 0 ? L.hi - 0.5f : L.hi + 0.5f);
  f = (L.hi - (float)n) + L.lo;
  r = 1.0f + (float)__expm1_small(f * 6.93147182e-1f + f * -1.90465421e-9f);
  r = (float)ldexp(r, n);
  if (r == 0.0f || (__fbits(r) & ~FSIGN) == FINF)
    errno = ERANGE;
  return sign * r;
}
