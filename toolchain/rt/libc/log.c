/* log and log10: x = 2^k m with m in [sqrt(1/2), sqrt(2)), f = m - 1,
   s = f / (2 + f): log(1 + f) = 2s + 2s^3/3 + 2s^5/5 + ..., written as
   f - (f^2/2 - s (f^2/2 + R)) so that the large part stays exact. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

#define LN2_HI 0.693145751953125f
#define LN2_LO 1.428606765330187e-06f
#define LOG10_2_HI 0.30103302001953125f
#define LOG10_2_LO -3.024355464731343e-06f
#define IVLN10 0.4342944920063019f

/* Splits x (finite, > 0) into k and f = m - 1; NaN, infinities, zero and
   negative numbers give their result in *special and 1. */
static int reduce(float x, int *k, float *f, float *special)
{
  unsigned long b = __fbits(x);
  int e;
  if ((b & ~FSIGN) > FINF) {
    *special = x;
    return 1;
  }
  if (!(b & ~FSIGN)) {
    errno = ERANGE;
    *special = -__fofbits(FINF);
    return 1;
  }
  if (b & FSIGN) {
    errno = EDOM;
    *special = __fofbits(FNAN);
    return 1;
  }
  if (b == FINF) {
    *special = x;
    return 1;
  }
  *f = (float)frexp(x, &e); /* [0.5, 1) */
  if (*f < 0.70710678f) {
    *f *= 2.0f;
    e--;
  }
  *k = e;
  *f -= 1.0f;
  return 0;
}

/* log(1 + f) - f for |f| <= 0.42. */
static float tail(float f)
{
  float s = f / (2.0f + f);
  float z = s * s;
  float hfsq = 0.5f * f * f;
  float R = z * (6.6666668e-1f + z * (4.0000001e-1f + z * (2.8571430e-1f + z * (2.2222222e-1f + z * 1.8181819e-1f))));
  return -(hfsq - s * (hfsq + R));
}

__stackargs double log(double xd)
{
  float f, special;
  int k;
  if (reduce((float)xd, &k, &f, &special))
    return special;
  return (float)k * LN2_HI + (f + (tail(f) + (float)k * LN2_LO));
}

__stackargs double log10(double xd)
{
  float f, special, lf;
  int k;
  if (reduce((float)xd, &k, &f, &special))
    return special;
  lf = f + tail(f);
  return (float)k * LOG10_2_HI + (lf * IVLN10 + (float)k * LOG10_2_LO);
}
