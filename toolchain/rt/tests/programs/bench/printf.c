/* printf and snprintf over a table of formats: each line is the format,
   then what the C library makes of it. The host's C library must print
   the same. */
#include <stdio.h>

/* The value's type has to agree with the conversion, because a variadic call passes it unconverted
   and printf reads as many bytes as the format tells it to. That is why int and long rows have
   separate tables. */
struct int_case {
  const char *format;
  int value;
};

struct long_case {
  const char *format;
  long value;
};

struct str_case {
  const char *format;
  const char *value;
};

/* The value is promoted to double in the variadic call, as %f, %e and %g expect. */
struct float_case {
  const char *format;
  float value;
};

/* A precision overrides the 0 flag, so %08.3d pads 005 with spaces, and %.0d of zero prints no
   digits at all. */
static const struct int_case ints[] = {
    {"%d", 0},        {"%d", -8388608}, {"%d", 8388607},  {"%5d", 42},    {"%-5d|", 42},  {"%05d", -42},
    {"%+d", 7},       {"% d", 7},       {"%.4d", 12},     {"%8.4d", -12}, {"%.0d", 0},    {"%x", 48879},
    {"%#x", 255},     {"%X", 43981},    {"%#o", 8},       {"%o", 0},      {"%u", 65535},  {"%c", 'A'},
    {"%3c|", 'z'},    {"%-3c|", 'z'},   {"%i", -99},      {"%#.3o", 1},   {"%08.3d", 5},  {"%+.2d", -3},
};

static const struct long_case longs[] = {
    {"%ld", 2147483647L}, {"%ld", -2147483647L}, {"%lu", 4000000000UL}, {"%lx", 0xdeadbeefUL},
    {"%#lX", 0x1fUL},     {"%12ld", -123456789L}, {"%-12ld|", 5L},      {"%+ld", 0L},
};

static const struct str_case strs[] = {
    {"[%s]", "text"}, {"[%8s]", "right"}, {"[%-8s]", "left"}, {"[%.2s]", "cut"}, {"[%5.1s]", "xyz"}, {"[%s]", ""},
};

/* 2.5 and 3.5 are exact ties, which rounding half to even turns into 2 and 4. %g changes to an
   exponent at 1000000, where the exponent reaches the default precision of 6. */
static const struct float_case floats[] = {
    {"%f", 1.5f},       {"%.2f", 3.14159f},  {"%8.3f", -2.5f},  {"%-8.1f|", 0.25f}, {"%+.1f", 2.0f},
    {"%.0f", 2.5f},     {"%.0f", 3.5f},      {"%e", 12345.678f}, {"%.2E", 0.00031f}, {"%g", 100000.0f},
    {"%g", 1000000.0f}, {"%g", 0.0001234f},  {"%.3g", 2.71828f}, {"%#.3g", 1.0f},    {"%010.3f", -1.25f},
};

int main(void)
{
  char buf[64];
  int i, n;

  for (i = 0; i < (int)(sizeof ints / sizeof ints[0]); i++) {
    printf("%s: ", ints[i].format);
    printf(ints[i].format, ints[i].value);
    printf("\n");
  }
  for (i = 0; i < (int)(sizeof longs / sizeof longs[0]); i++) {
    n = snprintf(buf, sizeof buf, longs[i].format, longs[i].value);
    printf("%s: %s (%d)\n", longs[i].format, buf, n);
  }
  for (i = 0; i < (int)(sizeof strs / sizeof strs[0]); i++) {
    /* sprintf has no bound, so each row must fit buf; the widest here makes 10 characters. */
    n = sprintf(buf, strs[i].format, strs[i].value);
    printf("%s: %s (%d)\n", strs[i].format, buf, n);
  }
  for (i = 0; i < (int)(sizeof floats / sizeof floats[0]); i++) {
    printf("%s: ", floats[i].format);
    printf(floats[i].format, floats[i].value);
    printf("\n");
  }
  /* Five characters and the terminator fit, giving "trunc", while the result is the untruncated
     length, 9. */
  n = snprintf(buf, 6, "%s", "truncated");
  printf("snprintf into 6: %s (%d)\n", buf, n);
  printf("%%, %d%%, %s and %c in one: %5.2f\n", 100, "all", '!', 9.875f);
  return 0;
}
