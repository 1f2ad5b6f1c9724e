/* strstr and strtok. */
#include <string.h>

__stackargs char *strstr(const char *haystack, const char *needle)
{
  size_t n = strlen(needle);
  if (!n)
    return (char *)haystack;
  for (; *haystack; haystack++) {
    if (*haystack == *needle && !strncmp(haystack, needle, n))
      return (char *)haystack;
  }
  return NULL;
}

/* Resume point shared by every strtok call, so scans of two strings cannot be interleaved; NULL
   once the string is used up. */
static char *next;

__stackargs char *strtok(char *s, const char *delim)
{
  char *token;
  if (!s)
    s = next;
  if (!s)
    return NULL;
  /* Skipping leading delimiters here means a run of them never yields an empty token. */
  s += strspn(s, delim);
  if (!*s) {
    next = NULL;
    return NULL;
  }
  token = s;
  s += strcspn(s, delim);
  if (*s) {
    *s = 0;
    next = s + 1;
  } else {
    next = NULL;
  }
  return token;
}
