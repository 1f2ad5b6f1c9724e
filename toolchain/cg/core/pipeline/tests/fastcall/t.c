/* Calls whose arguments travel in registers with -fastcall, beside pushed
   ones, nested calls and a record result: each result goes through a
   constant pointer into RAM from FFA000h, one int each. */
struct point { int x, y; };

struct point make(int x, int y)
{
    struct point p;
    p.x = x;
    p.y = y;
    return p;
}

long lsub(long a, long b) { return a - b; }
int g2(int a, int b) { return a * 10 + b; }
int f3(int a, int b, int c) { return a * 100 + b * 10 + c; }
int first(const char *s, long v) { return s[0] + (int)v; }
int bytes(char a, char b, int c) { return a * 100 + b * 10 + c; }
/* n-- of a parameter that arrives in a register. */
int down(int n)
{
    int s = 0;
    while (n > 1)
        s += n--;
    return s;
}

int main(void)
{
    long t = 5;
    char s[2];
    s[0] = 'A';
    *(int *)0xFFA000 = (int)lsub(10L, 3L);
    *(int *)0xFFA003 = g2(g2(1, 2), 3);
    *(int *)0xFFA006 = f3(1, g2(2, 3), 4);
    *(int *)0xFFA009 = first(s, t);
    *(int *)0xFFA00C = make(3, 4).y;
    *(int *)0xFFA00F = bytes(1, 2, g2(0, 3));
    *(int *)0xFFA012 = down(10);
    return 0;
}
