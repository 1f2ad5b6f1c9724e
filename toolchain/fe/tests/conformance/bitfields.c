/* Bit-fields: widths, signedness, neighbours and arithmetic on them. */
#include "conf.h"

/* Stores values in narrow fields of one structure, some too wide for them, then rereads the
   neighbours and a copy, so that a store touching adjacent bits shows in the output. */
struct flags {
  unsigned ready : 1;
  unsigned mode : 3;
  int level : 5;
  unsigned : 2;
  unsigned count : 7;
};

struct flags g;

int main(void)
{
  struct flags f;
  f.ready = 1;
  f.mode = 5;
  f.level = -7;
  f.count = 100;
  show("ready", f.ready);
  show("mode", f.mode);
  show("level", f.level);
  show("count", f.count);
  f.mode = 9; /* keeps three bits */
  show("mode after 9", f.mode);
  f.level = 15;
  show("level 15", f.level);
  f.level = 16; /* -16 in five bits */
  show("level 16", f.level);
  /* 130 needs eight bits; the seven kept hold 2, which the increment makes 3. */
  f.count += 30;
  show("count + 30", f.count);
  f.count++;
  show("count++", f.count);
  show("neighbours kept", f.ready * 1000 + f.mode * 100);
  g = f;
  g.ready = 0;
  show("copy", g.count + g.ready);
  show("sum", f.mode + f.level + f.count);
  return 0;
}
