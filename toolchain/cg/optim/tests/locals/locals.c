/* Static functions that only this file calls: leaves called by name take
   their arguments in registers; one whose address is taken, one that calls
   another, one that divides and one declared to take them on the stack
   keep them there, as do the calls through a pointer. */
#include <stdint.h>

#ifndef __VEXA__
#define __stackargs
#endif

volatile uint32_t out[16];

static uint16_t twist(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 3) | (uint16_t)(h >> 13)) ^ v);
}

/* Its second argument waits on the stack while the first is shifted. */
static uint16_t spin(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

/* A leaf with a loop keeps its argument for the end, on the stack. */
static uint16_t length(const uint8_t *s)
{
    const uint8_t *p = s;
    while (*p != 9)
        p++;
    return (uint16_t)(p - s);
}

static uint8_t pick(const uint8_t *p, uint8_t k, uint16_t bias)
{
    return (uint8_t)(p[k & 7] + (uint8_t)bias);
}

static uint16_t through(uint16_t a, uint16_t b)
{
    return (uint16_t)(a * 3u + b);
}

static uint16_t outer(uint16_t a, uint16_t b)
{
    return twist(twist(a, b), (uint16_t)(a + 1u));
}

/* Declared to take its arguments on the stack, whatever the calls. */
static __stackargs uint16_t stacked(uint16_t a, uint16_t b)
{
    return (uint16_t)(a + b + 3u);
}

static uint16_t divides(uint16_t a, uint16_t b)
{
    return (uint16_t)(a / (uint16_t)(b | 1u));
}

static uint16_t (*const table[2])(uint16_t, uint16_t) = {through, divides};

int main(void)
{
    static const uint8_t bytes[8] = {3, 1, 4, 1, 5, 9, 2, 6};
    uint16_t h = 7, i;
    for (i = 0; i < 12; i++) {
        h = twist(h, i);
        h = (uint16_t)(h + pick(bytes, (uint8_t)i, h));
        h = table[i & 1](h, i);
        h = outer(h, through(i, h));
        h = spin(h, i);
    }
    out[0] = h;
    out[1] = twist(0x1234, 0x5678);
    out[2] = pick(bytes, 13, 0x1FF);
    out[3] = through(100, 7);
    out[4] = divides(1000, 6);
    out[5] = outer(5, 9);
    out[6] = spin(0x8421, 0x1111);
    out[7] = spin(h, 0xFFFF);
    out[8] = length(bytes);
    out[9] = length(bytes + 2) + length(bytes + 5);
    out[10] = stacked(10, 20);
    out[11] = stacked((uint16_t)out[10], 1);
    {
        /* Steps of a CRC and of a shift register: the bit tested is the
           one the shift drops. */
        uint32_t c = 0x12345678UL;
        uint16_t r = 0xACE1u;
        uint8_t k;
        for (k = 0; k < 20; k++) {
            if (c & 1UL)
                c = 0xEDB88320UL ^ (c >> 1);
            else
                c = c >> 1;
        }
        for (k = 0; k < 30; k++) {
            if (r & 1u)
                r = (uint16_t)((uint16_t)(r >> 1) ^ 0xB400u);
            else
                r = (uint16_t)(r >> 1);
        }
        out[12] = c;
        out[13] = r;
    }
    {
        /* Doublings of a byte in GF(2^8), and a byte rotated: the bit
           tested is the one the doubling drops. */
        uint8_t g = 0x5A, s = 0, t = 0x96;
        uint8_t k;
        for (k = 0; k < 40; k++) {
            g = (uint8_t)((uint8_t)(g << 1) ^ ((g & 0x80) ? 0x1B : 0));
            s = (uint8_t)(s + g);
            t = (uint8_t)((uint8_t)(t << 1) | ((t & 0x80) ? 1 : 0));
        }
        out[14] = (uint32_t)g << 8 | s;
        out[15] = t;
    }
    return 0;
}
