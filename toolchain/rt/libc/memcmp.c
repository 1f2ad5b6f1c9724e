/* memcmp and memchr: bytes compared as unsigned char. */
#include <string.h>

__stackargs int memcmp(const void *a, const void *b, size_t n)
{
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  for (; n; n--, p++, q++) {
    /* The first difference settles the order, whatever follows it: 0x80 ranks above 0x7F. */
    if (*p != *q)
      return *p < *q ? -1 : 1;
  }
  return 0;
}

__stackargs void *memchr(const void *s, int c, size_t n)
{
  const unsigned char *p = (const unsigned char *)s;
  for (; n; n--, p++) {
    /* Only the low byte of c counts, so -1 finds 0xFF. */
    if (*p == (unsigned char)c)
      return (void *)p;
  }
  return NULL;
}
