/* qsort: a heap sort, so the time stays n log n for every input and no
   recursion eats the small stack. */
#include <stdlib.h>

static void swap(char *a, char *b, size_t size)
{
  char t;
  while (size--) {
    t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

/* Moves element i of the heap of count elements down to its place. */
static void sift(char *base, size_t i, size_t count, size_t size, int (*compare)(const void *, const void *))
{
  size_t child;
  for (;;) {
    child = 2 * i + 1;
    if (child >= count)
      return;
    if (child + 1 < count && compare(base + child * size, base + (child + 1) * size) < 0)
      child++;
    if (compare(base + i * size, base + child * size) >= 0)
      return;
    swap(base + i * size, base + child * size, size);
    i = child;
  }
}

__stackargs void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *))
{
  char *b = (char *)base;
  size_t i;
  if (count < 2 || !size)
    return;
  for (i = count / 2; i > 0; i--)
    sift(b, i - 1, count, size, compare);
  for (i = count - 1; i > 0; i--) {
    swap(b, b + i * size, size);
    sift(b, 0, i, size, compare);
  }
}
