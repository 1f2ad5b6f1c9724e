/*
 * Mixes several definition forms with a commented-out function and a quoted, unmatched
 * parenthesis.
 */
#include <x.h>
#define LIMIT 10
static int count = 0;
/* int fake(void) { } */
int add(int a, int b)
{
    int local = a;
    return local + b;
}
char table[4];
int a; int f(int x); int g(void) { return 0; } int h(char c)
char* s = "(";
