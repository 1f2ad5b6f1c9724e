/* exp: x = k ln2 + r with |r| <= ln2 / 2 (ln2 in two parts, the first
   short enough that k times it is exact), e^r by its series, scaled by
   2^k with one rounding. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

#define LN2_HI 0.693145751953125f
#define LN2_LO 1.428606765330187e-06f
#define LOG2E 1.4426950216293335f

/* e^r - 1 for |r| <= 0.35, to well within an ulp of e^r. */
__stackargs double __expm1_small(double r);

__stackargs double __expm1_small(double r)
{
  float x = (float)r;
  return x + x * x * (0.5f + x * (1.66666672e-1f + x * (4.16666679e-2f + x * (8.33333377e-3f +
                     x * (1.38888892e-3f + x * (1.98412701e-4f + x * 2.48015876e-5f))))));
}

__stackargs double exp(double xd)
{
  float x = (float)xd;
  unsigned long b = __fbits(x);
  float r, k;
  int n;
  if ((b & ~FSIGN) > FINF)
    return x;
  if (x > 88.7228394f) {
    errno = ERANGE;
    return __fofbits(FINF);
  }
  if (x < -103.972084f) {
    errno = ERANGE;
    return 0.0f;
  }
  k = x * LOG2E;
  n = (int)(k < 0 ? k - 0.5f : k + 0.5f);
  k = (float)n;
  r = (x - k * LN2_HI) - k * LN2_LO;
  return ldexp(1.0f + (float)__expm1_small(r), n);
}
