/* Single-precision floating point: sums, products and quotients, a Newton
   iteration, conversions and the float library's functions. Printed with
   few digits. */
#include <math.h>
#include <stdio.h>

static float newton_sqrt(float v)
{
  /* The loop needs v above zero, since zero would make the first step 0/0. For 1.0e6 the early
     steps roughly halve x, so about ten of the twenty go on getting near 1000 before convergence
     turns fast. */
  float x = v;
  int i;
  for (i = 0; i < 20; i++)
    x = 0.5f * (x + v / x);
  return x;
}

int main(void)
{
  float sum = 0.0f, prod = 1.0f, pi = 0.0f, s;
  float poly[5] = {1.0f, -0.5f, 0.25f, 2.0f, -1.5f};
  long big;
  int i, n;

  for (i = 1; i <= 1000; i++)
    sum += 1.0f / (float)i;
  for (i = 1; i <= 10; i++)
    prod *= 1.5f;
  for (i = 0; i < 2000; i++)
    pi += (i % 2 ? -4.0f : 4.0f) / (float)(2 * i + 1);
  printf("harmonic %.4f, 1.5^10 %.3f, pi about %.3f\n", sum, prod, pi);

  s = 0.0f;
  /* Horner's scheme, so poly[0] is the coefficient of the highest power: s runs 1, 0.75, 1.1875,
     3.484375, 2.85546875. */
  for (i = 0; i < 5; i++)
    s = s * 1.25f + poly[i];
  printf("polynomial %.5f, sqrt(2) %.6f, sqrt(1e6) %.1f\n", s, newton_sqrt(2.0f), newton_sqrt(1.0e6f));

  /* The product is 1234567.5, and the conversion drops the fraction. */
  big = (long)(123456.75f * 10.0f);
  n = (int)-7.9f;
  printf("conversions %ld %d %.1f %d\n", big, n, (float)-1000000L, (int)(0.1f * 30.0f));
  printf("compare %d %d %d\n", 0.1f + 0.2f > 0.3f, -0.0f == 0.0f, 1.0e-3f < 1.0e-2f);
  printf("library %.4f %.4f %.4f %.4f %.4f\n", sqrt(10.0f), sin(0.5f), cos(0.5f), exp(2.0f), log(100.0f));
  printf("more %.4f %.4f %.4f %.4f\n", atan(1.0f), pow(1.5f, 4.0f), fabs(-3.25f), fmod(10.5f, 3.0f));
  return 0;
}
