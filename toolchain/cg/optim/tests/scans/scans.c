/* Loops that walk bytes up to a zero and keep nothing else in A: the
   length of a string, its end, a count of the bytes before the zero, and
   one that goes on from where the last ended. The text is made at run
   time and cut short at other places each time round. */
#include <stdint.h>

volatile uint32_t out[16];

static char text[48];

static uint16_t length(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return (uint16_t)(p - s);
}

static const char *end_of(const char *p)
{
    while (*p)
        p++;
    return p;
}

static uint8_t count(const uint8_t *p)
{
    uint8_t n = 0;
    while (*p) {
        p++;
        n++;
    }
    return n;
}

int main(void)
{
    uint8_t i, k;
    const char *e;
    for (i = 0; i < 16; i++) {
        for (k = 0; k < 47; k++)
            text[k] = (char)(k % 9 == (i & 7) ? 0 : 'a' + (k * 7 + i) % 26);
        text[47] = 0;
        e = end_of(text + i);
        out[i] = (uint32_t)length(text + i) << 24 | (uint32_t)(uint16_t)(e - text) << 8 |
                 count((const uint8_t *)e + 1);
    }
    return 0;
}
