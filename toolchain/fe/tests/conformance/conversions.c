/* Conversions between the integer widths and float, signed and unsigned. */
#include <limits.h>
#include "conf.h"

/* Values pass through file-scope variables of different widths, and the results are printed
   directly or, where they depend on int's width, as comparisons with UINT_MAX. Later steps reuse
   variables set by earlier ones, so the order of assignments matters. */
signed char sc;
unsigned char uc;
short s;
unsigned short us;
int i;
unsigned u;
long l;
unsigned long ul;
float f;

int main(void)
{
  l = 0x12345678;
  sc = (signed char)l;
  uc = (unsigned char)l;
  s = (short)l;
  us = (unsigned short)l;
  show("long to signed char", sc);
  show("long to unsigned char", uc);
  show("long to short", s);
  show("long to unsigned short", us);
  show("long to int keeps the low bits", (unsigned long)(unsigned)l == ((unsigned long)l & UINT_MAX));
  sc = -5;
  /* The unsigned targets take -5 modulo their range: 251 in eight bits, 65531 in sixteen. */
  uc = sc;
  us = sc;
  s = sc;
  l = sc;
  ul = sc;
  show("-5 as unsigned char", uc);
  show("-5 as unsigned short", us);
  show("-5 as short", s);
  show("-5 as long", l);
  showx("-5 as unsigned long", ul);
  u = sc;
  show("-5 as unsigned int is UINT_MAX - 4", u == UINT_MAX - 4);
  uc = 200;
  sc = uc;
  i = uc;
  show("200 as signed char", sc);
  show("200 as int", i);
  us = 60000;
  s = us;
  l = us;
  show("60000 as short", s);
  show("60000 as long", l);
  i = -30000;
  l = i;
  ul = (unsigned)i;
  show("-30000 int to long", l);
  show("-30000 as unsigned then long", ul == (unsigned long)UINT_MAX - 29999);
  f = 3.75f;
  show("3.75 to int", (int)f);
  show("-3.75 to long", (long)-f);
  show("3.75 to unsigned char", (unsigned char)f);
  l = 1000000;
  f = l;
  showf("1000000 to float", f);
  f = -7;
  showf("-7 to float", f);
  uc = 255;
  f = uc;
  showf("255u to float", f);
  show("char promotes in arithmetic", (signed char)100 + (signed char)100);
  /* If the operand stayed 16 bits wide, 65535 + 1 would wrap to 0 and the test would print 0. */
  show("unsigned short promotes to int", (unsigned short)65535 + 1 > 0);
  show("_Bool of 5", (_Bool)5);
  /* Conversion to _Bool compares with zero and does not truncate, so 0.25 gives 1. */
  show("_Bool of 0.25", (_Bool)0.25f);
  show("comparison of -1 and 1u as long", (long)-1 < (long)1u);
  return 0;
}
