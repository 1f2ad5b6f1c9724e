/* setjmp.h: non-local jumps. A jmp_buf keeps the stack pointer, the frame
   pointer and the return address of setjmp's call. */
#ifndef __SETJMP_H
#define __SETJMP_H

typedef unsigned char jmp_buf[9];

__stackargs int setjmp(jmp_buf env);
__stackargs void longjmp(jmp_buf env, int value);

#endif
