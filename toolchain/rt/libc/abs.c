/* abs, labs, div and ldiv: quotients rounded towards zero. */
#include <stdlib.h>

int abs(int n)
{
  return n < 0 ? -n : n;
}

long labs(long n)
{
  return n < 0 ? -n : n;
}

div_t div(int num, int den)
{
  div_t r;
  r.quot = num / den;
  r.rem = num % den;
  return r;
}

ldiv_t ldiv(long num, long den)
{
  ldiv_t r;
  r.quot = num / den;
  r.rem = num % den;
  return r;
}
