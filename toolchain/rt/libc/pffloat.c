/* printf's float conversions: e and E, f and F, g and G, exact to the
   last digit. A float is m * 2^e with a 24-bit m, so its decimal
   expansion ends: at most 39 digits before the point and 149 after it.
   The conversions work on that expansion and round it to nearest, ties to
   even, as the host's C library does. */
#include <stdio.h>
#include <string.h>

#define INT_DIGITS 40
#define FRAC_DIGITS 150
#define ALL_DIGITS (INT_DIGITS + FRAC_DIGITS)

/* The exact expansion: d[0..INT_DIGITS-1] the integer part (most
   significant first), d[INT_DIGITS..] the fraction. */
typedef struct {
  char d[ALL_DIGITS];
} expansion;

/* d[first..last] := d[first..last] * k + carry, decimal digits. */
static void multiply(char *first, char *last, int k)
{
  int carry = 0;
  int v;
  for (; last >= first; last--) {
    v = *last * k + carry;
    *last = (char)(v % 10);
    carry = v / 10;
  }
}

static void expand(expansion *x, unsigned long m, int e)
{
  unsigned long whole;
  unsigned long frac;
  int i, k;
  memset(x->d, 0, sizeof x->d);
  if (e >= 0) {
    whole = m;
    frac = 0;
    k = 0;
  } else if (e > -32) {
    k = -e;
    whole = m >> k;
    frac = m & ((1UL << k) - 1);
  } else {
    k = -e;
    whole = 0;
    frac = m;
  }
  for (i = INT_DIGITS - 1; whole; i--) {
    x->d[i] = (char)(whole % 10);
    whole /= 10;
  }
  for (; e > 0; e--)
    multiply(x->d, x->d + INT_DIGITS - 1, 2);
  if (frac) {
    /* frac / 2^k = frac * 5^k / 10^k: the digits of frac * 5^k, ending
       k places after the point. */
    char *last = x->d + INT_DIGITS + k - 1;
    char *p = last;
    for (; frac; p--) {
      *p = (char)(frac % 10);
      frac /= 10;
    }
    for (i = 0; i < k; i++)
      multiply(x->d + INT_DIGITS, last, 5);
  }
}

/* Rounds the expansion to keep the digits before place n (an index into
   d), to nearest with ties to even; the digits from n on become zero. A
   carry out of d[0] cannot happen (the largest float has 39 digits). */
static void roundAt(expansion *x, int n)
{
  int i;
  int up;
  if (n >= ALL_DIGITS)
    return;
  if (n < 0)
    n = 0;
  up = x->d[n] > 5;
  if (x->d[n] == 5) {
    up = 0;
    for (i = n + 1; i < ALL_DIGITS; i++) {
      if (x->d[i]) {
        up = 1;
        break;
      }
    }
    if (!up)
      up = n > 0 && (x->d[n - 1] & 1);
  }
  for (i = n; i < ALL_DIGITS; i++)
    x->d[i] = 0;
  for (i = n - 1; up && i >= 0; i--) {
    if (++x->d[i] < 10)
      up = 0;
    else
      x->d[i] = 0;
  }
}

static int firstNonZero(const expansion *x)
{
  int i;
  for (i = 0; i < ALL_DIGITS; i++) {
    if (x->d[i])
      return i;
  }
  return -1;
}

/* The sign's prefix, or NULL and the field written for an infinity or a
   NaN. Fills the mantissa and exponent of a finite value. */
static const char *classify(__pf_out *o, int flags, int width, double value, unsigned long *m, int *e)
{
  float f = (float)value;
  unsigned long bits = 0;
  int negative;
  int biased;
  const char *prefix;
  memcpy(&bits, &f, 4);
  bits &= 0xFFFFFFFFUL;
  negative = (bits >> 31) != 0;
  biased = (int)((bits >> 23) & 0xFF);
  *m = bits & 0x7FFFFFUL;
  prefix = negative ? "-" : flags & __PF_PLUS ? "+" : flags & __PF_SPACE ? " " : "";
  if (biased == 0xFF) {
    const char *text = *m ? (flags & __PF_UPPER ? "NAN" : "nan") : (flags & __PF_UPPER ? "INF" : "inf");
    __pf_field(o, flags & ~__PF_ZERO, width, prefix, 0, text, 3);
    return NULL;
  }
  if (biased) {
    *m |= 0x800000UL;
    *e = biased - 150;
  } else {
    *e = -149;
  }
  return prefix;
}

/* The f form of an expansion already rounded to precision places. */
static void fixed(__pf_out *o, int flags, int width, int precision, const char *prefix, const expansion *x)
{
  char body[INT_DIGITS + 1 + FRAC_DIGITS];
  int len = 0;
  int i = firstNonZero(x);
  int zeros = 0;
  if (i < 0 || i >= INT_DIGITS)
    i = INT_DIGITS - 1;
  for (; i < INT_DIGITS; i++)
    body[len++] = (char)('0' + x->d[i]);
  if (precision > 0 || (flags & __PF_ALT))
    body[len++] = '.';
  for (i = 0; i < precision; i++) {
    if (i < FRAC_DIGITS)
      body[len++] = (char)('0' + x->d[INT_DIGITS + i]);
    else
      zeros++;
  }
  if (!zeros) {
    __pf_field(o, flags, width, prefix, 0, body, len);
    return;
  }
  /* More places than the expansion has (all zeros): the field written
     piece by piece. */
  {
    int pad = width - (int)strlen(prefix) - len - zeros;
    if (!(flags & (__PF_LEFT | __PF_ZERO)))
      for (; pad > 0; pad--)
        o->put(o, ' ');
    while (*prefix)
      o->put(o, *prefix++);
    if (!(flags & __PF_LEFT))
      for (; pad > 0; pad--)
        o->put(o, '0');
    for (i = 0; i < len; i++)
      o->put(o, body[i]);
    for (; zeros > 0; zeros--)
      o->put(o, '0');
    for (; pad > 0; pad--)
      o->put(o, ' ');
  }
}

/* The e form: d.ddd and the exponent, the expansion rounded to
   precision + 1 significant digits; strip drops trailing zeros (g). */
static void scientific(__pf_out *o, int flags, int width, int precision, const char *prefix, expansion *x, int strip)
{
  char body[FRAC_DIGITS + 12];
  int len = 0;
  int first, exponent, i, n;
  first = firstNonZero(x);
  if (first >= 0) {
    roundAt(x, first + precision + 1);
    first = firstNonZero(x);
  }
  exponent = first < 0 ? 0 : INT_DIGITS - 1 - first;
  if (first < 0)
    first = INT_DIGITS - 1;
  body[len++] = (char)('0' + x->d[first]);
  n = precision;
  if (strip) {
    while (n > 0 && (first + n >= ALL_DIGITS || !x->d[first + n]))
      n--;
  }
  if (n > 0 || (flags & __PF_ALT))
    body[len++] = '.';
  for (i = 1; i <= n; i++)
    body[len++] = (char)('0' + (first + i < ALL_DIGITS ? x->d[first + i] : 0));
  body[len++] = flags & __PF_UPPER ? 'E' : 'e';
  body[len++] = exponent < 0 ? '-' : '+';
  if (exponent < 0)
    exponent = -exponent;
  if (exponent >= 100)
    body[len++] = (char)('0' + exponent / 100);
  body[len++] = (char)('0' + exponent / 10 % 10);
  body[len++] = (char)('0' + exponent % 10);
  __pf_field(o, flags, width, prefix, 0, body, len);
}

__stackargs void __pf_f(__pf_out *o, int flags, int width, int precision, double value)
{
  expansion x;
  unsigned long m;
  int e;
  const char *prefix = classify(o, flags, width, value, &m, &e);
  if (!prefix)
    return;
  if (precision < 0)
    precision = 6;
  expand(&x, m, e);
  roundAt(&x, INT_DIGITS + precision);
  fixed(o, flags, width, precision, prefix, &x);
}

__stackargs void __pf_e(__pf_out *o, int flags, int width, int precision, double value)
{
  expansion x;
  unsigned long m;
  int e;
  const char *prefix = classify(o, flags, width, value, &m, &e);
  if (!prefix)
    return;
  if (precision < 0)
    precision = 6;
  if (precision > FRAC_DIGITS)
    precision = FRAC_DIGITS;
  expand(&x, m, e);
  scientific(o, flags, width, precision, prefix, &x, 0);
}

/* g: P significant digits (6 when not given, 1 for 0); the e form when
   the exponent X of the rounded value is below -4 or at least P, else the
   f form with P - 1 - X places; trailing zeros dropped unless '#'. */
__stackargs void __pf_g(__pf_out *o, int flags, int width, int precision, double value)
{
  expansion x;
  unsigned long m;
  int e, first, exponent, places, i;
  const char *prefix = classify(o, flags, width, value, &m, &e);
  if (!prefix)
    return;
  if (precision < 0)
    precision = 6;
  if (precision == 0)
    precision = 1;
  if (precision > FRAC_DIGITS)
    precision = FRAC_DIGITS;
  expand(&x, m, e);
  first = firstNonZero(&x);
  if (first >= 0) {
    roundAt(&x, first + precision);
    first = firstNonZero(&x);
  }
  exponent = first < 0 ? 0 : INT_DIGITS - 1 - first;
  if (exponent < -4 || exponent >= precision) {
    scientific(o, flags, width, precision - 1, prefix, &x, !(flags & __PF_ALT));
    return;
  }
  places = precision - 1 - exponent;
  if (!(flags & __PF_ALT)) {
    for (i = places; i > 0 && !x.d[INT_DIGITS + i - 1]; i--)
      ;
    places = i;
  }
  fixed(o, flags, width, places, prefix, &x);
}
