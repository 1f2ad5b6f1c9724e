/* Recursion: deep, mutual, with many locals and arguments. */
#include "conf.h"

/* Puts call frames under load with branching, mutual, nested-argument and linear recursion, each
   ending at a small base case. */
int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

int is_even(unsigned n);
int is_odd(unsigned n) { return n == 0 ? 0 : is_even(n - 1); }
int is_even(unsigned n) { return n == 0 ? 1 : is_odd(n - 1); }

long ackermann(long m, long n)
{
  if (m == 0)
    return n + 1;
  if (n == 0)
    return ackermann(m - 1, 1);
  return ackermann(m - 1, ackermann(m, n - 1));
}

/* From depth(50, 'A', 7, 0), c gathers 65 to 114, which is 4475, and b reaches 1282; the base
   returns 282 + 4475, and fifty returns add 1 each: 4807. */
int depth(int n, char a, long b, int c)
{
  char local[8];
  local[n & 7] = a;
  if (n == 0)
    return (int)(b % 1000) + c;
  return depth(n - 1, (char)(a + 1), b + n, c + local[n & 7]) + 1;
}

long power(long base, int exp)
{
  long half;
  if (exp == 0)
    return 1;
  /* Exponent 19 goes through 9, 4, 2, 1 and 0. */
  half = power(base, exp / 2);
  return exp % 2 ? half * half * base : half * half;
}

int main(void)
{
  show("fib(20)", fib(20));
  show("is_even(100)", is_even(100));
  show("is_odd(77)", is_odd(77));
  show("ackermann(2, 3)", ackermann(2, 3));
  show("depth(50)", depth(50, 'A', 7, 0));
  show("power(3, 19)", power(3, 19));
  return 0;
}
