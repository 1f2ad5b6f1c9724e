/* sin, cos and tan: x = n pi/2 + r with |r| <= pi/4, then the series of
   sin and cos on r. Up to |x| = 6000, pi/2 in three parts (the first two
   of 12 bits, so that n times them is exact); above, x times the bits of
   2/pi as far as x's exponent asks, in integer arithmetic, so that r keeps
   every bit up to the largest float. */
#include <errno.h>
#include <math.h>
#include "fbits.h"

#define PIO2_1 1.57080078125f
#define PIO2_2 -4.453584551811218e-06f
#define PIO2_3 -8.705516307827565e-10f
#define TWO_OVER_PI 0.6366197466850281f

/* 2/pi, its first 256 bits (and a zero byte). */
static const unsigned char twoOverPi[33] = {
    0xA2, 0xF9, 0x83, 0x6E, 0x4E, 0x44, 0x15, 0x29, 0xFC, 0x27, 0x57, 0xD1, 0xF5, 0x34, 0xDD, 0xC0, 0xDB,
    0x62, 0x95, 0x99, 0x3C, 0x43, 0x90, 0x41, 0xFE, 0x51, 0x63, 0xAB, 0xDE, 0xBB, 0xC5, 0x61, 0x00};

#define WINDOW 16 /* bytes of 2/pi taken: 128 bits */
#define PRODUCT (WINDOW + 3)

/* Bit pos (0 the lowest) of the big-endian number p of PRODUCT bytes. */
static int bit(const unsigned char *p, int pos)
{
  return (p[PRODUCT - 1 - pos / 8] >> (pos % 8)) & 1;
}

/* The 24 bits of p from pos down (missing bits 0). */
static unsigned long bits24(const unsigned char *p, int pos)
{
  unsigned long v = 0;
  int i;
  for (i = 0; i < 24; i++, pos--)
    v = v * 2 + (unsigned long)(pos >= 0 ? bit(p, pos) : 0);
  return v;
}

/* The reduction of a large x (|x| >= 6000): x = m 2^e with a 24-bit m;
   x 2/pi = m B 2^-F with B the bits of 2/pi from index i0 on (the bits
   before only add multiples of 4). The quadrant is P = m B above F, the
   fraction below; r = fraction times pi/2 as a pair. */
static int reduceLarge(float x, float *rh, float *rl)
{
  unsigned long b = __fbits(x);
  unsigned long m = (b & FMANT) | 0x800000UL;
  int e = (int)((b >> 23) & 0xFF) - 150;
  int i0 = e - 1 > 1 ? e - 1 : 1;
  int F = i0 + WINDOW * 8 - 1 - e;
  unsigned char p[PRODUCT];
  unsigned long v, hi, lo;
  int k, o, n, negative, pos, top;
  float fh, fl, t;
  /* p = m times the window, byte by byte from the low end */
  v = 0;
  for (k = WINDOW - 1; k >= 0; k--) {
    o = i0 - 1 + 8 * k;
    v += m * (unsigned long)(((twoOverPi[o / 8] << (o % 8)) | (twoOverPi[o / 8 + 1] >> (8 - o % 8))) & 0xFF);
    p[k + 3] = (unsigned char)(v & 0xFF);
    v >>= 8;
  }
  for (k = 2; k >= 0; k--) {
    p[k] = (unsigned char)(v & 0xFF);
    v >>= 8;
  }
  n = bit(p, F) + 2 * bit(p, F + 1);
  negative = bit(p, F - 1);
  if (negative) {
    /* the fraction at least 1/2: r = (fraction - 1) pi/2, n + 1 */
    n++;
    v = 1;
    for (k = PRODUCT - 1; k >= 0; k--) {
      v += (unsigned long)(unsigned char)~p[k];
      p[k] = (unsigned char)(v & 0xFF);
      v >>= 8;
    }
  }
  /* the first set fraction bit, then 48 bits from there */
  for (top = F - 1; top >= 0 && !bit(p, top); top--)
    ;
  if (top < 0) {
    *rh = *rl = 0.0f;
    return n & 3;
  }
  hi = bits24(p, top);
  lo = bits24(p, top - 24);
  pos = F - top; /* the fraction is (hi + lo 2^-24) 2^-(pos + 23) */
  fh = (float)ldexp((float)hi, -(pos + 23));
  fl = (float)ldexp((float)lo, -(pos + 47));
  if (negative) {
    fh = -fh;
    fl = -fl;
  }
  /* r = (fh + fl) (PIO2_HI + PIO2_LO) */
  *rh = (float)__fmul2(fh, 1.57079637e+00f, &t);
  t += fl * 1.57079637e+00f + fh * -4.37113883e-08f;
  fh = *rh + t;
  *rl = t - (fh - *rh);
  *rh = fh;
  return n & 3;
}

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
  if (x >= 6000.0f || x <= -6000.0f) {
    n = reduceLarge(x < 0 ? -x : x, rh, rl);
    if (x < 0) {
      *rh = -*rh;
      *rl = -*rl;
      n = -n;
    }
    return (int)(n & 3);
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

/* sin and cos of rh + rl (rl to first order) as pairs hi + lo, hi the
   rounded result and lo what the last addition dropped. */
static float sinPair(float rh, float rl, float *lo)
{
  float z = rh * rh;
  float t = rh * z * (-1.66666672e-1f + z * (8.33333377e-3f + z * (-1.98412701e-4f + z * (2.75573188e-6f +
                      z * -2.50521079e-8f)))) + rl * (1.0f - 0.5f * z);
  float hi = rh + t;
  *lo = (rh - hi) + t;
  return hi;
}

static float cosPair(float rh, float rl, float *lo)
{
  float z = rh * rh;
  float hz = 0.5f * z;
  float w = 1.0f - hz;
  float t = (((1.0f - w) - hz) + z * z * (4.16666679e-2f + z * (-1.38888892e-3f + z * (2.48015876e-5f +
                                        z * (-2.75573188e-7f + z * 2.08767570e-9f))))) - rl * rh;
  float hi = w + t;
  *lo = (w - hi) + t;
  return hi;
}

static float sinrr(float rh, float rl)
{
  float lo;
  return sinPair(rh, rl, &lo);
}

static float cosrr(float rh, float rl)
{
  float lo;
  return cosPair(rh, rl, &lo);
}

/* (ah + al) / (bh + bl), the quotient's rounding error taken back once. */
static float divide(float ah, float al, float bh, float bl)
{
  float q = ah / bh;
  float lo;
  float p = (float)__fmul2(q, bh, &lo);
  return q + (((ah - p) - lo) + al - q * bl) / bh;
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

__stackargs double sin(double xd)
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

__stackargs double cos(double xd)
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

__stackargs double tan(double xd)
{
  float x = (float)xd;
  float r, l, s, sh, sl, ch, cl;
  int n;
  if (special(x, &s))
    return s;
  n = reduce(x, &r, &l);
  sh = sinPair(r, l, &sl);
  ch = cosPair(r, l, &cl);
  if (n & 1)
    return -divide(ch, cl, sh, sl);
  return divide(sh, sl, ch, cl);
}
