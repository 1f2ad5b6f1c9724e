/* strcmp, strncmp, strcoll and strxfrm: characters compared as unsigned
   char; the "C" locale collates by code. */
#include <string.h>

__stackargs int strcmp(const char *a, const char *b)
{
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  while (*p && *p == *q) {
    p++;
    q++;
  }
  return *p == *q ? 0 : *p < *q ? -1 : 1;
}

__stackargs int strncmp(const char *a, const char *b, size_t n)
{
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  for (; n; n--, p++, q++) {
    if (*p != *q)
      return *p < *q ? -1 : 1;
    if (!*p)
      break;
  }
  return 0;
}

__stackargs int strcoll(const char *a, const char *b)
{
  return strcmp(a, b);
}

/* The length of src; src copied when it fits in n with its terminator. */
__stackargs size_t strxfrm(char *dest, const char *src, size_t n)
{
  size_t len = strlen(src);
  if (len < n)
    strcpy(dest, src);
  return len;
}
