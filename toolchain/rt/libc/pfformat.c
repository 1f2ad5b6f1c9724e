/* The printf family's format reader: flags "-+ #0", a width and a
   precision (digits or '*'), the length letters hh, h, l, L, z, t and j,
   and the conversions d i u o x X c s p n e E f F g G %. An unknown
   conversion is written as it stands. The result is the number of
   characters produced. */
#include <stdarg.h>
#include <stdio.h>

static int number(const char **f)
{
  int n = 0;
  while (**f >= '0' && **f <= '9')
    n = n * 10 + *(*f)++ - '0';
  return n;
}

__stackargs int __pf_format(__pf_out *o, const char *format, va_list args)
{
  const char *f = format;
  const char *start;
  int flags, width, precision, size, c;
  long sv;
  unsigned long uv;
  while ((c = *f++) != 0) {
    if (c != '%') {
      o->put(o, c);
      continue;
    }
    start = f - 1;
    flags = 0;
    for (;; f++) {
      if (*f == '-')
        flags |= __PF_LEFT;
      else if (*f == '+')
        flags |= __PF_PLUS;
      else if (*f == ' ')
        flags |= __PF_SPACE;
      else if (*f == '#')
        flags |= __PF_ALT;
      else if (*f == '0')
        flags |= __PF_ZERO;
      else
        break;
    }
    width = -1;
    if (*f == '*') {
      f++;
      width = va_arg(args, int);
      if (width < 0) {
        flags |= __PF_LEFT;
        width = -width;
      }
    } else if (*f >= '0' && *f <= '9') {
      width = number(&f);
    }
    precision = -1;
    if (*f == '.') {
      f++;
      if (*f == '*') {
        f++;
        precision = va_arg(args, int);
        if (precision < 0)
          precision = -1;
      } else {
        precision = number(&f);
      }
    }
    /* size: 0 int, 1 short, 2 char, 3 long */
    size = 0;
    if (*f == 'h') {
      size = 1;
      if (*++f == 'h') {
        size = 2;
        f++;
      }
    } else if (*f == 'l' || *f == 'j') {
      size = 3;
      f++;
    } else if (*f == 'L' || *f == 'z' || *f == 't') {
      f++;
    }
    c = *f++;
    switch (c) {
    case 'd':
    case 'i':
      if (size == 3)
        sv = va_arg(args, long);
      else
        sv = va_arg(args, int);
      if (size == 1)
        sv = (short)sv;
      else if (size == 2)
        sv = (signed char)sv;
      __pf_d(o, flags, width, precision, sv);
      break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (size == 3)
        uv = va_arg(args, unsigned long);
      else
        uv = va_arg(args, unsigned int);
      if (size == 1)
        uv = (unsigned short)uv;
      else if (size == 2)
        uv = (unsigned char)uv;
      if (c == 'u')
        __pf_u(o, flags, width, precision, uv);
      else if (c == 'o')
        __pf_o(o, flags, width, precision, uv);
      else
        __pf_x(o, c == 'X' ? flags | __PF_UPPER : flags, width, precision, uv);
      break;
    case 'c':
      __pf_c(o, flags, width, precision, va_arg(args, int));
      break;
    case 's':
      __pf_s(o, flags, width, precision, va_arg(args, const char *));
      break;
    case 'p':
      __pf_p(o, flags, width, precision, va_arg(args, const void *));
      break;
    case 'n':
      if (size == 3)
        *va_arg(args, long *) = o->count;
      else if (size == 1)
        *va_arg(args, short *) = (short)o->count;
      else if (size == 2)
        *va_arg(args, signed char *) = (signed char)o->count;
      else
        *va_arg(args, int *) = o->count;
      break;
    case 'e':
    case 'E':
      __pf_e(o, c == 'E' ? flags | __PF_UPPER : flags, width, precision, va_arg(args, double));
      break;
    case 'f':
    case 'F':
      __pf_f(o, c == 'F' ? flags | __PF_UPPER : flags, width, precision, va_arg(args, double));
      break;
    case 'g':
    case 'G':
      __pf_g(o, c == 'G' ? flags | __PF_UPPER : flags, width, precision, va_arg(args, double));
      break;
    case '%':
      o->put(o, '%');
      break;
    default:
      /* Not a conversion: the text as it stands; a format that ends
         inside the conversion ends here. */
      if (!c)
        f--;
      while (start < f)
        o->put(o, *start++);
      break;
    }
  }
  return o->count;
}
