/* strtod and atof: a decimal number ("1.5", ".5e-3", "1e+10"), "inf",
   "infinity" or "nan" in any case, after blanks and a sign, converted to
   the nearest float (ties to even). The decimal digits are kept exactly
   and compared with the candidates' exact expansions, so the result is
   the correctly rounded one; out of range gives HUGE_VAL or 0 and
   ERANGE. */
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#define MAX_DIGITS 120 /* significant digits kept; more only decide ties */

/* A decimal number with up to MAX_DIGITS digits d[0..n-1] (no leading
   zero), worth 0.d[0]d[1]... * 10^exp10, and sticky set when nonzero
   digits were dropped. */
typedef struct {
  char d[MAX_DIGITS];
  int n;
  int exp10;
  int sticky;
} decimal;

static int match(const char *p, const char *word)
{
  while (*word) {
    if (tolower((unsigned char)*p) != *word)
      return 0;
    p++;
    word++;
  }
  return 1;
}

static float fromBits(unsigned long bits)
{
  float f;
  memcpy(&f, &bits, 4);
  return f;
}


/* A float's bit pattern as m * 2^e. */
static void split(unsigned long bits, unsigned long *m, int *e)
{
  *m = bits & 0x7FFFFFUL;
  *e = (int)(bits >> 23);
  if (*e) {
    *m |= 0x800000UL;
    *e -= 150;
  } else {
    *e = -149;
  }
}

/* Compares the decimal with m * 2^e (m up to 25 bits, e from -150 up):
   -1, 0 or 1. m * 2^e is expanded into a digit array whose place i is
   worth 10^(59 - i): 60 places before the point, 152 after. */
#define SPAN 212
static int compare(const decimal *x, unsigned long m, int e)
{
  static char a[SPAN];
  int i, j, k, step, top, low;
  long carry, v, mul;
  memset(a, 0, sizeof a);
  k = e < 0 ? -e : 0;
  for (i = 59 + k; m; i--) {
    a[i] = (char)(m % 10);
    m /= 10;
  }
  top = i + 1;
  /* times 2^e, 13 bits a pass at most */
  while (e > 0) {
    step = e > 13 ? 13 : e;
    e -= step;
    carry = 0;
    for (i = 59; i >= top; i--) {
      v = (a[i] << step) + carry;
      a[i] = (char)(v % 10);
      carry = v / 10;
    }
    while (carry) {
      a[--top] = (char)(carry % 10);
      carry /= 10;
    }
  }
  /* m / 2^k = m * 5^k / 10^k, 5^6 a pass at most; the digits below
     place 59 + k stay zero */
  low = 59 + k;
  while (k > 0) {
    step = k > 6 ? 6 : k;
    k -= step;
    for (mul = 1; step; step--)
      mul *= 5;
    carry = 0;
    for (i = low; i >= top; i--) {
      v = a[i] * mul + carry;
      a[i] = (char)(v % 10);
      carry = v / 10;
    }
    while (carry) {
      a[--top] = (char)(carry % 10);
      carry /= 10;
    }
  }
  /* The decimal's digit j sits at place i = 60 - exp10 + j. */
  for (i = 0; i < SPAN; i++) {
    j = i - 60 + x->exp10;
    v = j >= 0 && j < x->n ? x->d[j] : 0;
    if (v != a[i])
      return v < a[i] ? -1 : 1;
  }
  for (j = SPAN - 60 + x->exp10; j < x->n; j++) {
    if (j >= 0 && x->d[j])
      return 1;
  }
  return x->sticky ? 1 : 0;
}

static int compareBits(const decimal *x, unsigned long bits)
{
  unsigned long m;
  int e;
  split(bits, &m, &e);
  return compare(x, m, e);
}

static const float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

/* The float nearest to the decimal (positive, nonzero): a first guess in
   float arithmetic, moved to the largest pattern not above the decimal,
   then rounded against the midpoint to the next one. */
static float nearest(const decimal *x)
{
  unsigned long bits, m, v = 0;
  float f;
  int e, c, i, p;
  if (x->exp10 > 40) {
    errno = ERANGE;
    return fromBits(0x7F800000UL);
  }
  if (x->exp10 < -46) {
    errno = ERANGE;
    return 0.0f;
  }
  for (i = 0; i < x->n && i < 9; i++)
    v = v * 10 + (unsigned long)x->d[i];
  f = (float)v;
  /* A first guess within a few units in the last place: scaled by exact
     powers of ten. The digits and the power are exact in a float for up
     to 7 digits and |p| <= 10, and then one rounding gives the result. */
  p = x->exp10 - i;
  while (p > 0 && f < 3e38f) {
    f *= powers[p > 10 ? 10 : p];
    p -= p > 10 ? 10 : p;
  }
  while (p < 0 && f > 0.0f) {
    f /= powers[p < -10 ? 10 : -p];
    p += p < -10 ? 10 : -p;
  }
  if (x->n <= 7 && !x->sticky && x->exp10 - x->n >= -10 && x->exp10 - x->n <= 10)
    return f;
  bits = 0;
  memcpy(&bits, &f, 4);
  bits &= 0xFFFFFFFFUL;
  if (bits > 0x7F7FFFFFUL)
    bits = 0x7F7FFFFFUL;
  while (bits > 0 && compareBits(x, bits) < 0)
    bits--;
  while (bits < 0x7F800000UL && compareBits(x, bits + 1) >= 0)
    bits++;
  if (bits < 0x7F800000UL) {
    split(bits, &m, &e);
    c = compare(x, 2 * m + 1, e - 1);
    if (c > 0 || (c == 0 && (bits & 1)))
      bits++;
  }
  if (bits >= 0x7F800000UL || bits == 0)
    errno = ERANGE;
  return fromBits(bits >= 0x7F800000UL ? 0x7F800000UL : bits);
}

__stackargs double strtod(const char *s, char **end)
{
  static decimal x;
  const char *p = s;
  int negative = 0;
  int seen = 0;
  int exp = 0;
  int expNegative;
  int eDigits;
  const char *q;
  float result;
  while (isspace((unsigned char)*p))
    p++;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  if (match(p, "inf")) {
    p += match(p, "infinity") ? 8 : 3;
    result = fromBits(0x7F800000UL);
    goto done;
  }
  if (match(p, "nan")) {
    p += 3;
    result = fromBits(0x7FC00000UL);
    goto done;
  }
  x.n = 0;
  x.exp10 = 0;
  x.sticky = 0;
  for (; isdigit((unsigned char)*p); p++) {
    seen = 1;
    if (x.n == 0 && *p == '0')
      continue;
    if (x.n < MAX_DIGITS)
      x.d[x.n++] = (char)(*p - '0');
    else if (*p != '0')
      x.sticky = 1;
    x.exp10++;
  }
  if (*p == '.') {
    p++;
    for (; isdigit((unsigned char)*p); p++) {
      seen = 1;
      if (x.n == 0 && *p == '0') {
        x.exp10--;
        continue;
      }
      if (x.n < MAX_DIGITS)
        x.d[x.n++] = (char)(*p - '0');
      else if (*p != '0')
        x.sticky = 1;
    }
  }
  if (!seen) {
    if (end)
      *end = (char *)s;
    return 0.0f;
  }
  if (*p == 'e' || *p == 'E') {
    q = p + 1;
    expNegative = 0;
    if (*q == '+' || *q == '-')
      expNegative = *q++ == '-';
    eDigits = 0;
    for (; isdigit((unsigned char)*q); q++) {
      eDigits = 1;
      if (exp < 10000)
        exp = exp * 10 + (*q - '0');
    }
    if (eDigits) {
      p = q;
      x.exp10 += expNegative ? -exp : exp;
    }
  }
  result = x.n ? nearest(&x) : 0.0f;
done:
  if (end)
    *end = (char *)p;
  return negative ? -result : result;
}

__stackargs double atof(const char *s)
{
  return strtod(s, NULL);
}
