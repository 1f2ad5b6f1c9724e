/* Static and automatic initialisers: scalars, arrays, structures, strings,
   designators, brace elision. */
#include "conf.h"

/* Defines objects with partial, nested and designated initialisers, then prints elements that show
   where the values landed and which ones were left zero. sum does this for automatic objects and
   is called twice, since its locals must be set up afresh on each call. */
struct pair {
  char tag;
  long value;
};

int primes[] = {2, 3, 5, 7, 11, 13};
long big = 100000 * 3;
float scale = 1.5f * 4;
char greeting[] = "hello";
char letters[8] = "abc";
const char *words[] = {"one", "two", "three"};
/* Without braces, 'b' and 2 fill pairs[1]; the designator then jumps to index 3, so pairs[2] is
   zero and the array has four elements. */
struct pair pairs[] = {{'a', 1}, 'b', 2, [3] = {'d', 4}};
/* 4 and 5 begin the second row, leaving grid[1][2] zero. */
int grid[2][3] = {{1, 2, 3}, 4, 5};
int *second = &primes[1];
int cut = (int)7.9;
unsigned char narrow = 258;
static int zeros[4];

long sum(void)
{
  int local[5] = {10, 20};
  struct pair p = {'x', -5};
  char s[] = "wxyz";
  int n = primes[2] * 2, m = n + 1;
  long t = 0;
  int i;
  for (i = 0; i < 5; i++)
    t += local[i];
  return t + p.value + s[3] + n + m;
}

int main(void)
{
  int i;
  long t = 0;
  for (i = 0; i < (int)(sizeof primes / sizeof primes[0]); i++)
    t += primes[i];
  show("primes", t);
  show("count of primes", sizeof primes / sizeof primes[0]);
  show("big", big);
  showf("scale", scale);
  show("greeting[4]", greeting[4]);
  show("sizeof greeting", sizeof greeting);
  show("letters[5]", letters[5]);
  show("words[2][4]", words[2][4]);
  show("pairs[1].value", pairs[1].value);
  show("pairs[2].tag", pairs[2].tag);
  show("pairs[3].value", pairs[3].value);
  show("grid[1][1]", grid[1][1]);
  show("grid[1][2]", grid[1][2]);
  show("*second", *second);
  show("cut", cut);
  show("narrow", narrow);
  show("zeros", zeros[0] + zeros[3]);
  show("sum", sum());
  show("sum again", sum());
  return 0;
}
