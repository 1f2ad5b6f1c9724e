/* hello: the bundled C example. main adds up scale(i) for i = 1..10,
   where scale, in the assembly module scale.asm, gives 3i + 1, and prints
   the sum on the console (UART0). */
#include <stdio.h>

extern int scale(int x);

int main(void)
{
  int i;
  long sum = 0;
  for (i = 1; i <= 10; i++)
    sum += scale(i);
  printf("Hello from the Vexa\n");
  printf("sum of 3i+1 for i = 1..10: %ld\n", sum);
  return 0;
}
