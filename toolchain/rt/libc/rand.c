/* rand and srand: a linear congruential generator of 32 bits whose upper
   15 bits are the result; srand(1) restarts the sequence of a program
   that never called srand. */
#include <stdlib.h>

static unsigned long state = 1;

__stackargs int rand(void)
{
  state = state * 1103515245UL + 12345UL;
  return (int)((state >> 16) & RAND_MAX);
}

__stackargs void srand(unsigned int seed)
{
  state = seed;
}
