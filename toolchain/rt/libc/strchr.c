/* strchr, strrchr, strspn, strcspn and strpbrk. The terminator counts as
   part of the string for strchr and strrchr. */
#include <string.h>

__stackargs char *strchr(const char *s, int c)
{
  char ch = (char)c;
  for (;; s++) {
    if (*s == ch)
      return (char *)s;
    if (!*s)
      return NULL;
  }
}

__stackargs char *strrchr(const char *s, int c)
{
  char ch = (char)c;
  const char *found = NULL;
  for (;; s++) {
    if (*s == ch)
      found = s;
    if (!*s)
      return (char *)found;
  }
}

__stackargs size_t strspn(const char *s, const char *accept)
{
  const char *p = s;
  while (*p && strchr(accept, *p))
    p++;
  return (size_t)(p - s);
}

__stackargs size_t strcspn(const char *s, const char *reject)
{
  const char *p = s;
  while (*p && !strchr(reject, *p))
    p++;
  return (size_t)(p - s);
}

__stackargs char *strpbrk(const char *s, const char *accept)
{
  s += strcspn(s, accept);
  return *s ? (char *)s : NULL;
}
