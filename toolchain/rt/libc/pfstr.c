/* printf's character and string conversions: c and s. */
#include <stdio.h>
#include <string.h>

__stackargs void __pf_c(__pf_out *o, int flags, int width, int precision, int value)
{
  char c = (char)value;
  (void)precision;
  __pf_field(o, flags & __PF_LEFT, width, "", 0, &c, 1);
}

/* At most precision characters; a null pointer prints as "(null)". */
__stackargs void __pf_s(__pf_out *o, int flags, int width, int precision, const char *value)
{
  int len = 0;
  if (!value)
    value = "(null)";
  while (value[len] && (precision < 0 || len < precision))
    len++;
  __pf_field(o, flags & __PF_LEFT, width, "", 0, value, len);
}
