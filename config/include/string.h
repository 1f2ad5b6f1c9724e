/* string.h: strings and blocks of memory. */
#ifndef __STRING_H
#define __STRING_H

#ifndef __SIZE_T_DEFINED
#define __SIZE_T_DEFINED
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL ((void *)0)
#endif

__stackargs void *memcpy(void *dest, const void *src, size_t n);
__stackargs void *memmove(void *dest, const void *src, size_t n);
__stackargs void *memset(void *s, int c, size_t n);
__stackargs int memcmp(const void *a, const void *b, size_t n);
__stackargs void *memchr(const void *s, int c, size_t n);
__stackargs size_t strlen(const char *s);
__stackargs char *strcpy(char *dest, const char *src);
__stackargs char *strncpy(char *dest, const char *src, size_t n);
__stackargs char *strcat(char *dest, const char *src);
__stackargs char *strncat(char *dest, const char *src, size_t n);
__stackargs int strcmp(const char *a, const char *b);
__stackargs int strncmp(const char *a, const char *b, size_t n);
__stackargs int strcoll(const char *a, const char *b);
__stackargs size_t strxfrm(char *dest, const char *src, size_t n);
__stackargs char *strchr(const char *s, int c);
__stackargs char *strrchr(const char *s, int c);
__stackargs size_t strspn(const char *s, const char *accept);
__stackargs size_t strcspn(const char *s, const char *reject);
__stackargs char *strpbrk(const char *s, const char *accept);
__stackargs char *strstr(const char *haystack, const char *needle);
__stackargs char *strtok(char *s, const char *delim);
__stackargs char *strerror(int errnum);

#endif
