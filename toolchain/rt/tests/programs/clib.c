/* A program of the C library's main paths. Its output on the target (the
   UART0 console) must be the output of the same program built for the
   host with the host's C library. Values stay within 24-bit int and
   32-bit long; floats are printed with few digits, where the target's
   float functions and the host's agree. */
#include <ctype.h>
#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int byValue(const void *a, const void *b)
{
  int x = *(const int *)a;
  int y = *(const int *)b;
  return x < y ? -1 : x > y;
}

/* Masks that fix both low bytes of a value and keep or change its third. */
static unsigned long bit23(unsigned long x)
{
  return x & 0x800000UL;
}

static unsigned long highHalf(unsigned long x)
{
  return x & 0xFFFF0000UL;
}

static unsigned long lowHalfSet(unsigned long x)
{
  return x | 0xFFFFUL;
}

static jmp_buf back;

static void jumpBack(int v)
{
  longjmp(back, v);
}

int main(void)
{
  char buf[80];
  int v[8] = {5, -3, 9, 0, 12, -7, 5, 1};
  int i, key = 9;
  char *p;
  volatile int count = 0;

  printf("%d %5d|%-5d|%05d %x %X %#o %u\n", 42, -7, 7, 42, 255, 255, 8, 123u);
  printf("%ld %lu %lx %+ld\n", 2147483647L, 4294967295UL, 0xdeadbeefUL, -5L);
  printf("[%s] [%10s] [%-6s] [%.3s] [%c] %%\n", "hi", "right", "left", "truncate", 'z');
  sprintf(buf, "%d-%s-%03d", 12, "ab", 7);
  puts(buf);
  printf("%d %d %d\n", (int)strlen("hello"), strcmp("abc", "abd") < 0, memcmp("ab", "ab", 2));
  strcpy(buf, "hello");
  strcat(buf, ", world");
  puts(buf);
  printf("%s|%s|%d\n", strstr(buf, "wor"), strchr(buf, ','), (int)strspn(buf, "leh"));
  printf("%c %d %d\n", toupper('a'), isdigit('7') != 0, isspace('x') != 0);
  printf("%ld %d %lu\n", strtol("-0x1F", NULL, 16), atoi("  123"), strtoul("777", &p, 8));
  qsort(v, 8, sizeof v[0], byValue);
  for (i = 0; i < 8; i++)
    printf("%d ", v[i]);
  printf("found %d\n", *(int *)bsearch(&key, v, 8, sizeof v[0], byValue));
  p = (char *)malloc(100);
  memset(p, 'x', 99);
  p[99] = 0;
  p = (char *)realloc(p, 200);
  printf("%d %d\n", (int)strlen(p), abs(-17));
  free(p);
  if (setjmp(back) == 0) {
    count++;
    jumpBack(3);
  }
  printf("after longjmp %d\n", count);
  printf("%.3f %.2e %g %g\n", 3.14159f, 12345.678f, 0.0001234f, 100.0f);
  printf("%.4g %.4g %.4g %.4g %.4g\n", sqrt(2.0f), sin(1.0f), exp(1.0f), log(10.0f), pow(2.0f, 10.0f));
  printf("%.4g %.4g\n", atof("2.5e3"), strtod("-0.125", NULL));
  printf("%.4f %.4f %lx %lx %lx\n", fabs(-3.25f), fmod(10.5f, 3.0f), bit23(0x12B45678UL), highHalf(0x12345678UL),
         lowHalfSet(0x12345678UL));
  return 0;
}
