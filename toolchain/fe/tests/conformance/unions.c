/* Unions: one storage for several members, inside structures too. */
#include "conf.h"

union word {
  unsigned long whole;
  unsigned char bytes[4];
  unsigned short halves[2];
};

struct tagged {
  char kind;
  union {
    long l;
    float f;
    char c;
  } v;
};

long value(struct tagged t)
{
  switch (t.kind) {
    case 'l': return t.v.l;
    case 'f': return (long)(t.v.f * 10);
    default: return t.v.c;
  }
}

int main(void)
{
  union word w;
  struct tagged a, b, c;
  /* Stored low byte first this is 44 33 22 11, so bytes[0] is 0x44 (68), bytes[3] is 0x11 (17) and
     halves[0] is 0x3344. Writing 0xff to bytes[1] then turns whole into 0x1122ff44. */
  w.whole = 0x11223344u;
  show("low byte (little-endian)", w.bytes[0]);
  show("high byte", w.bytes[3]);
  showx("low half", w.halves[0]);
  w.bytes[1] = 0xff;
  showx("whole after a byte", w.whole);
  a.kind = 'l';
  a.v.l = -123456;
  b.kind = 'f';
  b.v.f = 2.5f;
  c.kind = 'c';
  c.v.c = 'Z';
  show("long member", value(a));
  show("float member", value(b));
  show("char member", value(c));
  /* The assignment copies kind along with the union, so value(a) now takes the float case and
     gives 25, not the earlier -123456. */
  a = b;
  show("copied union", value(a));
  return 0;
}
