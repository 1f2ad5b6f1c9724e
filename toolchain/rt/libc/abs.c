/* abs, labs, div and ldiv: quotients rounded towards zero. */
#include <stdlib.h>

__stackargs int abs(int n)
{
  return n < 0 ? -n : n;
}

__stackargs long labs(long n)
{
  return n < 0 ? -n : n;
}

__stackargs div_t div(int num, int den)
{
  div_t r;
  r.quot = num / den;
  r.rem = num % den;
  return r;
}

__stackargs ldiv_t ldiv(long num, long den)
{
  ldiv_t r;
  r.quot = num / den;
  r.rem = num % den;
  return r;
}
