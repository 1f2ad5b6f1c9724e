/* Single-precision arithmetic, comparison and conversion. */
#include "conf.h"

/* Computes in single precision and prints six decimals or a truncated integer. avg converts n to
   float for the division, so n must be nonzero for a finite mean. */
float avg(float *v, int n)
{
  float s = 0;
  int i;
  for (i = 0; i < n; i++)
    s += v[i];
  return s / n;
}

int main(void)
{
  float a = 1.5f, b = -0.25f, c;
  float v[4] = {1.0f, 2.5f, 3.25f, 9.0f};
  long l;
  showf("a + b", a + b);
  showf("a - b", a - b);
  showf("a * b", a * b);
  showf("a / b", a / b);
  showf("-a", -a);
  show("a > b", a > b);
  show("a == 1.5", a == 1.5f);
  show("b < 0", b < 0);
  showf("avg", avg(v, 4));
  c = 1.0f / 3;
  showf("1/3", c);
  showf("1/3 * 3", c * 3);
  l = 123456;
  c = l;
  showf("123456 as float", c);
  c = c / 1000;
  showf("divided by 1000", c);
  show("back to long", (long)(c * 1000));
  c = 0.1f;
  l = 0;
  /* c already holds one tenth, so nine additions take it to one. */
  while (c < 1.0f) {
    c += 0.1f;
    l++;
  }
  show("tenths to one", l);
  /* 16777217 has no single-precision form; the tie rounds to the even 16777216. */
  showf("large", 16777216.0f + 1.0f);
  show("float to unsigned char", (unsigned char)200.7f);
  return 0;
}
