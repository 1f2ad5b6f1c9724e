/* Variable arguments: ints, longs, chars (promoted), floats (as double). */
#include <stdarg.h>
#include "conf.h"

long sum_ints(int count, ...)
{
  va_list ap;
  long total = 0;
  va_start(ap, count);
  /* A count of 0 ends the loop before any va_arg, so the call without further arguments returns 0. */
  while (count--)
    total += va_arg(ap, int);
  va_end(ap);
  return total;
}

long mixed(const char *format, ...)
{
  va_list ap;
  long total = 0;
  va_start(ap, format);
  for (; *format; format++) {
    switch (*format) {
      case 'i': total += va_arg(ap, int); break;
      case 'l': total += va_arg(ap, long); break;
      /* A char passed through the ellipsis arrives as an int and a float as a double, so they must
         be fetched as those types. */
      case 'c': total += va_arg(ap, int) * 1000; break;
      case 'f': total += (long)(va_arg(ap, double) * 100); break;
    }
  }
  va_end(ap);
  return total;
}

int main(void)
{
  char c = 3;
  float f = 1.25f;
  show("sum of none", sum_ints(0));
  show("sum of five", sum_ints(5, 1, 2, 3, 4, 5));
  show("negative ints", sum_ints(3, -100, -200, 50));
  /* The four terms are 7 + 100000 + 3 * 1000 + 125 = 103132. */
  show("mixed", mixed("ilcf", 7, (long)100000, c, f));
  show("longs", mixed("lll", (long)1, (long)-70000, (long)2000000));
  return 0;
}
