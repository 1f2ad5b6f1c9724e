/* Integer arithmetic: a sieve, greatest common divisors, digit sums and
   the 8-, 16- and 24-bit operators. Every value stays within a 24-bit
   int, so the host prints the same. */
#include <stdio.h>

static unsigned char composite[3000];

static int gcd(int a, int b)
{
  while (b != 0) {
    int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

int main(void)
{
  int i, j, primes = 0, last = 0;
  int g = 0, digits = 0;
  unsigned short h = 1;
  unsigned char c = 7;
  int mix = 12345;

  for (i = 2; i < 3000; i++) {
    if (composite[i])
      continue;
    primes++;
    last = i;
    for (j = i + i; j < 3000; j += i)
      composite[j] = 1;
  }
  printf("primes below 3000: %d, the last %d\n", primes, last);

  for (i = 1; i <= 60; i++)
    for (j = 1; j <= 60; j++)
      g += gcd(i * 7, j * 5);
  printf("sum of gcd(7i, 5j): %d\n", g);

  for (i = 0; i < 2000; i++) {
    int n = i;
    while (n > 0) {
      digits += n % 10;
      n /= 10;
    }
  }
  printf("digit sum of 0..1999: %d\n", digits);

  for (i = 0; i < 1000; i++) {
    h = (unsigned short)(h * 75 + 74);
    c = (unsigned char)(c * 13 + (c >> 3));
    mix = (mix ^ (mix << 3)) & 0x7fffff;
    mix = mix / 3 + (mix % 7) - (i & 15);
  }
  printf("16-bit %u, 8-bit %u, 24-bit %d\n", h, c, mix);
  printf("-17 / 5 = %d, -17 %% 5 = %d, 8388607 + 0 = %d, -8388607 - 1 = %d\n", -17 / 5, -17 % 5, 8388607 + 0,
         -8388607 - 1);
  return 0;
}
