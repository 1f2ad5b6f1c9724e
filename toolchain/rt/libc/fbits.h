/* The bit pattern of a float (IEEE single) and back, for the modules of
   the float library. */
#ifndef FBITS_H
#define FBITS_H

__stackargs unsigned long __fbits(double x);
__stackargs double __fofbits(unsigned long bits);
/* a * b = the rounded product + *lo, exactly (both floats). */
__stackargs double __fmul2(double a, double b, float *lo);

#define FSIGN 0x80000000UL
#define FEXP 0x7F800000UL
#define FMANT 0x007FFFFFUL
#define FINF 0x7F800000UL
#define FNAN 0x7FC00000UL

#endif
