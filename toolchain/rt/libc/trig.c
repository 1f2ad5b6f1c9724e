/* sin, cos and tan: x = n pi/2 + r with |r| <= pi/4 (pi/2 in three parts,
   the first two of 12 bits, so that n times them is exact for |n| below
   4096, |x| below about 6400; larger arguments keep that reduction and
   lose accuracy), then the series of sin and cos on r. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

#define PIO2_1 1.57080078125f
#define PIO2_2 -4.453584551811218e-06f
#define PIO2_3 -8.705516307827565e-10f
#define TWO_OVER_PI 0.6366197466850281f

/* r = rh + rl (rl the rounding error of rh) and the quadrant n mod 4 of
   a finite x. */
static int reduce(float x, float *rh, float *rl)
{
  float k, t, w, r1, lo;
  long n;
  if (x > -0.78539816f && x < 0.78539816f) {
    *rh = x;
    *rl = 0.0f;
    return 0;
  }
  k = x * TWO_OVER_PI;
  n = (long)(k < 0 ? k - 0.5f : k + 0.5f);
  k = (float)n;
  t = x - k * PIO2_1; /* exact */
  w = k * PIO2_2;     /* exact */
  r1 = t - w;
  lo = ((t - r1) - w) - k * PIO2_3;
  *rh = r1 + lo;
  *rl = lo - (*rh - r1);
  return (int)(n & 3);
}

static float sinr(float r)
{
  float z = r * r;
  return r + r * z * (-1.66666672e-1f + z * (8.33333377e-3f + z * (-1.98412701e-4f + z * (2.75573188e-6f +
                 z * -2.50521079e-8f))));
}

static float cosr(float r)
{
  float z = r * r;
  float hz = 0.5f * z;
  float w = 1.0f - hz;
  return w + (((1.0f - w) - hz) + z * z * (4.16666679e-2f + z * (-1.38888892e-3f + z * (2.48015876e-5f +
                                        z * (-2.75573188e-7f + z * 2.08767570e-9f)))));
}

/* sin and cos of rh + rl to first order in rl. */
static float sinrr(float rh, float rl)
{
  return sinr(rh) + rl * (1.0f - 0.5f * rh * rh);
}

static float cosrr(float rh, float rl)
{
  return cosr(rh) - rl * rh;
}

/* NaN for NaN and the infinities (EDOM for these). */
static int special(float x, float *result)
{
  unsigned long b = __fbits(x) & ~FSIGN;
  if (b < FINF)
    return 0;
  if (b == FINF)
    errno = EDOM;
  *result = b == FINF ? (float)__fofbits(FNAN) : x;
  return 1;
}

double sin(double xd)
{
  float x = (float)xd;
  float r, l, s;
  if (special(x, &s))
    return s;
  switch (reduce(x, &r, &l)) {
  case 0:
    return sinrr(r, l);
  case 1:
    return cosrr(r, l);
  case 2:
    return -sinrr(r, l);
  default:
    return -cosrr(r, l);
  }
}

double cos(double xd)
{
  float x = (float)xd;
  float r, l, s;
  if (special(x, &s))
    return s;
  switch (reduce(x, &r, &l)) {
  case 0:
    return cosrr(r, l);
  case 1:
    return -sinrr(r, l);
  case 2:
    return -cosrr(r, l);
  default:
    return sinrr(r, l);
  }
}

double tan(double xd)
{
  float x = (float)xd;
  float r, l, s;
  if (special(x, &s))
    return s;
  if (reduce(x, &r, &l) & 1)
    return -cosrr(r, l) / sinrr(r, l);
  return sinrr(r, l) / cosrr(r, l);
}
