/* bits: bit manipulation over 32-bit and 8-bit values from a generator: population count by clearing the lowest
   set bit and by adding bit fields in parallel, 32-bit and 8-bit bit reversal, parity, count of leading zeros,
   rotation, byte swap, Gray code and back, and inserting a bit field; every answer folded into the result. */
#include <stdint.h>

/* Each of 48 rounds draws one 32-bit word, runs it through the bit routines and folds 16 bits of
   each answer into a running hash. The order of the mix calls is part of the answer, because each
   call rotates what was folded before. Only next32 keeps state between calls; the other helpers
   depend on their arguments alone. */
volatile uint16_t result;

static uint32_t state;

static uint16_t mix(uint16_t h, uint16_t v)
{
    /* Rotates h left by 5 within 16 bits, then adds v modulo 65536: mix(0x8000, 1) gives 0x0010 +
       1 = 0x0011. */
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint32_t next32(void)
{
    /* a 32-bit xorshift */
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

static uint8_t popcount_loop(uint32_t x)
{
    uint8_t n = 0;
    while (x) {
        /* Subtracting 1 flips the lowest set bit and the zeros below it, so the AND clears just
           that bit: 12 & 11 = 8. The loop runs once per set bit. */
        x &= x - 1;
        n++;
    }
    return n;
}

static uint8_t popcount_parallel(uint32_t x)
{
    x = x - ((x >> 1) & 0x55555555UL);
    x = (x & 0x33333333UL) + ((x >> 2) & 0x33333333UL);
    /* Two nibble counts add up to at most 8, which still fits in a nibble, so one mask after the
       addition is enough. */
    x = (x + (x >> 4)) & 0x0F0F0F0FUL;
    x = x + (x >> 8);
    x = x + (x >> 16);
    /* The upper bytes still hold partial sums; six bits are enough for the largest count, 32. */
    return (uint8_t)(x & 0x3Fu);
}

static uint32_t reverse32(uint32_t x)
{
    uint32_t r = 0;
    uint8_t i;
    for (i = 0; i < 32; i++) {
        r = (r << 1) | (x & 1u);
        x >>= 1;
    }
    return r;
}

static uint8_t reverse8(uint8_t b)
{
    b = (uint8_t)((b & 0xF0u) >> 4 | (b & 0x0Fu) << 4);
    b = (uint8_t)((b & 0xCCu) >> 2 | (b & 0x33u) << 2);
    b = (uint8_t)((b & 0xAAu) >> 1 | (b & 0x55u) << 1);
    return b;
}

static uint8_t parity(uint32_t x)
{
    uint16_t w = (uint16_t)(x ^ (x >> 16));
    uint8_t b = (uint8_t)(w ^ (w >> 8));
    b ^= (uint8_t)(b >> 4);
    b ^= (uint8_t)(b >> 2);
    b ^= (uint8_t)(b >> 1);
    return (uint8_t)(b & 1u);
}

static uint8_t leading_zeros(uint32_t x)
{
    uint8_t n = 0;
    /* Without this exit the loop below would never end, as no shift brings a one to the top of
       zero. */
    if (x == 0)
        return 32;
    while (!(x & 0x80000000UL)) {
        x <<= 1;
        n++;
    }
    return n;
}

static uint32_t rotate_left(uint32_t x, uint8_t k)
{
    k &= 31u;
    /* A zero count would shift right by 32, which C leaves undefined for a 32-bit value. */
    if (k == 0)
        return x;
    return (x << k) | (x >> (32u - k));
}

static uint32_t byte_swap(uint32_t x)
{
    return (x >> 24) | ((x >> 8) & 0x0000FF00UL) | ((x << 8) & 0x00FF0000UL) | (x << 24);
}

static uint32_t gray(uint32_t x)
{
    return x ^ (x >> 1);
}

static uint32_t ungray(uint32_t g)
{
    uint32_t x = g;
    /* XORs together all right shifts of g: for 6 it takes 6 ^ 3 ^ 1 = 4, and gray(4) is 6 again. */
    while (g >>= 1)
        x ^= g;
    return x;
}

static uint32_t insert_field(uint32_t word, uint32_t value, uint8_t at, uint8_t width)
{
    /* Needs a width below 32. Value bits beyond the width are dropped: value 10 at 10 with width 2
       has mask 0xC00 and sets only 0x800. */
    uint32_t mask = ((1UL << width) - 1u) << at;
    return (word & ~mask) | ((value << at) & mask);
}

int main(void)
{
    uint8_t i;
    uint16_t h = 0;
    uint32_t x, y;

    /* The seed must not be zero, since a xorshift never leaves zero. */
    state = 2463534242UL;
    for (i = 0; i < 48; i++) {
        x = next32();
        h = mix(h, popcount_loop(x));
        h = mix(h, popcount_parallel(x));
        y = reverse32(x);
        h = mix(h, (uint16_t)y);
        h = mix(h, reverse8((uint8_t)x));
        h = mix(h, parity(x));
        h = mix(h, leading_zeros(x >> (i & 15u)));
        y = rotate_left(x, i);
        h = mix(h, (uint16_t)(y >> 8));
        y = byte_swap(x);
        h = mix(h, (uint16_t)(y >> 8));
        y = gray(x);
        h = mix(h, (uint16_t)y);
        h = mix(h, (uint16_t)(ungray(y) == x));
        y = insert_field(x, i, (uint8_t)(i % 24u), (uint8_t)(i % 9u + 1u));
        h = mix(h, (uint16_t)(y >> 4));
    }
    result = h;
    return 0;
}
