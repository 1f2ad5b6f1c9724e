/* printf and vprintf: formatted output to the console, and the console's
   output state, which the optimiser's direct calls of the conversion
   routines write to. */
#include <stdarg.h>
#include <stdio.h>

static void toConsole(__pf_out *o, int c)
{
  putchar(c);
  o->count++;
}

__pf_out __pf_console = {toConsole, NULL, 0, 0};

__stackargs int vprintf(const char *format, va_list args)
{
  __pf_out o;
  o.put = toConsole;
  o.buf = NULL;
  o.left = 0;
  o.count = 0;
  return __pf_format(&o, format, args);
}

__stackargs int printf(const char *format, ...)
{
  va_list args;
  int n;
  va_start(args, format);
  n = vprintf(format, args);
  va_end(args);
  return n;
}
