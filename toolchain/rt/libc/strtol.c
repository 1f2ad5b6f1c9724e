/* strtol, strtoul, atoi and atol. Blanks, then a sign, then digits of the
   base (0: by the prefix 0x, 0 or none); out-of-range values give the
   limit and ERANGE; no number gives 0 with *end at the start. */
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>

static int digit(int c)
{
  if (isdigit(c))
    return c - '0';
  if (islower(c))
    return c - 'a' + 10;
  if (isupper(c))
    return c - 'A' + 10;
  return 99;
}

/* The magnitude in *value, its sign in *negative; 1 when it overflowed
   unsigned long. */
static int scan(const char *s, char **end, int base, unsigned long *value, int *negative)
{
  const char *p = s;
  const char *first;
  unsigned long v = 0;
  int over = 0;
  int d;
  *negative = 0;
  while (isspace((unsigned char)*p))
    p++;
  if (*p == '+' || *p == '-')
    *negative = *p++ == '-';
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit((unsigned char)p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = *p == '0' ? 8 : 10;
  }
  first = p;
  if (base >= 2 && base <= 36) {
    for (; (d = digit((unsigned char)*p)) < base; p++) {
      if (v > (ULONG_MAX - (unsigned long)d) / (unsigned long)base)
        over = 1;
      else
        v = v * (unsigned long)base + (unsigned long)d;
    }
  }
  if (p == first) {
    p = s;
    v = 0;
    *negative = 0;
  }
  if (end)
    *end = (char *)p;
  *value = v;
  return over;
}

__stackargs long strtol(const char *s, char **end, int base)
{
  unsigned long v;
  int negative;
  int over = scan(s, end, base, &v, &negative);
  if (negative) {
    if (over || v > (unsigned long)LONG_MAX + 1) {
      errno = ERANGE;
      return LONG_MIN;
    }
    return (long)(0 - v);
  }
  if (over || v > (unsigned long)LONG_MAX) {
    errno = ERANGE;
    return LONG_MAX;
  }
  return (long)v;
}

/* A minus sign negates the value in unsigned arithmetic. */
__stackargs unsigned long strtoul(const char *s, char **end, int base)
{
  unsigned long v;
  int negative;
  if (scan(s, end, base, &v, &negative)) {
    errno = ERANGE;
    return ULONG_MAX;
  }
  return negative ? 0 - v : v;
}

__stackargs int atoi(const char *s)
{
  return (int)strtol(s, NULL, 10);
}

__stackargs long atol(const char *s)
{
  return strtol(s, NULL, 10);
}
