/* 32-bit long arithmetic: factorials, a linear congruential generator that
   wraps at 32 bits, long division and shifts. Wrapping is written with a
   mask, so a host whose long is wider prints the same. */
#include <stdio.h>

#define WRAP 0xFFFFFFFFUL

static unsigned long isqrt(unsigned long v)
{
  unsigned long r = 0, bit = 1UL << 30;
  while (bit > v)
    bit >>= 2;
  while (bit != 0) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return r;
}

int main(void)
{
  long f = 1, sum = 0, q;
  unsigned long x = 12345UL, hash = 2166136261UL;
  int i;

  for (i = 1; i <= 12; i++)
    f *= i;
  printf("12! = %ld\n", f);

  for (i = 0; i < 500; i++) {
    x = (x * 1103515245UL + 12345UL) & WRAP;
    sum += (long)(x >> 16) % 1000;
    hash = ((hash ^ (x & 0xff)) * 16777619UL) & WRAP;
  }
  printf("generator %lu, sum %ld, hash %08lx\n", x, sum, hash);

  q = 2000000000L;
  for (i = 0; i < 10; i++)
    q = q / 3 - (q % 7) * 1000;
  printf("divisions %ld, %ld %% 1000 = %ld\n", q, -1234567890L, -1234567890L % 1000);
  printf("isqrt(4000000000) = %lu, isqrt(99980001) = %lu\n", isqrt(4000000000UL), isqrt(99980001UL));
  printf("shifts %lx %lx %ld\n", (0x12345678UL << 4) & WRAP, 0x87654321UL >> 12, -1000000L >> 3);
  return 0;
}
