/* Structures: members, assignment, arguments, results, nesting, arrays. */
#include "conf.h"

/* Moves structures by value, as results and through pointers, and checks that copies stay
   independent. make builds points, area works on its own copy of a rectangle, and grow changes the
   caller's. */
struct point {
  int x, y;
};
struct rect {
  struct point a, b;
  char name[6];
  long area;
};

struct point make(int x, int y)
{
  struct point p;
  p.x = x;
  p.y = y;
  return p;
}

/* The cast on the first difference makes the product long rather than int. */
long area(struct rect r) { return (long)(r.b.x - r.a.x) * (r.b.y - r.a.y); }

void grow(struct rect *r, int by)
{
  r->b.x += by;
  r->b.y += by;
  /* Must follow both additions: growing by 5 gives (16 - 1) * (27 - 2) = 375. */
  r->area = area(*r);
}

struct rect boxes[3];

int main(void)
{
  struct rect r;
  struct point p = make(3, 4), q;
  int i;
  q = p;
  q.y = 40;
  show("p.y after copy changed q", p.y);
  show("q.y", q.y);
  r.a = make(1, 2);
  r.b = make(11, 22);
  r.name[0] = 'r';
  r.name[1] = 0;
  show("area", area(r));
  grow(&r, 5);
  show("grown area", r.area);
  show("r.b.x", r.b.x);
  for (i = 0; i < 3; i++) {
    boxes[i].a = make(i, i);
    boxes[i].b = make(i * 10, i * 20 + 1);
    grow(&boxes[i], 1);
  }
  show("boxes[2].area", boxes[2].area);
  show("sum of b.y", boxes[0].b.y + boxes[1].b.y + boxes[2].b.y);
  show("make(7, 8).y", make(7, 8).y);
  /* Replaces everything the loop stored in this element, name included. */
  boxes[1] = r;
  show("boxes[1].name[0]", boxes[1].name[0]);
  {
    struct rect *pr = &boxes[1];
    show("through pointer", pr->a.y + (*pr).b.x);
  }
  return 0;
}
