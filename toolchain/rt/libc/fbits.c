/* A float's bit pattern and the float of a pattern; the exact product of
   two floats as a pair. */
#include <string.h>
#include "fbits.h"

__stackargs unsigned long __fbits(double x)
{
  float f = (float)x;
  unsigned long bits = 0;
  memcpy(&bits, &f, 4);
  return bits & 0xFFFFFFFFUL;
}

__stackargs double __fofbits(unsigned long bits)
{
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

/* a = hi + lo with 12 significant bits each (so their products are exact). */
static void split(float a, float *hi, float *lo)
{
  float c = 4097.0f * a;
  *hi = c - (c - a);
  *lo = a - *hi;
}

__stackargs double __fmul2(double ad, double bd, float *lo)
{
  float a = (float)ad;
  float b = (float)bd;
  float p = a * b;
  float ah, al, bh, bl;
  split(a, &ah, &al);
  split(b, &bh, &bl);
  *lo = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return p;
}
