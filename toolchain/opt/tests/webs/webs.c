/* Locals assigned afresh between calls: each run of assignments and the
   reads it reaches may live in a register of its own, while a value kept
   for after a call stays where the call leaves it. */
static int seen[16];

static int twice(int v) { return v + v; }

static int count(int *p, int n)
{
  int i, s = 0;
  for (i = 0; i < n; i++) p[i] = i * 3;      /* i: no call in the loop */
  s = twice(s + 1);
  for (i = 0; i < n; i++) s += p[i];         /* i again, from 0 */
  for (i = 0; i < 4; i++) s += twice(i);     /* i kept across each call */
  return s;
}

static int chain(int a)
{
  int x, y;
  x = a + 1;
  y = twice(x);           /* x read as the argument only */
  x = x + y;              /* reads the first x, makes the second */
  seen[0] = x;
  y = twice(x) + x;       /* x read after the call inside the statement */
  x = y % 7 + y / 5;      /* y read twice around the routines */
  return x + y;
}

static unsigned char bytes(unsigned char c)
{
  unsigned char k, t = 0;
  for (k = 0; k < 8; k++) t = (unsigned char)(t + (c >> k));
  seen[1] = twice(t);
  for (k = 8; k > 0; k--) t = (unsigned char)(t ^ k);
  return t;
}

int main(void)
{
  int r = count(seen + 4, 9);
  r = r * 3 + chain(r);
  r += bytes(0xB5);
  return r + seen[0] + seen[1];
}
