/* fmod: the exact remainder of x / y with the sign of x. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

/* The mantissa (with its hidden bit) and exponent of a finite nonzero
   magnitude, normalised. */
static unsigned long unpack(unsigned long b, int *e)
{
  unsigned long m = b & FMANT;
  *e = (int)((b >> 23) & 0xFF);
  if (*e)
    m |= 0x800000UL;
  else
    *e = 1;
  while (!(m & 0x800000UL)) {
    m <<= 1;
    (*e)--;
  }
  return m;
}

__stackargs double fmod(double x, double y)
{
  unsigned long bx = __fbits(x);
  unsigned long by = __fbits(y);
  unsigned long sign = bx & FSIGN;
  unsigned long mx, my;
  int ex, ey;
  bx &= ~FSIGN;
  by &= ~FSIGN;
  if (bx >= FINF || by > FINF || !by) {
    if (bx <= FINF && by <= FINF)
      errno = EDOM;
    return __fofbits(FNAN);
  }
  if (bx < by)
    return x;
  mx = unpack(bx, &ex);
  my = unpack(by, &ey);
  for (; ex > ey; ex--) {
    if (mx >= my)
      mx -= my;
    mx <<= 1;
  }
  if (mx >= my)
    mx -= my;
  if (!mx)
    return __fofbits(sign);
  while (!(mx & 0x800000UL)) {
    mx <<= 1;
    ey--;
  }
  if (ey >= 1)
    return __fofbits(sign | ((unsigned long)ey << 23) | (mx & FMANT));
  return __fofbits(sign | (mx >> (1 - ey)));
}
