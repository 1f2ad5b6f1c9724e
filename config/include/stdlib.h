/* stdlib.h: conversions, sorting and searching, random numbers, the
   allocator and the end of the program. */
#ifndef __STDLIB_H
#define __STDLIB_H

#ifndef __SIZE_T_DEFINED
#define __SIZE_T_DEFINED
typedef unsigned int size_t;
#endif
#ifndef __WCHAR_T_DEFINED
#define __WCHAR_T_DEFINED
typedef unsigned short wchar_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 32767
#define MB_CUR_MAX 1

typedef struct {
  int quot;
  int rem;
} div_t;
typedef struct {
  long quot;
  long rem;
} ldiv_t;

__stackargs int atoi(const char *s);
__stackargs long atol(const char *s);
__stackargs double atof(const char *s);
__stackargs long strtol(const char *s, char **end, int base);
__stackargs unsigned long strtoul(const char *s, char **end, int base);
__stackargs double strtod(const char *s, char **end);
__stackargs int abs(int n);
__stackargs long labs(long n);
__stackargs div_t div(int num, int den);
__stackargs ldiv_t ldiv(long num, long den);
__stackargs void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));
__stackargs void *bsearch(const void *key, const void *base, size_t count, size_t size,
                          int (*compare)(const void *, const void *));
__stackargs int rand(void);
__stackargs void srand(unsigned int seed);
__stackargs void *malloc(size_t size);
__stackargs void *calloc(size_t count, size_t size);
__stackargs void *realloc(void *p, size_t size);
__stackargs void free(void *p);
__stackargs void abort(void);
__stackargs int atexit(void (*f)(void));
__stackargs void exit(int status);

#endif
