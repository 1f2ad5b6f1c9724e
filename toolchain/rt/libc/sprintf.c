/* sprintf, snprintf, vsprintf and vsnprintf: formatted output to a
   string, always terminated (snprintf with n > 0); the result counts
   every character the format produced, also those that did not fit. */
#include <stdarg.h>
#include <stdio.h>

static void toString(__pf_out *o, int c)
{
  if (o->left > 1) {
    *o->buf++ = (char)c;
    o->left--;
  }
  o->count++;
}

__stackargs int vsnprintf(char *s, size_t n, const char *format, va_list args)
{
  __pf_out o;
  int count;
  o.put = toString;
  o.buf = s;
  o.left = n;
  o.count = 0;
  count = __pf_format(&o, format, args);
  if (n)
    *o.buf = 0;
  return count;
}

__stackargs int vsprintf(char *s, const char *format, va_list args)
{
  return vsnprintf(s, (size_t)-1, format, args);
}

__stackargs int snprintf(char *s, size_t n, const char *format, ...)
{
  va_list args;
  int count;
  va_start(args, format);
  count = vsnprintf(s, n, format, args);
  va_end(args);
  return count;
}

__stackargs int sprintf(char *s, const char *format, ...)
{
  va_list args;
  int count;
  va_start(args, format);
  count = vsnprintf(s, (size_t)-1, format, args);
  va_end(args);
  return count;
}
