/* Switch statements: a dense table, sparse values, a character class
   switch with fall-through, and a small state machine. */
#include <stdio.h>

static int dense(int v)
{
  switch (v) {
  case 0: return 11;
  case 1: return 22;
  case 2: return 33;
  case 3: return 44;
  case 4: return 55;
  case 5: return 66;
  case 6: return 77;
  case 7: return 88;
  default: return -1;
  }
}

/* The parameter is long because some labels lie outside a 24-bit int. */
static int sparse(long v)
{
  switch (v) {
  case -100000L: return 1;
  case 7: return 2;
  case 1000: return 3;
  case 65536L: return 4;
  case 2000000000L: return 5;
  default: return 0;
  }
}

static int classify(char c)
{
  int score = 0;
  switch (c) {
  case 'a': case 'e': case 'i': case 'o': case 'u':
    /* Falling through gives a vowel 10 + 1 = 11, against 1 for 'y', 0 for a space and 100 for
       anything else. */
    score += 10;
    /* fall through */
  case 'y':
    score += 1;
    break;
  case ' ':
    break;
  default:
    score += 100;
  }
  return score;
}

int main(void)
{
  static const long probes[] = {-100000L, 7, 8, 1000, 65536L, 65535L, 2000000000L, 0};
  const char *text = "you are in a maze of twisty little passages";
  const char *p;
  int i, d = 0, s = 0, c = 0, state = 0, words = 0;

  /* The remainder keeps the sign of i, so -2 and -1 reach the default case, as do 8 and 9. */
  for (i = -2; i < 2000; i++)
    d += dense(i % 10);
  /* Results run from 0 to 5, so each probe fills its own base-6 digit and a wrong answer cannot
     cancel another. */
  for (i = 0; i < 8; i++)
    s = s * 6 + sparse(probes[i]);
  for (p = text; *p; p++)
    c += classify(*p);
  printf("dense %d, sparse %d, letters %d\n", d, s, c);

  /* State 1 means inside a word. Counting only on the way in from state 0 gives one per word, 9
     here, however many spaces separate them. */
  for (p = text; *p; p++) {
    switch (state) {
    case 0:
      if (*p != ' ') {
        state = 1;
        words++;
      }
      break;
    case 1:
      if (*p == ' ')
        state = 0;
      break;
    }
  }
  printf("%d words\n", words);
  return 0;
}
