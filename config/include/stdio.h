/* stdio.h: the console (UART0) and formatting into strings.

   printf is built from one routine per conversion, which the optimiser
   may also call directly: __pf_<letter>(o, flags, width, precision, value)
   writes one converted value to the output o (width and precision -1 when
   not given). The float conversions come from the floating-point library;
   without it they write "?". */
#ifndef __STDIO_H
#define __STDIO_H

#include <stdarg.h>

#ifndef __SIZE_T_DEFINED
#define __SIZE_T_DEFINED
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

#define EOF (-1)

/* Where formatted output goes: put(o, c) takes one character. */
typedef struct __pf_out {
  void (*put)(struct __pf_out *o, int c);
  char *buf;   /* the next character's place, for strings */
  size_t left; /* characters the string still takes */
  int count;   /* characters produced so far */
} __pf_out;

/* The console as an output: printf("x=%d\n", v) may become
   __pf_s(&__pf_console, 0, -1, -1, "x="); __pf_d(&__pf_console, 0, -1, -1, v);
   __pf_c(&__pf_console, 0, -1, -1, '\n'). */
extern __pf_out __pf_console;

/* flags of the conversions */
#define __PF_LEFT 1   /* '-' */
#define __PF_PLUS 2   /* '+' */
#define __PF_SPACE 4  /* ' ' */
#define __PF_ALT 8    /* '#' */
#define __PF_ZERO 16  /* '0' */
#define __PF_UPPER 32 /* X, E, G */

__stackargs void __pf_d(__pf_out *o, int flags, int width, int precision, long value);
__stackargs void __pf_u(__pf_out *o, int flags, int width, int precision, unsigned long value);
__stackargs void __pf_o(__pf_out *o, int flags, int width, int precision, unsigned long value);
__stackargs void __pf_x(__pf_out *o, int flags, int width, int precision, unsigned long value);
__stackargs void __pf_c(__pf_out *o, int flags, int width, int precision, int value);
__stackargs void __pf_s(__pf_out *o, int flags, int width, int precision, const char *value);
__stackargs void __pf_p(__pf_out *o, int flags, int width, int precision, const void *value);
__stackargs void __pf_e(__pf_out *o, int flags, int width, int precision, double value);
__stackargs void __pf_f(__pf_out *o, int flags, int width, int precision, double value);
__stackargs void __pf_g(__pf_out *o, int flags, int width, int precision, double value);
/* One field: prefix, zeros, body, padded to width by the flags. */
__stackargs void __pf_field(__pf_out *o, int flags, int width, const char *prefix, int zeros, const char *body,
                            int len);
__stackargs int __pf_format(__pf_out *o, const char *format, va_list args);

__stackargs int putch(int c);
__stackargs int getch(void);
__stackargs int putchar(int c);
__stackargs int puts(const char *s);
__stackargs int getchar(void);
__stackargs int printf(const char *format, ...);
__stackargs int sprintf(char *s, const char *format, ...);
__stackargs int snprintf(char *s, size_t n, const char *format, ...);
__stackargs int vprintf(const char *format, va_list args);
__stackargs int vsprintf(char *s, const char *format, va_list args);
__stackargs int vsnprintf(char *s, size_t n, const char *format, va_list args);

#endif
