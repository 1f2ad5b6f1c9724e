/* fabs, floor, ceil, modf, frexp and ldexp: exact, by the bit pattern. */
#include <math.h>
#include "fbits.h"

__stackargs double fabs(double x)
{
  return __fofbits(__fbits(x) & ~FSIGN);
}

/* x with the fraction bits cleared (rounded towards zero). */
static double truncate(double x)
{
  unsigned long b = __fbits(x);
  int e = (int)((b >> 23) & 0xFF) - 127;
  if (e >= 23)
    return x; /* integral, infinite or NaN */
  if (e < 0)
    return __fofbits(b & FSIGN);
  return __fofbits(b & ~(FMANT >> e));
}

__stackargs double floor(double x)
{
  float t = (float)truncate(x);
  if (t != (float)x && (float)x < 0)
    t -= 1.0f;
  return t;
}

__stackargs double ceil(double x)
{
  float t = (float)truncate(x);
  if (t != (float)x && (float)x > 0)
    t += 1.0f;
  return t;
}

__stackargs double modf(double x, double *whole)
{
  float t = (float)truncate(x);
  unsigned long b = __fbits(x);
  *whole = t;
  if ((b & FEXP) == FEXP)
    return (b & FMANT) ? x : __fofbits(b & FSIGN); /* NaN; infinity has no fraction */
  if (t == (float)x)
    return __fofbits(b & FSIGN);
  return (float)x - t;
}

__stackargs double frexp(double x, int *exp)
{
  unsigned long b = __fbits(x);
  int e = (int)((b >> 23) & 0xFF);
  *exp = 0;
  if (e == 0xFF || !(b & ~FSIGN))
    return x;
  if (!e) {
    /* subnormal: normalised first */
    unsigned long m = b & FMANT;
    e = 1;
    while (!(m & 0x800000UL)) {
      m <<= 1;
      e--;
    }
    b = (b & FSIGN) | (m & FMANT);
  }
  *exp = e - 126;
  return __fofbits((b & (FSIGN | FMANT)) | (126UL << 23));
}

/* x * 2^n, rounded once (to nearest, ties to even) when it falls into
   the subnormal range. */
__stackargs double ldexp(double x, int n)
{
  unsigned long b = __fbits(x);
  unsigned long sign = b & FSIGN;
  unsigned long m = b & FMANT;
  int e = (int)((b >> 23) & 0xFF);
  int shift;
  unsigned long rest, half;
  if (e == 0xFF || !(b & ~FSIGN))
    return x;
  if (e)
    m |= 0x800000UL;
  else
    e = 1;
  while (!(m & 0x800000UL)) {
    m <<= 1;
    e--;
  }
  if (n > 300)
    n = 300;
  if (n < -300)
    n = -300;
  e += n;
  if (e >= 0xFF)
    return __fofbits(sign | FINF);
  if (e >= 1)
    return __fofbits(sign | ((unsigned long)e << 23) | (m & FMANT));
  shift = 1 - e;
  if (shift > 25)
    return __fofbits(sign);
  rest = m & ((1UL << shift) - 1);
  half = 1UL << (shift - 1);
  m >>= shift;
  if (rest > half || (rest == half && (m & 1)))
    m++;
  return __fofbits(sign | m); /* a carry into bit 23 makes it normal */
}
