/* The end of a failed assert. */
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>

__stackargs void __assert_fail(const char *expr, const char *file, int line)
{
  printf("Assertion failed: %s, file %s, line %d\n", expr, file, line);
  exit(1);
}
