/* math.h: the functions of single precision (double is single precision
   on the Vexa C compiler). Results lie within 2 units in the last place;
   arguments outside a function's domain give NaN and set errno to EDOM,
   results too large for a float give HUGE_VAL and set errno to ERANGE. */
#ifndef __MATH_H
#define __MATH_H

extern const double __huge_val;
#define HUGE_VAL __huge_val

__stackargs double fabs(double x);
__stackargs double ceil(double x);
__stackargs double floor(double x);
__stackargs double fmod(double x, double y);
__stackargs double frexp(double x, int *exp);
__stackargs double ldexp(double x, int exp);
__stackargs double modf(double x, double *whole);
__stackargs double sqrt(double x);
__stackargs double exp(double x);
__stackargs double log(double x);
__stackargs double log10(double x);
__stackargs double pow(double x, double y);
__stackargs double sin(double x);
__stackargs double cos(double x);
__stackargs double tan(double x);
__stackargs double asin(double x);
__stackargs double acos(double x);
__stackargs double atan(double x);
__stackargs double atan2(double y, double x);
__stackargs double sinh(double x);
__stackargs double cosh(double x);
__stackargs double tanh(double x);

#endif
