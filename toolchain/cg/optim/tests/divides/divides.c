/* Quotients and remainders by constants: of 16-bit values and bytes by
   divisors that have a 16-bit reciprocal (3, 6, 10, 26, 254, 255) and by
   ones that have none (7, 100, 1000), of a 16-bit value widened to int and
   to a long, and of values that are not zero extensions (a negated byte),
   over a walk of 16-bit values and the edges. main leaves the sums in
   `out`; the host computes them from this same file. */
#include <stdint.h>

volatile uint32_t out[16];
static uint32_t sum[16];

static void take(uint16_t x, uint8_t b)
{
    int v = x;
    int n = -(int)b;
    sum[0] += x / 10;
    sum[1] += x % 10;
    sum[2] += (uint16_t)(x / 26u) + (uint16_t)(x % 26u);
    sum[3] += x / 3 + x % 3;
    sum[4] += x / 7 + x % 7;
    sum[5] += x / 255 + x % 254;
    sum[6] += x % 100 + x / 1000;
    sum[7] += (uint8_t)(b / 6) + (uint8_t)(b % 6);
    sum[8] += (uint8_t)(b / 10) + (uint8_t)(b % 7);
    sum[9] += (uint8_t)('a' + (uint8_t)(x % 26u));
    sum[10] += (uint32_t)(v % 1000) + (uint32_t)(v / 6);
    sum[11] += (uint32_t)x / 26u + (uint32_t)x % 10u;
    sum[12] += (uint32_t)(n % 6 + 6) + (uint32_t)(n / 10 + 30);
    sum[13] += (uint8_t)(2 + (b % 6u));
}

int main(void)
{
    static const uint16_t edges[] = {0, 1, 2, 3, 9, 10, 25, 26, 27, 254, 255, 256, 999, 1000,
                                     32767, 32768, 65279, 65280, 65533, 65534, 65535};
    uint16_t i, x = 11;
    for (i = 0; i < 16; i++)
        sum[i] = 0;
    for (i = 0; i < sizeof edges / sizeof edges[0]; i++)
        take(edges[i], (uint8_t)edges[i]);
    for (i = 0; i < 300; i++) {
        take(x, (uint8_t)(x >> 3));
        x = (uint16_t)(x + 40503u);
    }
    sum[15] = 1;
    for (i = 0; i < 16; i++)
        out[i] = sum[i];
    return 0;
}
