/* printf's integer and pointer conversions: d and i, u, o, x and X, p. */
#include <stdio.h>

/* Writes the digits of v in base before end and returns the first; their
   count in *len. With precision 0 the value 0 has no digits. */
static char *digits(char *end, unsigned long v, int base, int upper, int precision, int *len)
{
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char *p = end;
  if (v || precision != 0) {
    do {
      *--p = set[(int)(v % (unsigned)base)];
      v /= (unsigned)base;
    } while (v);
  }
  *len = (int)(end - p);
  return p;
}

/* The field of an unsigned magnitude with a prefix; a precision sets the
   least number of digits and turns '0' padding off. */
static void number(__pf_out *o, int flags, int width, int precision, const char *prefix, unsigned long v, int base)
{
  char buf[sizeof(unsigned long) * 3 + 1]; /* octal digits of the widest value */
  int len;
  int zeros = 0;
  char *first = digits(buf + sizeof buf, v, base, flags & __PF_UPPER, precision, &len);
  if (precision >= 0) {
    flags &= ~__PF_ZERO;
    if (precision > len)
      zeros = precision - len;
  }
  if (base == 8 && (flags & __PF_ALT) && !zeros && (!len || *first != '0'))
    zeros = 1;
  __pf_field(o, flags, width, prefix, zeros, first, len);
}

__stackargs void __pf_d(__pf_out *o, int flags, int width, int precision, long value)
{
  unsigned long v = (unsigned long)value;
  const char *prefix = "";
  if (value < 0) {
    v = 0 - v;
    prefix = "-";
  } else if (flags & __PF_PLUS) {
    prefix = "+";
  } else if (flags & __PF_SPACE) {
    prefix = " ";
  }
  number(o, flags, width, precision, prefix, v, 10);
}

__stackargs void __pf_u(__pf_out *o, int flags, int width, int precision, unsigned long value)
{
  number(o, flags, width, precision, "", value, 10);
}

__stackargs void __pf_o(__pf_out *o, int flags, int width, int precision, unsigned long value)
{
  number(o, flags, width, precision, "", value, 8);
}

__stackargs void __pf_x(__pf_out *o, int flags, int width, int precision, unsigned long value)
{
  const char *prefix = "";
  if ((flags & __PF_ALT) && value)
    prefix = flags & __PF_UPPER ? "0X" : "0x";
  number(o, flags, width, precision, prefix, value, 16);
}

/* A pointer as 0x and its address in hexadecimal; the null pointer as
   "(nil)". */
__stackargs void __pf_p(__pf_out *o, int flags, int width, int precision, const void *value)
{
  if (!value) {
    __pf_field(o, flags & __PF_LEFT, width, "", 0, "(nil)", 5);
    return;
  }
  number(o, flags & ~__PF_UPPER, width, precision, "0x", (unsigned long)value, 16);
}
