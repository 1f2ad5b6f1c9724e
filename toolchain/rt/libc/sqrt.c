/* sqrt, correctly rounded: the root's bits one at a time from the
   mantissa, with the remainder deciding the last one. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

__stackargs double sqrt(double x)
{
  unsigned long b = __fbits(x);
  unsigned long m, q, s, t, r;
  int e;
  if (!(b & ~FSIGN))
    return x; /* +0 and -0 */
  if (b & FSIGN) {
    if ((b & ~FSIGN) <= FINF)
      errno = EDOM;
    return __fofbits(FNAN);
  }
  if (b >= FINF)
    return x;
  e = (int)(b >> 23);
  m = b & FMANT;
  if (e)
    m |= 0x800000UL;
  else
    e = 1;
  while (!(m & 0x800000UL)) {
    m <<= 1;
    e--;
  }
  e -= 127;
  if (e & 1) {
    m <<= 1;
    e--;
  }
  /* m / 2^23 in [1, 4): 25 root bits of m * 2^25 (the last for
     rounding), the radicand shifted up one bit per step. */
  m += m;
  q = s = 0;
  for (r = 0x1000000UL; r; r >>= 1) {
    t = s + r;
    if (t <= m) {
      s = t + r;
      m -= t;
      q += r;
    }
    m += m;
  }
  if (m)
    q += q & 1;
  q >>= 1;
  return __fofbits(((unsigned long)(e / 2 + 126) << 23) + q);
}
