/* 32-bit sums, with carries across every byte, 24-bit values widened with
   their sign, and 16-bit arguments made of a byte: the defaults add and
   widen in place where A (HL) is free after, store a sum's high byte
   from A without copying it back, and load an argument's bytes into the
   pair the call takes it in. */
#include <stdint.h>

volatile uint32_t out[16];
volatile uint32_t edges[4] = {0x00FFFFFFu, 0xFFFFFFFFu, 0x0000FFFFu, 0x7FFFFFFFu};
/* int is 24 bits on the target: each of these fits it. */
volatile int32_t signs[4] = {-5, 0x7FFFFF, -0x800000, 12345};

static uint8_t bytes[24];
static uint32_t seed;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)(h << 3) ^ (uint16_t)(h >> 13) ^ v);
}

static uint32_t next(uint32_t s)
{
    return s * 1103515245u + 12345u;
}

int main(void)
{
    uint8_t i;
    uint16_t h = 1;
    uint32_t s = 7, t = 0;
    /* The host runs main once for each build: the sum starts again. */
    seed = 99;
    for (i = 0; i < 24; i++)
        bytes[i] = (uint8_t)(i * 37u + 11u);
    for (i = 0; i < 24; i++)
        h = mix(h, bytes[i]);
    out[0] = h;
    for (i = 0; i < 8; i++) {
        s = next(s);
        out[1 + i] = s;
        t += s >> 3;
        seed = seed * 69069u + s;
    }
    out[9] = t ^ seed;
    out[10] = s + h + 0x89ABCDEFu;
    for (i = 0; i < 4; i++)
        out[11 + i] = edges[i] + edges[(i + 1) & 3] + 1u + (uint32_t)(int32_t)(int)signs[i];
    out[15] = edges[0] + 1u + (uint32_t)mix((uint16_t)edges[2], bytes[5]);
    return 0;
}
