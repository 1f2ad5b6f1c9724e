/* Automatic arrays of two and three dimensions whose elements are
   one-member structures or unions (char, int and long members), with
   initialisers: constant ones small enough to be set element by element,
   larger ones, and ones computed at run time; and the same arrays with a
   second member. */
#include "conf.h"

struct C1 { char f0; };
struct I1 { int f0; };
struct L1 { long f0; };
union UC { const unsigned char f0; };
union UI { int f0; };
union UL { long f0; };
struct C2 { char f0; char f1; };

static int seven(void) { return 7; }

static long small(void)
{
  struct C1 a[1][1] = {{{5}}};
  struct C1 b[2][2] = {{{1}, {2}}, {{3}, {4}}};
  struct I1 c[1][1] = {{{-300}}};
  struct I1 d[2][1] = {{{11}}, {{12}}};
  struct L1 e[1][1] = {{{100000}}};
  union UC f[1][2] = {{{247U}, {247U}}};
  union UI g[1][2] = {{{-2}, {3}}};
  union UL h[1][1] = {{{-70000}}};
  struct C2 k[2][1] = {{{1, 2}}, {{3, 4}}};
  struct C1 m[1][1][2] = {{{{8}, {9}}}};
  show("a[0][0]", a[0][0].f0);
  show("b", b[0][0].f0 * 1000 + b[0][1].f0 * 100 + b[1][0].f0 * 10 + b[1][1].f0);
  show("c[0][0]", c[0][0].f0);
  show("d", d[0][0].f0 * 100 + d[1][0].f0);
  show("e[0][0]", e[0][0].f0);
  show("f[0][0]", f[0][0].f0);
  show("f[0][1]", f[0][1].f0);
  show("g", g[0][0].f0 * 10 + g[0][1].f0);
  show("h[0][0]", h[0][0].f0);
  show("k", k[0][0].f0 * 1000 + k[0][0].f1 * 100 + k[1][0].f0 * 10 + k[1][0].f1);
  show("m", m[0][0][0].f0 * 10 + m[0][0][1].f0);
  return a[0][0].f0 + f[0][1].f0;
}

static long larger(void)
{
  struct C1 a[3][3] = {{{1}, {2}, {3}}, {{4}, {5}, {6}}, {{7}, {8}, {9}}};
  struct I1 b[2][3] = {{{10}, {20}, {30}}, {{40}, {50}}};
  union UL c[2][2] = {{{1}, {-2}}, {{300000}, {-4}}};
  long t = 0;
  int i, j;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 3; j++) t = t * 2 + a[i][j].f0;
  show("a", t);
  show("b", b[0][0].f0 + b[0][2].f0 + b[1][1].f0 + b[1][2].f0);
  show("c", c[0][0].f0 + c[0][1].f0 + c[1][0].f0 + c[1][1].f0);
  return t;
}

static long computed(int n)
{
  struct C1 a[1][1] = {{{(char)n}}};
  struct I1 b[2][2] = {{{n}, {n + 1}}, {{n * 2}, {-n}}};
  union UL c[1][2] = {{{n * 1000L}, {n - 1000L}}};
  show("computed a", a[0][0].f0);
  show("computed b", b[0][0].f0 + b[0][1].f0 * 10 + b[1][0].f0 * 100 + b[1][1].f0);
  show("computed c", c[0][0].f0 + c[0][1].f0);
  return a[0][0].f0;
}

int main(void)
{
  show("small", small());
  show("larger", larger());
  show("computed", computed(seven()));
  return 0;
}
