/* memcpy and memmove. */
#include <string.h>

__stackargs void *memcpy(void *dest, const void *src, size_t n)
{
  unsigned char *d = (unsigned char *)dest;
  const unsigned char *s = (const unsigned char *)src;
  while (n--)
    *d++ = *s++;
  return dest;
}

/* Copies downwards when the destination lies above the source within
   its reach, so overlapping blocks move intact. */
__stackargs void *memmove(void *dest, const void *src, size_t n)
{
  unsigned char *d = (unsigned char *)dest;
  const unsigned char *s = (const unsigned char *)src;
  if (d > s && d < s + n) {
    d += n;
    s += n;
    while (n--)
      *--d = *--s;
  } else {
    while (n--)
      *d++ = *s++;
  }
  return dest;
}
