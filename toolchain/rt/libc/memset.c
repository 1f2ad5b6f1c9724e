/* memset. */
#include <string.h>

__stackargs void *memset(void *s, int c, size_t n)
{
  unsigned char *p = (unsigned char *)s;
  /* n is tested before it drops, so 0 writes nothing. */
  while (n--)
    *p++ = (unsigned char)c;
  return s;
}
