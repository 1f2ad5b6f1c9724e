/* Calls and stores that main repeats, line after line, outside its loops;
   a loop that repeats them too; a recursive function that repeats its own;
   long shifts and products repeated with values kept in the frame. */
#include <stdint.h>

volatile uint32_t out[16];

static uint16_t calls;

static uint16_t mix(uint16_t h, uint16_t v)
{
    calls++;
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint32_t scramble(uint32_t x, uint16_t k)
{
    return (x * 2654435761UL) ^ ((uint32_t)k << 7) ^ (x >> 13);
}

static uint16_t walk(uint8_t depth, uint16_t h)
{
    if (depth == 0)
        return h;
    h = mix(h, depth);
    h = walk((uint8_t)(depth - 1), h);
    h = mix(h, calls);
    return h;
}

int main(void)
{
    uint16_t h = 1, i;
    uint32_t c, d;

    calls = 0;
    c = scramble(12345UL, 7);
    h = mix(h, (uint16_t)c);
    h = mix(h, (uint16_t)(c >> 16));
    out[0] = c;
    d = scramble(c, h);
    h = mix(h, (uint16_t)d);
    h = mix(h, (uint16_t)(d >> 16));
    out[1] = d;
    c = scramble(d ^ 0x5A5AUL, 9);
    h = mix(h, (uint16_t)c);
    h = mix(h, (uint16_t)(c >> 16));
    out[2] = c;
    out[3] = h;
    out[4] = calls;
    for (i = 0; i < 10; i++) {
        h = mix(h, i);
        h = mix(h, calls);
        h = mix(h, i);
        h = mix(h, calls);
    }
    out[5] = h;
    h = walk(6, h);
    out[6] = h;
    out[7] = calls;
    c = (c >> 8) ^ (d << 8);
    d = (d >> 8) ^ (c << 8);
    out[8] = c;
    out[9] = d;
    c = (c >> 8) ^ (d << 8);
    d = (d >> 8) ^ (c << 8);
    out[10] = c ^ d;
    h = mix(h, (uint16_t)c);
    h = mix(h, (uint16_t)(c >> 16));
    out[11] = h;
    h = mix(h, (uint16_t)d);
    h = mix(h, (uint16_t)(d >> 16));
    out[12] = h;
    out[13] = calls;
    return 0;
}
