/* goto: forward, backward, out of nested loops, into a later block. */
#include "conf.h"

int find(int target)
{
  int i, j;
  for (i = 0; i < 10; i++)
    for (j = 0; j < 10; j++)
      if (i * 10 + j == target)
        goto found;
  return -1;
found:
  return i * 100 + j;
}

int main(void)
{
  int n = 0;
  long t = 0;
again:
  t += n;
  if (++n < 10)
    goto again;
  show("sum by goto", t);
  show("find 37", find(37));
  show("find 200", find(200));
  n = 3;
  goto middle;
  n = 100;
middle:
  show("skipped the assignment", n);
  return 0;
}
