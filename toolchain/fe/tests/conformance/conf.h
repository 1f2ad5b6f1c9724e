/* conf.h: output of the conformance programs. On the Vexa target the text
   goes to UART0 (polling its transmitter), so no C library is needed; on
   the host (to make the expected output) to standard output, with long as
   32 bits, as on the target. The programs print only results that do not
   depend on int's width (24 bits on the target), checking such results
   against limits.h instead, and compute in float, which is IEEE single on
   both (double is single precision only on the target). */
#ifndef CONF_H
#define CONF_H

#ifdef __VEXA__
#include <vexa.h>
static void conf_putc(char c)
{
  static int ready;
  if (!ready) {
    UART0_LCTL = 0x03;
    ready = 1;
  }
  while (!(UART0_LSR & 0x20))
    ;
  UART0_RBR = c;
}
#else
#include <stdio.h>
static void conf_putc(char c) { putchar(c); }
#define long int
#endif

static void conf_puts(const char *s)
{
  while (*s)
    conf_putc(*s++);
}

static void conf_putu(unsigned long v)
{
  char buf[12];
  int i = 0;
  do {
    buf[i++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (i)
    conf_putc(buf[--i]);
}

static void conf_putl(long v)
{
  if (v < 0) {
    conf_putc('-');
    conf_putu(0 - (unsigned long)v);
  } else {
    conf_putu((unsigned long)v);
  }
}

static void conf_putx(unsigned long v)
{
  int shift;
  for (shift = 28; shift >= 0; shift -= 4)
    conf_putc("0123456789abcdef"[(v >> shift) & 15]);
}

/* "name = value" lines. */
static void show(const char *name, long v)
{
  conf_puts(name);
  conf_puts(" = ");
  conf_putl(v);
  conf_putc('\n');
}

static void showx(const char *name, unsigned long v)
{
  conf_puts(name);
  conf_puts(" = 0x");
  conf_putx(v);
  conf_putc('\n');
}

/* A float with six decimals, rounded, through integer arithmetic only. */
static void showf(const char *name, float f)
{
  unsigned long whole, frac;
  conf_puts(name);
  conf_puts(" = ");
  if (f < 0) {
    conf_putc('-');
    f = -f;
  }
  whole = (unsigned long)f;
  frac = (unsigned long)((f - (float)whole) * 1000000.0f + 0.5f);
  if (frac >= 1000000) {
    whole++;
    frac -= 1000000;
  }
  conf_putu(whole);
  conf_putc('.');
  conf_putc((char)('0' + frac / 100000 % 10));
  conf_putc((char)('0' + frac / 10000 % 10));
  conf_putc((char)('0' + frac / 1000 % 10));
  conf_putc((char)('0' + frac / 100 % 10));
  conf_putc((char)('0' + frac / 10 % 10));
  conf_putc((char)('0' + frac % 10));
  conf_putc('\n');
}

#endif
