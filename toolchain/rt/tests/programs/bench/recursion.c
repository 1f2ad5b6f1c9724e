/* Recursion: Fibonacci, Ackermann, the towers of Hanoi and a recursive
   descent over an expression string. */
#include <stdio.h>

static int fib(int n)
{
  return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

static int ack(int m, int n)
{
  if (m == 0)
    return n + 1;
  if (n == 0)
    return ack(m - 1, 1);
  /* The inner call's result becomes the outer call's n, so depth grows quickly with m; ack(2, 3)
     is 9 and ack(3, 3) is 61. */
  return ack(m - 1, ack(m, n - 1));
}

static int moves;

static void hanoi(int n, int from, int to, int via)
{
  if (n == 0)
    return;
  /* Two calls around one move make 2^n - 1 moves, 4095 for n = 12. */
  hanoi(n - 1, from, via, to);
  moves++;
  hanoi(n - 1, via, to, from);
}

/* The cursor shared by the parsing functions. Each leaves it on the first character it did not
   consume, which its caller then examines. */
static const char *at;

static int expr(void);

static int factor(void)
{
  int v = 0;
  if (*at == '(') {
    at++;
    v = expr();
    at++;
    return v;
  }
  if (*at == '-') {
    at++;
    return -factor();
  }
  while (*at >= '0' && *at <= '9')
    v = v * 10 + (*at++ - '0');
  return v;
}

static int term(void)
{
  int v = factor();
  /* Looping instead of recursing groups equal operators from the left. */
  while (*at == '*' || *at == '/') {
    char op = *at++;
    int r = factor();
    v = op == '*' ? v * r : v / r;
  }
  return v;
}

static int expr(void)
{
  int v = term();
  while (*at == '+' || *at == '-') {
    char op = *at++;
    int r = term();
    v = op == '+' ? v + r : v - r;
  }
  return v;
}

int main(void)
{
  printf("fib(20) = %d\n", fib(20));
  printf("ack(2, 3) = %d, ack(3, 3) = %d\n", ack(2, 3), ack(3, 3));
  hanoi(12, 1, 3, 2);
  printf("hanoi(12) takes %d moves\n", moves);
  /* This works out as 38 - 6 + -7 = 25; factor takes the minus after the plus. */
  at = "2*(3+4*(5-1))-18/(2+1)+-(7)";
  printf("expression = %d\n", expr());
  return 0;
}
