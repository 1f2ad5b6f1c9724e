/* stdarg.h: variable arguments. Every argument takes whole 3-byte stack
   slots: one for up to 24 bits, two (6 bytes) for long and float; the first
   argument is the lowest. Functions with variable arguments always take
   their arguments on the stack, also under -fastcall. */
#ifndef __STDARG_H
#define __STDARG_H

typedef char *va_list;

#define __va_slot(t) ((sizeof(t) + 2) / 3 * 3)
#define va_start(ap, last) ((void)((ap) = (char *)&(last) + __va_slot(last)))
#define va_arg(ap, t) (*(t *)(((ap) += __va_slot(t)) - __va_slot(t)))
#define va_end(ap) ((void)0)
#define va_copy(dest, src) ((void)((dest) = (src)))

#endif
