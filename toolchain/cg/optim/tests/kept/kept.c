/* Values kept across runs of calls: a hash stored after each call and
   loaded back for the next, in a loop with a 32-bit value and a counter
   beside it; read twice after one store, twice on one way after a branch,
   and after the loop once more; shifted 32-bit values truncated to 16
   bits between; a second loop keeps two such values at once. */
#include <stdint.h>

volatile uint32_t out[16];

static uint16_t fold(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint8_t ones(uint16_t x)
{
    uint8_t n = 0;
    while (x) {
        n += (uint8_t)(x & 1u);
        x >>= 1;
    }
    return n;
}

static uint16_t twist(uint16_t x, uint8_t k)
{
    k &= 15u;
    return (uint16_t)((uint16_t)(x << k) | (uint16_t)(x >> ((16u - k) & 15u)));
}

static uint32_t wide(uint32_t x, uint8_t k)
{
    k &= 31u;
    return (x >> k) ^ (x << 3);
}

static uint16_t chain(uint16_t a, uint8_t rounds)
{
    uint16_t h = 7;
    uint8_t i;
    uint32_t x = a * 40503UL;
    for (i = 0; i < rounds; i++) {
        h = fold(h, ones(a));
        h = fold(h, twist(a, i));
        h = (uint16_t)(fold(h, twist(a, (uint8_t)(i + 1u))) ^ twist(h, 3));
        h = fold(h, (uint16_t)(wide(x, i) >> 5));
        h = fold(h, (uint16_t)(wide(x, (uint8_t)(i + 2u)) >> 7));
        if (h & 1u)
            h = fold(h, (uint16_t)(ones((uint16_t)(a ^ h)) + h));
        h = fold(h, twist(a, (uint8_t)(i + 3u)));
        h = fold(h, (uint16_t)(wide(x, (uint8_t)(i + 7u)) >> 9));
        x += h;
    }
    return (uint16_t)(h ^ (uint16_t)x);
}

static uint32_t pair_of(uint16_t a, uint16_t b, uint8_t rounds)
{
    uint16_t g = 1, h = 2;
    uint8_t i;
    for (i = 0; i < rounds; i++) {
        g = fold(g, twist(a, i));
        h = fold(h, twist(b, i));
        g = fold(g, ones(h));
        h = fold(h, ones(g));
        g = fold(g, twist((uint16_t)(a ^ b), (uint8_t)(i + 5u)));
        h = fold(h, twist(g, (uint8_t)(i + 9u)));
    }
    return (uint32_t)g << 16 | h;
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 8; i++) {
        out[i] = chain((uint16_t)(0x1234u * (i + 1u)), (uint8_t)(i * 3u));
        out[8 + i] = pair_of((uint16_t)(0xACE1u ^ i), (uint16_t)(i * 977u), (uint8_t)(i + 2u));
    }
    return 0;
}
