/* The field writer that every printf conversion ends in: a prefix (sign
   or base marker), leading zeros, the body, padded to the width with
   blanks on the left, on the right ('-') or with zeros after the prefix
   ('0'). */
#include <stdio.h>
#include <string.h>

static void repeat(__pf_out *o, int c, int n)
{
  while (n-- > 0)
    o->put(o, c);
}

__stackargs void __pf_field(__pf_out *o, int flags, int width, const char *prefix, int zeros, const char *body, int len)
{
  int plen = (int)strlen(prefix);
  int pad = width - plen - zeros - len;
  if (pad > 0 && (flags & __PF_ZERO) && !(flags & __PF_LEFT)) {
    zeros += pad;
    pad = 0;
  }
  if (!(flags & __PF_LEFT))
    repeat(o, ' ', pad);
  while (*prefix)
    o->put(o, *prefix++);
  repeat(o, '0', zeros);
  while (len-- > 0)
    o->put(o, *body++);
  if (flags & __PF_LEFT)
    repeat(o, ' ', pad);
}
