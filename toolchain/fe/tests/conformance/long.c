/* 32-bit arithmetic: add, subtract, multiply, compare, logic. */
#include "conf.h"

/* Applies 32-bit operations to a positive, a negative and a near-maximum unsigned operand,
   multiplying as unsigned where the product must wrap. */
long a = 123456789, b = -987654;
unsigned long m = 0xfffffff0u;

long fact(int n)
{
  long r = 1;
  while (n > 1)
    r *= n--;
  return r;
}

int main(void)
{
  long t;
  show("a + b", a + b);
  show("a - b", a - b);
  show("a * 7", a * 7);
  showx("b * b", (unsigned long)b * (unsigned long)b);
  show("a / b", a / b);
  show("a % 1000", a % 1000);
  showx("m + 32 wraps", m + 32);
  showx("m * 3", m * 3);
  show("a > b", a > b);
  /* Read as signed, m would be -16 and the comparison would give 0. */
  show("m > a as unsigned", m > (unsigned long)a);
  show("b < 0", b < 0);
  showx("a & 0xffff", a & 0xffff);
  showx("a | 0xf0000000", (unsigned long)a | 0xf0000000u);
  showx("a ^ b", (unsigned long)(a ^ b));
  showx("~a", (unsigned long)~a);
  show("-a", -a);
  /* 12! is 479001600; 13! would not fit in 32 bits. */
  show("12!", fact(12));
  t = a;
  t += 1000000;
  t -= 2;
  t *= 3;
  t /= 7;
  show("compound", t);
  t = 0;
  /* Ends after nine additions, at 111105. */
  while (t < 100000)
    t += 12345;
  show("loop", t);
  show("equal", a == 123456789);
  return 0;
}
