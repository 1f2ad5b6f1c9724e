/* atan, atan2, asin and acos. atan reduces |x| to at most 7/16 around
   one of atan(1/2), atan(1), atan(3/2) and pi/2 (each in two parts) and
   sums the series there; asin sums its series up to 1/2 and uses
   asin(x) = pi/2 - 2 asin(sqrt((1 - x) / 2)) above. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

/* Computes the inverse trigonometric functions in float behind double signatures, using bit
   patterns to sort out NaN, infinities and signed zeros. atan folds its argument into a short
   interval, and atan2 calls it on |y / x| before choosing the quadrant. asin and acos share
   asinTail and first call outside, which also supplies the result for arguments they cannot
   handle. */
static const float hiPart[] = {4.63647604e-01f, 7.85398185e-01f, 9.82793748e-01f, 1.57079637e+00f};
static const float loPart[] = {5.01215869e-09f, -2.18556941e-08f, -2.51314241e-08f, -4.37113883e-08f};

#define PIO2_HI 1.57079637e+00f
#define PIO2_LO -4.37113883e-08f
#define PI_HI 3.14159274e+00f
#define PI_LO -8.74227766e-08f

/* atan(t) - t for |t| <= 7/16. */
static float series(float t)
{
  /* The coefficients run -1/3, 1/5, -1/7 down to -1/23; t is left out so that callers can add it
     to the small sum themselves. */
  float z = t * t;
  return t * z * (-3.33333343e-1f + z * (2.00000003e-1f + z * (-1.42857149e-1f + z * (1.11111112e-1f +
                  z * (-9.09090936e-2f + z * (7.69230798e-2f + z * (-6.66666701e-2f + z * (5.88235296e-2f +
                  z * (-5.26315793e-2f + z * (4.76190485e-2f + z * -4.34782617e-2f))))))))));
}

__stackargs double atan(double xd)
{
  float x = (float)xd;
  unsigned long b = __fbits(x);
  float a = (float)fabs(x);
  float t;
  int id;
  /* With the sign cleared, only NaN patterns exceed FINF. Infinity goes on to the last range,
     where -1 / a is zero and the result is pi/2. */
  if ((b & ~FSIGN) > FINF)
    return x;
  if (a < 0.4375f)
    return x + series(x);
  if (a < 0.6875f) {
    id = 0;
    /* This is (a - 1/2) / (1 + a/2) with both halves doubled; a = 0.5 gives t = 0 and so
       hiPart[0]. */
    t = (2.0f * a - 1.0f) / (2.0f + a);
  } else if (a < 1.1875f) {
    id = 1;
    t = (a - 1.0f) / (a + 1.0f);
  } else if (a < 2.4375f) {
    id = 2;
    t = (a - 1.5f) / (1.0f + 1.5f * a);
  } else {
    id = 3;
    t = -1.0f / a;
  }
  a = hiPart[id] + ((t + series(t)) + loPart[id]);
  return (b & FSIGN) ? -a : a;
}

__stackargs double atan2(double yd, double xd)
{
  float y = (float)yd;
  float x = (float)xd;
  unsigned long by = __fbits(y), bx = __fbits(x);
  float a;
  if ((by & ~FSIGN) > FINF || (bx & ~FSIGN) > FINF)
    return x + y;
  /* Must come before the test for x = 0: atan2(0, -0) is pi by x's sign bit, not pi/2. */
  if (!(by & ~FSIGN)) {
    /* y = 0: 0 or pi with y's sign */
    if (bx & FSIGN)
      return (by & FSIGN) ? -(PI_HI + PI_LO) : PI_HI + PI_LO;
    return y;
  }
  if (!(bx & ~FSIGN))
    return (by & FSIGN) ? -(PIO2_HI + PIO2_LO) : PIO2_HI + PIO2_LO;
  if ((bx & ~FSIGN) == FINF) {
    /* Two infinities would make y / x NaN, so the diagonals are given directly. */
    if ((by & ~FSIGN) == FINF)
      a = (bx & FSIGN) ? 2.35619450f : 0.785398185f;
    else
      a = (bx & FSIGN) ? PI_HI + PI_LO : 0.0f;
    return (by & FSIGN) ? -a : a;
  }
  if ((by & ~FSIGN) == FINF)
    return (by & FSIGN) ? -(PIO2_HI + PIO2_LO) : PIO2_HI + PIO2_LO;
  a = (float)atan(fabs(y / x));
  if (bx & FSIGN)
    a = PI_HI - (a - PI_LO);
  return (by & FSIGN) ? -a : a;
}

/* asin(y) - y for |y| <= 1/2. */
static float asinTail(float y)
{
  float z = y * y;
  return y * z * (1.66666672e-1f + z * (7.50000030e-2f + z * (4.46428582e-2f + z * (3.03819440e-2f +
                  z * (2.23721590e-2f + z * (1.73527645e-2f + z * (1.39648430e-2f + z * (1.15518011e-2f +
                  z * (9.76160914e-3f + z * (8.39033630e-3f + z * (7.31252600e-3f + z * (6.44721044e-3f +
                  z * 5.74003765e-3f))))))))))));
}

/* The domain check: NaN (EDOM) outside [-1, 1]. */
static int outside(float x, float *result)
{
  unsigned long b = __fbits(x) & ~FSIGN;
  if (b > FINF) {
    *result = x;
    return 1;
  }
  /* Magnitude patterns sort like their values and this one is 1.0, so 1 and -1 themselves pass. */
  if (b > 0x3F800000UL) {
    errno = EDOM;
    *result = (float)__fofbits(FNAN);
    return 1;
  }
  return 0;
}

__stackargs double asin(double xd)
{
  float x = (float)xd;
  float a = (float)fabs(x);
  float r, s;
  if (outside(x, &r))
    return r;
  if (a <= 0.5f)
    return x + asinTail(x);
  s = (float)sqrt((1.0f - a) * 0.5f);
  r = PIO2_HI - (2.0f * (s + asinTail(s)) - PIO2_LO);
  return x < 0 ? -r : r;
}

__stackargs double acos(double xd)
{
  float x = (float)xd;
  float r, s;
  if (outside(x, &r))
    return r;
  if (x >= -0.5f && x <= 0.5f)
    return PIO2_HI - (x + (asinTail(x) - PIO2_LO));
  /* Near 1 this avoids subtracting from pi/2, which would cancel; x = 1 gives exactly 0. */
  if (x > 0) {
    s = (float)sqrt((1.0f - x) * 0.5f);
    return 2.0f * (s + asinTail(s));
  }
  s = (float)sqrt((1.0f + x) * 0.5f);
  return PI_HI - (2.0f * (s + asinTail(s)) - PI_LO);
}
