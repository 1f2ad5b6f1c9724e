/* putchar, puts and getchar on the console (UART0, through putch and
   getch). puts ends the line with "\n". */
#include <stdio.h>

__stackargs int putchar(int c)
{
  putch(c);
  return (unsigned char)c;
}

__stackargs int puts(const char *s)
{
  while (*s)
    putch(*s++);
  putch('\n');
  return 0;
}

__stackargs int getchar(void)
{
  return getch();
}
