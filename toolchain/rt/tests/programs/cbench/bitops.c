/* bitops: bit manipulation over 16-bit and 32-bit values from a generator: population count bit by bit, by
   clearing the lowest set bit and by adding fields in parallel, bit reversal by a loop and by swapping masked
   halves, parity by folding, rotations by constant and variable counts in both directions, and masks: fields
   taken out and put in, the lowest set bit isolated and counted up to, ranges of bits set and cleared, a field
   sign-extended; every answer folded into the result. */
#include <stdint.h>

volatile uint16_t result;

static uint16_t s16;
static uint32_t s32;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint16_t next16(void)
{
    /* a 16-bit xorshift */
    s16 ^= (uint16_t)(s16 << 7);
    s16 ^= (uint16_t)(s16 >> 9);
    s16 ^= (uint16_t)(s16 << 8);
    return s16;
}

static uint32_t next32(void)
{
    /* a linear congruential step */
    s32 = s32 * 1664525UL + 1013904223UL;
    return s32;
}

static uint8_t ones16(uint16_t x)
{
    uint8_t n = 0;
    while (x) {
        n += (uint8_t)(x & 1u);
        x >>= 1;
    }
    return n;
}

static uint8_t ones32(uint32_t x)
{
    uint8_t n = 0;
    for (; x; x &= x - 1)
        n++;
    return n;
}

static uint8_t ones16_parallel(uint16_t x)
{
    x = (uint16_t)(x - ((x >> 1) & 0x5555u));
    x = (uint16_t)((x & 0x3333u) + ((x >> 2) & 0x3333u));
    x = (uint16_t)((x + (x >> 4)) & 0x0F0Fu);
    return (uint8_t)((x + (x >> 8)) & 0x1Fu);
}

static uint16_t reverse16(uint16_t x)
{
    uint16_t r = 0;
    uint8_t i;
    for (i = 0; i < 16; i++) {
        r = (uint16_t)((r << 1) | (x & 1u));
        x >>= 1;
    }
    return r;
}

static uint32_t reverse32(uint32_t x)
{
    x = ((x >> 1) & 0x55555555UL) | ((x & 0x55555555UL) << 1);
    x = ((x >> 2) & 0x33333333UL) | ((x & 0x33333333UL) << 2);
    x = ((x >> 4) & 0x0F0F0F0FUL) | ((x & 0x0F0F0F0FUL) << 4);
    x = ((x >> 8) & 0x00FF00FFUL) | ((x & 0x00FF00FFUL) << 8);
    return (x >> 16) | (x << 16);
}

static uint8_t parity16(uint16_t x)
{
    uint8_t p = 0;
    while (x) {
        p ^= 1u;
        x &= (uint16_t)(x - 1u);
    }
    return p;
}

static uint8_t parity32(uint32_t x)
{
    x ^= x >> 16;
    x ^= x >> 8;
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    return (uint8_t)(x & 1u);
}

static uint16_t rotl16(uint16_t x, uint8_t k)
{
    k &= 15u;
    return (uint16_t)((uint16_t)(x << k) | (uint16_t)(x >> ((16u - k) & 15u)));
}

static uint16_t rotr16_3(uint16_t x)
{
    return (uint16_t)((x >> 3) | (uint16_t)(x << 13));
}

static uint32_t rotr32(uint32_t x, uint8_t k)
{
    k &= 31u;
    return (x >> k) | (x << ((32u - k) & 31u));
}

static uint32_t rotl32_8(uint32_t x)
{
    return (x << 8) | (x >> 24);
}

static uint16_t field16(uint16_t x, uint8_t at, uint8_t width)
{
    return (uint16_t)((x >> at) & (uint16_t)((1u << width) - 1u));
}

static uint32_t put_field32(uint32_t word, uint16_t value, uint8_t at, uint8_t width)
{
    uint32_t mask = ((1UL << width) - 1u) << at;
    return (word & ~mask) | (((uint32_t)value << at) & mask);
}

static int16_t signed_field(uint16_t x, uint8_t width)
{
    uint16_t sign = (uint16_t)(1u << (width - 1u));
    x &= (uint16_t)((sign << 1) - 1u);
    return (int16_t)((x ^ sign) - sign);
}

static uint8_t trailing_zeros32(uint32_t x)
{
    uint8_t n = 0;
    uint32_t low;
    if (x == 0)
        return 32;
    low = x & (0UL - x);
    while (!(low & 1u)) {
        low >>= 1;
        n++;
    }
    return n;
}

static uint16_t ranges(uint16_t x, uint8_t from, uint8_t to)
{
    uint16_t upto = (uint16_t)(0xFFFFu >> (15u - to));
    uint16_t below = (uint16_t)((1u << from) - 1u);
    uint16_t m = (uint16_t)(upto & ~below);
    return (uint16_t)((x | m) ^ ((x & ~m) >> 1));
}

int main(void)
{
    uint8_t i;
    uint16_t h = 0, a;
    uint32_t x;

    s16 = 0xACE1u;
    s32 = 12345UL;
    for (i = 0; i < 40; i++) {
        a = next16();
        x = next32();
        h = mix(h, ones16(a));
        h = mix(h, ones32(x));
        h = mix(h, ones16_parallel(a));
        h = mix(h, reverse16(a));
        h = mix(h, (uint16_t)(reverse32(x) >> 7));
        h = mix(h, (uint16_t)(parity16(a) | parity32(x) << 1));
        h = mix(h, rotl16(a, i));
        h = mix(h, rotr16_3(a));
        h = mix(h, (uint16_t)(rotr32(x, i) >> 3));
        h = mix(h, (uint16_t)(rotl32_8(x) >> 16));
        h = mix(h, field16(a, (uint8_t)(i & 7u), (uint8_t)(i % 9u + 1u)));
        h = mix(h, (uint16_t)(put_field32(x, a, (uint8_t)(i % 20u), (uint8_t)(i % 12u + 1u)) >> 5));
        h = mix(h, (uint16_t)signed_field(a, (uint8_t)(i % 15u + 2u)));
        h = mix(h, trailing_zeros32(x & 0xFFFFF000UL));
        h = mix(h, ranges(a, (uint8_t)(i % 8u), (uint8_t)(i % 8u + 7u)));
        h = mix(h, (uint16_t)((a & (uint16_t)(0u - a)) ^ (uint16_t)(a & (uint16_t)(a - 1u))));
    }
    result = h;
    return 0;
}
