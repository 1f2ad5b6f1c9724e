/* ctype.h: character classes of the "C" locale (7-bit ASCII; every other
   value of an unsigned char is in no class). */
#ifndef __CTYPE_H
#define __CTYPE_H

__stackargs int isalnum(int c);
__stackargs int isalpha(int c);
__stackargs int iscntrl(int c);
__stackargs int isdigit(int c);
__stackargs int isgraph(int c);
__stackargs int islower(int c);
__stackargs int isprint(int c);
__stackargs int ispunct(int c);
__stackargs int isspace(int c);
__stackargs int isupper(int c);
__stackargs int isxdigit(int c);
__stackargs int tolower(int c);
__stackargs int toupper(int c);

#endif
