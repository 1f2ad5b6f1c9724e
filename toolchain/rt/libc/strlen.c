/* strlen. */
#include <string.h>

__stackargs size_t strlen(const char *s)
{
  const char *p = s;
  while (*p)
    p++;
  /* The terminator is not counted, so an empty string gives 0. */
  return (size_t)(p - s);
}
