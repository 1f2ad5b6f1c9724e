/* putchar, puts and getchar on the console (UART0, through putch and
   getch). puts ends the line with "\n". */
#include <stdio.h>

int putchar(int c)
{
  putch(c);
  return (unsigned char)c;
}

int puts(const char *s)
{
  while (*s)
    putch(*s++);
  putch('\n');
  return 0;
}

int getchar(void)
{
  return getch();
}
