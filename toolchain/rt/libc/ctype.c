/* The character classes of the "C" locale. */
#include <ctype.h>

/* Classifies and converts characters by comparing the int value, without a table, so negative
   values such as EOF and those above 127 belong to no class and pass through the conversions
   unchanged. The predicates yield exactly 0 or 1. */
__stackargs int isdigit(int c) { return c >= '0' && c <= '9'; }
__stackargs int isupper(int c) { return c >= 'A' && c <= 'Z'; }
__stackargs int islower(int c) { return c >= 'a' && c <= 'z'; }
__stackargs int isalpha(int c) { return isupper(c) || islower(c); }
__stackargs int isalnum(int c) { return isalpha(c) || isdigit(c); }
__stackargs int iscntrl(int c) { return (c >= 0 && c < 32) || c == 127; }
__stackargs int isgraph(int c) { return c > 32 && c < 127; }
__stackargs int isprint(int c) { return c >= 32 && c < 127; }
__stackargs int ispunct(int c) { return isgraph(c) && !isalnum(c); }
/* The range also takes in \n, \v and \f. */
__stackargs int isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
__stackargs int isxdigit(int c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
__stackargs int tolower(int c) { return isupper(c) ? c + ('a' - 'A') : c; }
__stackargs int toupper(int c) { return islower(c) ? c - ('a' - 'A') : c; }
