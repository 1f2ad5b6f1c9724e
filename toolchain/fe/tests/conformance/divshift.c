/* Division, remainder and shifts, signed and unsigned, at each width. */
#include "conf.h"

/* Takes quotients, remainders and shifts of file-scope operands at each integer width, mostly with
   a negative value for the signed ones, where division and shifting round differently. */
signed char c1 = -7, c2 = 2;
unsigned char u1 = 250, u2 = 7;
short s1 = -1000, s2 = 33;
unsigned short w1 = 65000, w2 = 9;
long l1 = -100000, l2 = 37;
unsigned long v1 = 4000000000u, v2 = 3;
int i1 = -4321, i2 = 10;

int main(void)
{
  show("-7 / 2", c1 / c2);
  show("-7 % 2", c1 % c2);
  show("250 / 7", u1 / u2);
  show("250 % 7", u1 % u2);
  show("-1000 / 33", s1 / s2);
  show("-1000 % 33", s1 % s2);
  show("65000 / 9", w1 / w2);
  show("65000 % 9", w1 % w2);
  show("-100000 / 37", l1 / l2);
  show("-100000 % 37", l1 % l2);
  show("4000000000 / 3", (long)(v1 / v2));
  show("4000000000 % 3", (long)(v1 % v2));
  show("-4321 / 10", i1 / i2);
  show("-4321 % 10", i1 % i2);
  show("-4321 / -10", i1 / -i2);
  /* A sign-filling shift rounds down and gives -4, while the division of -7 by 2 above truncates
     to -3. */
  show("signed char >> 1", c1 >> 1);
  show("unsigned char >> 3", u1 >> 3);
  show("short times 16", (short)(s1 * 16));
  show("short >> 3", s1 >> 3);
  show("unsigned short >> 5", w1 >> 5);
  show("long >> 7", l1 >> 7);
  showx("long << 12", (unsigned long)l1 << 12);
  showx("unsigned long >> 9", v1 >> 9);
  /* Of the two set bits in 3, one is shifted out and the other lands in bit 31: 0x80000000. */
  showx("unsigned long << 31", v2 << 31);
  show("int >> 2", i1 >> 2);
  /* Shifting a negative int left is undefined, hence the unsigned operand; converting back gives
     -34568. */
  show("int << 3", (int)((unsigned)i1 << 3));
  {
    int n = 3;
    long x = 0x40000000;
    unsigned long y = 0x80000000u;
    show("long >> variable", x >> n);
    showx("unsigned long >> variable", y >> n);
    show("shift by 0", l1 >> 0);
  }
  show("unsigned division by power of two", (long)(v1 / 256));
  /* Truncation gives -390; a plain arithmetic shift by 8 would give -391. */
  show("signed division by power of two", l1 / 256);
  show("remainder by power of two", l1 % 8);
  return 0;
}
