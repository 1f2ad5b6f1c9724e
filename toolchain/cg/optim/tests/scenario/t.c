/* What a new user tries first: small functions whose results main stores
   through constant pointers into RAM from FFA000h, one int (3 bytes) each. */

int sub(int a, int b) { return a - b; }

int sum(int n)
{
    int s = 0;
    int i = 1;
    while (i <= n) {
        s += i;
        i++;
    }
    return s;
}

int t(char c, int x, int y)
{
    int r = 0;
    if (c == 0)
        r += 1;
    if (x < y)
        r += 2;
    return r;
}

/* 60 bytes of locals: every slot within reach of IX. */
int f60(int k)
{
    char a[60];
    int i;
    for (i = 0; i < 60; i++)
        a[i] = i;
    return a[k] + a[59];
}

/* 200 bytes of locals: displacements beyond -128. */
int f200(int k)
{
    unsigned char b[200];
    int i;
    for (i = 0; i < 200; i++)
        b[i] = i;
    return b[k] + b[199];
}

int add3(int a, int b, int c) { return a + 2 * b + 3 * c; }

int sw(char c)
{
    switch (c) {
    case 1: return 10;
    case 2: return 20;
    case 3: return 30;
    case 7: return 70;
    case 9: return 90;
    default: return 5;
    }
}

unsigned char m6(unsigned char x) { return x * 6; }
unsigned char m5(unsigned char x) { return x * 5; }

/* A goto to the statement that follows it. */
int gonext(int x)
{
    x = x * 2;
    goto next;
next:
    return x + 1;
}

int main(void)
{
    *(int *)0xFFA000 = sub(10, 3);
    *(int *)0xFFA003 = sum(10);
    *(int *)0xFFA006 = t(0, -8000000, 8000000);
    *(int *)0xFFA009 = f60(5);
    *(int *)0xFFA00C = f200(150);
    *(int *)0xFFA00F = add3(1, 2, 3);
    *(int *)0xFFA012 = sw(7);
    *(int *)0xFFA015 = sw(4);
    *(int *)0xFFA018 = m6(7);
    *(int *)0xFFA01B = m5(7);
    *(int *)0xFFA01E = t(1, 5, -5);
    *(int *)0xFFA021 = gonext(20);
    return 0;
}
