/* sinh, cosh and tanh. Small arguments take the series (no cancellation);
   larger ones exp(|x|); above 9 only e^|x| / 2 counts, taken as
   exp(|x| - ln2) with ln2's short first part (exact) and the rest as a
   factor, so that values up to the largest float come out. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

#define LN2_HI 0.693145751953125f
#define ONE_MINUS_LN2_LO 0.999998571f /* e^-(ln2 - LN2_HI) */

/* e^a / 2 for a >= 9. */
static float halfExp(float a)
{
  float r;
  if (a > 89.4159851f) {
    errno = ERANGE;
    return (float)__fofbits(FINF);
  }
  r = (float)exp(a - LN2_HI);
  return r * ONE_MINUS_LN2_LO;
}

__stackargs double sinh(double xd)
{
  float x = (float)xd;
  float a = (float)fabs(x);
  float z, t, r;
  if ((__fbits(x) & ~FSIGN) >= FINF)
    return x;
  if (a < 1.0f) {
    z = x * x;
    return x + x * z * (1.66666672e-1f + z * (8.33333377e-3f + z * (1.98412701e-4f + z * (2.75573188e-6f +
                        z * (2.50521079e-8f + z * 1.60590444e-10f)))));
  }
  if (a < 9.0f) {
    t = (float)exp(a);
    r = 0.5f * (t - 1.0f / t);
  } else {
    r = halfExp(a);
  }
  return x < 0 ? -r : r;
}

__stackargs double cosh(double xd)
{
  float x = (float)xd;
  float a = (float)fabs(x);
  float t;
  if ((__fbits(x) & ~FSIGN) > FINF)
    return x;
  if (a < 9.0f) {
    t = (float)exp(a);
    return 0.5f * (t + 1.0f / t);
  }
  return halfExp(a);
}

__stackargs double tanh(double xd)
{
  float x = (float)xd;
  float a = (float)fabs(x);
  float z, r;
  if ((__fbits(x) & ~FSIGN) > FINF)
    return x;
  if (a < 0.55f) {
    z = x * x;
    return x + x * z * (-3.33333343e-1f + z * (1.33333340e-1f + z * (-5.39682540e-2f + z * (2.18694881e-2f +
                        z * (-8.86323582e-3f + z * (3.59212793e-3f + z * (-1.45583437e-3f + z * (5.90027450e-4f +
                        z * (-2.39129119e-4f + z * 9.69153817e-5f)))))))));
  }
  if (a > 9.1f)
    r = 1.0f;
  else
    r = 1.0f - 2.0f / ((float)exp(2.0f * a) + 1.0f);
  return x < 0 ? -r : r;
}
