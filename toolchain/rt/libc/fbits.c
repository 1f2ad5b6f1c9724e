/* A float's bit pattern and the float of a pattern. */
#include <string.h>
#include "fbits.h"

unsigned long __fbits(double x)
{
  float f = (float)x;
  unsigned long bits = 0;
  memcpy(&bits, &f, 4);
  return bits & 0xFFFFFFFFUL;
}

double __fofbits(unsigned long bits)
{
  float f;
  memcpy(&f, &bits, 4);
  return f;
}
