/* Pointer arithmetic, comparison, difference, arrays and function pointers. */
#include "conf.h"

/* Each table element is set to a hundred times its index, so a printed value tells where a pointer
   stands. p moves step by step, and later lines rely on the earlier moves. */
long table[10];
char text[] = "conformance";

int twice(int x) { return x * 2; }
int square(int x) { return x * x; }

int apply(int (*f)(int), int v) { return f(v); }

int main(void)
{
  long *p = table, *q = &table[7];
  char *c;
  int (*ops[2])(int);
  int i;
  char **pp;
  for (i = 0; i < 10; i++)
    table[i] = i * 100;
  /* The difference counts elements, so it is 7 whatever the size of long. */
  show("q - p", q - p);
  show("*(p + 3)", *(p + 3));
  show("q[-2]", q[-2]);
  show("p < q", p < q);
  show("q >= p + 7", q >= p + 7);
  p += 4;
  show("after p += 4", *p);
  p--;
  show("after p--", *p);
  /* Prints 300 from table[3] and leaves p at table[4]. */
  show("*p++", *p++);
  show("then *p", *p);
  c = text;
  while (*c)
    c++;
  show("strlen by pointers", c - text);
  c = &text[4];
  show("char at 4", *c);
  pp = &c;
  show("through a pointer to a pointer", **pp);
  ops[0] = twice;
  ops[1] = square;
  show("ops[0](21)", ops[0](21));
  show("ops[1](12)", (*ops[1])(12));
  show("apply(square, 9)", apply(square, 9));
  show("null pointer is false", !(char *)0);
  show("3[table]", 3[table]);
  return 0;
}
