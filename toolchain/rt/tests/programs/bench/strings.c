/* The string functions: copies, joins, comparisons, searches, splitting
   and block moves, and a small word count over a text. */
#include <stdio.h>
#include <string.h>

int main(void)
{
  static const char text[] = "the quick brown fox jumps over the lazy dog and the quick cat";
  char buf[120], words[80], *w;
  char block[32];
  int i, count = 0, the = 0, longest = 0;
  const char *p;

  strcpy(buf, "alpha");
  strcat(buf, "-beta");
  /* The limit counts appended characters without the terminator, so only "-gamma" is added and the
     length becomes 16. */
  strncat(buf, "-gamma-delta", 6);
  printf("%s (%d)\n", buf, (int)strlen(buf));
  printf("compare %d %d %d %d\n", strcmp("abc", "abd") < 0, strcmp("b", "a") > 0, strncmp("abcx", "abcy", 3),
         memcmp("same", "same", 4));

  /* Searching again from p + 1 steps past the match just found, or the loop would never end. */
  for (p = strstr(text, "the"); p != 0; p = strstr(p + 1, "the"))
    the++;
  printf("'the' %d times, first 'q' at %d, last 'q' at %d\n", the, (int)(strchr(text, 'q') - text),
         (int)(strrchr(text, 'q') - text));
  printf("span %d, cspan %d, pbrk %s\n", (int)strspn(text, "the "), (int)strcspn(text, "xyz"),
         strpbrk(text, "jz"));

  /* strtok writes terminators into the string it splits, so it gets a writable copy of the
     constant text. */
  strcpy(words, text);
  for (w = strtok(words, " "); w != 0; w = strtok(0, " ")) {
    count++;
    if ((int)strlen(w) > longest)
      longest = (int)strlen(w);
  }
  printf("%d words, the longest %d letters\n", count, longest);

  for (i = 0; i < 32; i++)
    block[i] = (char)('a' + i % 26);
  /* Source and destination overlap in 16 bytes, which memcpy does not allow. */
  memmove(block + 4, block, 20);
  memset(block + 24, '.', 4);
  block[31] = 0;
  printf("block %s\n", block);
  memcpy(buf, "0123456789", 11);
  /* The source is shorter than 5, so zeros fill buf[5] to buf[7] and the string ends after
     "012xy". */
  strncpy(buf + 3, "xy", 5);
  printf("strncpy pads: %s %d\n", buf, buf[6] == 0);

  /* count still holds the 13 words, so the printed total includes them. */
  for (i = 0; i < 200; i++) {
    sprintf(buf, "%d", i * 37);
    count += (int)strlen(buf);
  }
  printf("digits written %d\n", count);
  return 0;
}
