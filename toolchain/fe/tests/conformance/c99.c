/* The C99 forms the front end takes, beside the C90 ones the other programs
   use: compound literals of every kind, structure values and strings
   without their braces in initialisers, parenthesised declarators,
   qualified array parameters, hexadecimal floating constants,
   const-qualified results and automatic arrays of structures with
   initialisers. */
#include "conf.h"

struct pt {
  int x, y;
};
struct seg {
  int id;
  struct pt a, b;
};
struct box {
  struct pt corner;
};
struct named {
  int n;
  char tag[4];
  int m;
};
struct label {
  char text[4];
  int weight;
};
struct wide {
  signed char c;
  long l;
  unsigned short s;
};
union bits {
  int i;
  char c[3];
};

/* At file scope a compound literal is an object of static storage. */
int *fives = (int[]){5, 10, 15, 20};
struct pt *origin = &(struct pt){.y = -7};
const char *word = (const char[]){"file"};
struct named named_static = {3, "abc", 43};
struct label labels_static[2] = {"ab", 1, "cd", 2};

static int (twice)(int v) { return 2 * v; }
int ((thrice))(int v) { return 3 * v; }
static int (*(chooser)(int k))(int) { return k ? twice : thrice; }

static int sum3(int v[const 3]) { return v[0] + v[1] + v[2]; }
static int sum2(const int v[static 2]) { return v[0] + v[1]; }
static int sumn(int n, const int v[volatile]) {
  int t = 0;
  while (n--)
    t += v[n];
  return t;
}

static const signed char small(void) { return -5; }
static const unsigned short ushort(int v) { return (unsigned short)(v * 1000); }
static const long scaled(long v) { return v * 3; }
static volatile char letter(void) { return 'q'; }

static struct pt make(int x, int y) {
  struct pt p;
  p.x = x;
  p.y = y;
  return p;
}
static int area(struct pt p) { return p.x * p.y; }
static int total(const int *v, int n) {
  int t = 0;
  while (n--)
    t += *v++;
  return t;
}

int main(void)
{
  int i, t = 0;
  struct pt s = {1, 2};
  struct seg a = {3, s};
  struct seg b = {.b = s};
  struct seg c = {5, make(11, 12), s};
  struct box boxes[2] = {s, s};
  struct named n = {4, "xyz", 44};
  struct label lab[2] = {"ef", 3, "g", 4};
  char rows[2][3] = {"ab", "cd"};
  struct pt grid[2][3] = {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}}};
  struct wide w[2][2] = {{{-1, 100000, 7}, {2, -3, 65535}}, {{3, 70000, 1}}};
  struct pt *pp;

  /* Compound literals in a block: made anew each time they are reached. */
  for (i = 0; i < 3; i++) {
    int *q = (int[3]){i, i + 1};
    t += q[0] + q[1] + q[2];
    q[2] = 100;
  }
  show("loop literals", t);
  show("fives", fives[0] + fives[3]);
  show("origin", origin->x * 100 + origin->y);
  conf_puts(word);
  conf_putc('\n');
  show("literal index", (int[]){4, 5, 6}[1]);
  show("literal member", (struct pt){8, 9}.y);
  show("literal argument", area((struct pt){3, 4}));
  show("literal array argument", total((int[]){1, 2, 3, 4}, 4));
  show("sizeof literal", (int)(sizeof (int[]){1, 2, 3} / sizeof(int)));
  pp = &(struct pt){1, 2};
  pp->x += 40;
  show("changed literal", pp->x * 100 + pp->y);
  show("scalar literal", (int){42} + *&(int){1});
  show("union literal", ((union bits){.c = {1, 2, 3}}).c[2] * 10 + ((union bits){5}).i);
  s = (struct pt){6, 7};
  show("assigned literal", s.x * 10 + s.y);

  /* Structure values and strings without braces. */
  show("a", a.id * 100 + a.a.x * 10 + a.a.y + a.b.x);
  show("b", b.id * 100 + b.b.x * 10 + b.b.y);
  show("c", c.a.x * 100 + c.a.y + c.b.y);
  show("boxes", boxes[1].corner.x * 10 + boxes[1].corner.y);
  conf_puts(n.tag);
  conf_puts(named_static.tag);
  conf_puts(lab[0].text);
  conf_puts(lab[1].text);
  conf_puts(labels_static[1].text);
  conf_putc('\n');
  show("weights", n.m + named_static.m + lab[1].weight + labels_static[1].weight);
  show("rows", rows[0][1] + rows[1][0]);

  /* Automatic arrays of structures with initialisers. */
  t = 0;
  for (i = 0; i < 6; i++)
    t = t * 3 + grid[i / 3][i % 3].x + grid[i / 3][i % 3].y;
  show("grid", t);
  show("w l", w[0][0].l + w[0][1].l + w[1][0].l + w[1][1].l);
  show("w c", w[0][0].c + w[0][1].c + w[1][0].c);
  show("w s", (long)w[0][1].s + w[1][0].s + w[1][1].s);

  /* Declarators, parameters, constants and results. */
  show("twice", twice(4) + thrice(5) * 100 + chooser(0)(7) * 10000);
  show("sums", sum3(fives) + sum2(fives) + sumn(4, fives));
  showf("hex float", 0x1.8p1f);
  showf("hex fraction", 0x.8p-3);
  showf("hex scaled", 0xAp0F + 0X1P+4);
  show("small", small());
  show("ushort", ushort(70));
  show("scaled", scaled(100000L));
  show("letter", letter());
  return 0;
}
