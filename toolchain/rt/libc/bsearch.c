/* bsearch over a sorted array. */
#include <stdlib.h>

/* Halves the range [low, high) until compare, given the key first, returns 0; among equal
   elements, whichever is met first wins. */
__stackargs void *bsearch(const void *key, const void *base, size_t count, size_t size,
                          int (*compare)(const void *, const void *))
{
  const char *b = (const char *)base;
  size_t low = 0;
  size_t high = count;
  size_t mid;
  int c;
  while (low < high) {
    /* Unlike (low + high) / 2, this cannot wrap. */
    mid = low + (high - low) / 2;
    c = compare(key, b + mid * size);
    if (c == 0)
      return (void *)(b + mid * size);
    if (c < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return NULL;
}
