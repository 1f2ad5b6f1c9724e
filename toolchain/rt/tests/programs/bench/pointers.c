/* Pointers: walking arrays, pointer differences, pointers to pointers,
   function pointers and a bubble sort through pointers. */
#include <stdio.h>

static int data[64];

static int twice(int v) { return 2 * v; }
static int square(int v) { return v * v; }
static int negate(int v) { return -v; }

static void swap(int *a, int *b)
{
  int t = *a;
  *a = *b;
  *b = t;
}

/* The range is half open: last points one past the final element. Each pass carries the largest
   remaining value up to *i, so the next pass can stop one element earlier, and j + 1 never goes
   beyond i. */
static void sort(int *first, int *last)
{
  int *i, *j;
  for (i = last - 1; i > first; i--)
    for (j = first; j < i; j++)
      if (*j > *(j + 1))
        swap(j, j + 1);
}

int main(void)
{
  int (*ops[3])(int) = {twice, square, negate};
  int *p, *q, **pp;
  int i, sum = 0, acc = 0;
  unsigned seed = 17;
  char text[] = "pointers walk";
  char *s;

  for (i = 0; i < 64; i++) {
    /* The remainder keeps seed below 1021, so the product stays within 111269 and the stored
       values within -500..520. */
    seed = (seed * 109 + 89) % 1021;
    data[i] = (int)seed - 500;
  }
  sort(data, data + 64);
  printf("sorted: %d %d %d .. %d %d\n", data[0], data[1], data[2], data[62], data[63]);
  /* With 64 elements the pointers cross after 32 pairs, leaving q at data + 31, the distance
     printed. */
  for (p = data, q = data + 63; p < q; p++, q--)
    sum += *q - *p;
  printf("spread sum %d, distance %d\n", sum, (int)(q - data));

  p = &data[10];
  /* Incrementing *pp moves p itself on to data[11], so 1000 lands in data[10] and 2000 in
     data[11]. */
  pp = &p;
  **pp = 1000;
  (*pp)++;
  *p = 2000;
  printf("through a pointer to a pointer: %d %d\n", data[10], data[11]);

  for (i = 0; i < 300; i++)
    acc += ops[i % 3](i);
  printf("function pointers: %d\n", acc);

  for (s = text; *s; s++)
    if (*s >= 'a' && *s <= 'z')
      *s = (char)(*s - 'a' + 'A');
  /* s stopped at the terminator, so the figure is the string's whole length, 13 with the space. */
  printf("%s has %d letters\n", text, (int)(s - text));
  return 0;
}
