/* Structures: passed and returned by value, copied, held in arrays and
   linked through pointers. */
#include <stdio.h>

struct point {
  int x, y;
};

struct rect {
  struct point lo, hi;
  char name[6];
};

struct node {
  int value;
  struct node *next;
};

/* Both arguments are copies, so the caller can assign the result back to the variable it passed,
   as main does with p. */
static struct point add(struct point a, struct point b)
{
  struct point r;
  r.x = a.x + b.x;
  r.y = a.y + b.y;
  return r;
}

static int area(const struct rect *r)
{
  return (r->hi.x - r->lo.x) * (r->hi.y - r->lo.y);
}

static struct rect rects[20];
static struct node nodes[50];

int main(void)
{
  struct point p = {0, 0}, step = {3, -2};
  struct rect copy;
  struct node *list = 0, *n;
  int i, total = 0, sum = 0;

  for (i = 0; i < 200; i++)
    p = add(p, step);
  printf("point after 200 steps: (%d, %d)\n", p.x, p.y);

  for (i = 0; i < 20; i++) {
    rects[i].lo.x = i;
    rects[i].lo.y = 2 * i;
    rects[i].hi.x = 3 * i + 5;
    rects[i].hi.y = 4 * i + 7;
    sprintf(rects[i].name, "r%d", i);
  }
  for (i = 0; i < 20; i++)
    total += area(&rects[i]);
  /* Assignment copies the name array along with the points, so the copy still reads "r13" after
     the original becomes "x13". */
  copy = rects[13];
  rects[13].name[0] = 'x';
  printf("total area %d, copy %s %d..%d, original %s\n", total, copy.name, copy.lo.x, copy.hi.y, rects[13].name);

  for (i = 0; i < 50; i++) {
    nodes[i].value = i * i - 20 * i;
    /* Each node goes in at the front, so the list runs from nodes[49] down to nodes[0], and the
       even positions summed below hold the odd-numbered nodes. */
    nodes[i].next = list;
    list = &nodes[i];
  }
  for (n = list, i = 0; n != 0; n = n->next, i++)
    if (i % 2 == 0)
      sum += n->value;
  printf("list sum of every other node: %d, head %d\n", sum, list->value);
  /* Counting in ints hides the width of int, and the division drops tail padding: with 4-byte ints
     rect gives (24 - 6) / 4 = 4. */
  printf("sizes: point %d, rect %d\n", (int)(sizeof(struct point) / sizeof(int)),
         (int)((sizeof(struct rect) - sizeof(char[6])) / sizeof(int)));
  return 0;
}
