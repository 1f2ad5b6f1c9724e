/* The preprocessor: object and function-like macros, # and ##, variadic
   macros, conditionals, rescanning. */
#include "conf.h"

/* Expands macros into expressions, strings and names and prints the outcome, so that a wrong order
   of expansion gives a different number or text. */
#define SQUARE(x) ((x) * (x))
#define STR(x) #x
#define XSTR(x) STR(x)
#define CAT(a, b) a##b
#define VALUE 42
#define SUM(...) add(__VA_ARGS__, 0)
#define twice(f) f f
#define EMPTY

static int add(int a, int b, int c) { return a + b + c; }

int CAT(my, var) = 7;

#if defined(VALUE) && VALUE > 40
#define BIG 1
#else
#define BIG 0
#endif

#ifdef UNDEFINED_NAME
#error not expected
#endif

int main(void)
{
  show("SQUARE(3 + 1)", SQUARE(3 + 1));
  conf_puts(STR(a + b) "\n");
  conf_puts(XSTR(VALUE) "\n");
  show("CAT(my, var)", myvar);
  show("SUM", SUM(1, 2));
  show("BIG", BIG);
  /* Prints the number of the line this call stands on, so adding or removing lines above it
     changes the output. */
  show("line", __LINE__);
  conf_puts(STR(twice(x)) "\n");
  show("EMPTY", 5 EMPTY + 1);
#if VALUE == 42 && !defined(EMPTY_NOT)
  conf_puts("conditional ok\n");
#endif
  return 0;
}
