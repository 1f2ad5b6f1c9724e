/* The first program of a new user: main returns fib(20), 6765 (1A6Dh). */
int fib(int n)
{
  return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

int main(void)
{
  return fib(20);
}
