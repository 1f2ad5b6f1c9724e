/* switch: dense and sparse cases, negative values, char and long
   selectors, fall-through, default. */
#include "conf.h"

int dense(int x)
{
  switch (x) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 12;
    case 3: return 13;
    case 4: return 14;
    case 5: return 15;
    default: return -1;
  }
}

int sparse(int x)
{
  int r = 0;
  switch (x) {
    case -1000: r = 1; break;
    case -1: r = 2; break;
    /* A selector of 7 runs on into the next case, so it yields 3 + 4 = 7, while a selector of 8
       enters with r still 0 and yields 4. */
    case 7: r = 3;
    case 8: r += 4; break;
    case 30000: r = 5; break;
  }
  return r;
}

int letter(char c)
{
  switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return 1;
    case '\n': return 2;
  }
  return 0;
}

int big(long v)
{
  switch (v) {
    case 100000: return 1;
    case -70000: return 2;
    case 0x7fffffff: return 3;
    default: return 0;
  }
}

int main(void)
{
  int i;
  long t = 0;
  /* The loop starts below the first case and ends two past the last, so default is taken on both
     sides. Multiplying by 3 makes the order of the results count: t goes -1, 7, 32, 108, 337,
     1025, 3090, 9269, 27806. */
  for (i = -1; i < 8; i++)
    t = t * 3 + dense(i);
  show("dense", t);
  show("sparse -1000", sparse(-1000));
  show("sparse -1", sparse(-1));
  show("sparse 7 falls through", sparse(7));
  show("sparse 8", sparse(8));
  show("sparse 30000", sparse(30000));
  show("sparse 9", sparse(9));
  show("vowels", letter('a') + letter('u') + letter('x') + letter('\n'));
  /* Each call's result lands in its own decimal digit: 1 * 100 + 2 * 10 + 3 = 123. */
  show("long selector", big(100000) * 100 + big(-70000) * 10 + big(0x7fffffff));
  show("long default", big(5));
  return 0;
}
