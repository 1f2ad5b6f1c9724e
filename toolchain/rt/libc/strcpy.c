/* strcpy, strncpy, strcat and strncat. */
#include <string.h>

__stackargs char *strcpy(char *dest, const char *src)
{
  char *d = dest;
  while ((*d++ = *src++) != 0)
    ;
  return dest;
}

/* Pads with zeros up to n; a source of n or more characters leaves the
   destination unterminated. */
__stackargs char *strncpy(char *dest, const char *src, size_t n)
{
  char *d = dest;
  for (; n && *src; n--)
    *d++ = *src++;
  for (; n; n--)
    *d++ = 0;
  return dest;
}

__stackargs char *strcat(char *dest, const char *src)
{
  char *d = dest;
  while (*d)
    d++;
  while ((*d++ = *src++) != 0)
    ;
  return dest;
}

/* At most n characters of src, always terminated. */
__stackargs char *strncat(char *dest, const char *src, size_t n)
{
  char *d = dest;
  while (*d)
    d++;
  for (; n && *src; n--)
    *d++ = *src++;
  *d = 0;
  return dest;
}
