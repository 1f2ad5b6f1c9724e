/* Temporaries used two to six times in one expression: static functions
   called once (so the optimiser writes each out at its call) over a value
   that a call returns, in 8, 16 and 32 bits, each name of the parameter a
   use of the one temporary that holds the call's result: byte swaps,
   rotations, shifts and masks, with a multiply (a run-time routine for the
   long) among the uses. main leaves the answers in `out`; the host computes
   them from this same file. */
#include <stdint.h>

volatile uint32_t out[16];
volatile uint32_t seed32 = 0x1234C7DAUL;
volatile uint16_t seed16 = 0xC7DAu;
volatile uint8_t seed8 = 0xDAu;

uint32_t get32(void) { return seed32; }
uint16_t get16(void) { return seed16; }
uint8_t get8(void) { return seed8; }

static uint32_t l2(uint32_t x) { return (x >> 24) | (x << 8); }
static uint32_t l3(uint32_t x) { return (x >> 24) | ((x >> 8) & 0x0000FF00UL) | (x << 24); }
static uint32_t l4(uint32_t x)
{
    return (x >> 24) | ((x >> 8) & 0x0000FF00UL) | ((x << 8) & 0x00FF0000UL) | (x << 24);
}
static uint32_t l5(uint32_t x)
{
    return ((x >> 24) | ((x >> 8) & 0x0000FF00UL) | ((x << 8) & 0x00FF0000UL) | (x << 24)) ^ (x >> 13);
}
static uint32_t l6(uint32_t x)
{
    return ((x >> 24) | ((x >> 8) & 0x0000FF00UL) | ((x << 8) & 0x00FF0000UL) | (x << 24)) ^ (x >> 13) ^ (x * 3u);
}

static uint16_t w2(uint16_t x) { return (uint16_t)((uint16_t)(x >> 8) | (uint16_t)(x << 8)); }
static uint16_t w3(uint16_t x) { return (uint16_t)((uint16_t)(x >> 8) | (uint16_t)(x << 8) | (uint16_t)(x & 0x0FF0u)); }
static uint16_t w4(uint16_t x)
{
    return (uint16_t)((uint16_t)(x >> 12) | (uint16_t)((x >> 4) & 0x0F00u) | (uint16_t)((x << 4) & 0x00F0u) |
                      (uint16_t)(x << 12));
}
static uint16_t w5(uint16_t x)
{
    return (uint16_t)((uint16_t)(x >> 12) | (uint16_t)((x >> 4) & 0x0F00u) | (uint16_t)((x << 4) & 0x00F0u) |
                      (uint16_t)(x << 12) | (uint16_t)(x ^ 0x5A5Au));
}
static uint16_t w6(uint16_t x)
{
    return (uint16_t)((uint16_t)(x >> 12) + (uint16_t)((x >> 4) & 0x0F00u) + (uint16_t)((x << 4) & 0x00F0u) +
                      (uint16_t)(x << 12) + (uint16_t)(x ^ 0x5A5Au) + (uint16_t)(x * 5u));
}

static uint8_t b2(uint8_t x) { return (uint8_t)((uint8_t)(x >> 4) | (uint8_t)(x << 4)); }
static uint8_t b3(uint8_t x) { return (uint8_t)(((uint8_t)(x >> 4) | (uint8_t)(x << 4)) ^ (uint8_t)(x & 0x3Cu)); }
static uint8_t b4(uint8_t x)
{
    return (uint8_t)((uint8_t)(x >> 6) | (uint8_t)((x >> 2) & 0x0Cu) | (uint8_t)((x << 2) & 0x30u) | (uint8_t)(x << 6));
}
static uint8_t b5(uint8_t x)
{
    return (uint8_t)((uint8_t)(x >> 6) | (uint8_t)((x >> 2) & 0x0Cu) | (uint8_t)((x << 2) & 0x30u) |
                     (uint8_t)(x << 6)) ^ (uint8_t)(x + 1u);
}
static uint8_t b6(uint8_t x)
{
    return (uint8_t)((uint8_t)(x >> 6) + (uint8_t)((x >> 2) & 0x0Cu) + (uint8_t)((x << 2) & 0x30u) +
                     (uint8_t)(x << 6) + (uint8_t)(x + 1u) + (uint8_t)(x * 7u));
}

/* Each answer is made in a function of its own, as the only work there,
   and stored narrowed to a width of its own: the byte swap's value in 16
   bits, a rotation in a byte. */
volatile uint32_t v32;
volatile uint16_t v16;
volatile uint8_t v8;

void t0(void) { v16 = (uint16_t)(l2(get32()) >> 8); }
void t1(void) { v16 = (uint16_t)(l3(get32()) >> 8); }
void t2(void) { v16 = (uint16_t)(l4(get32()) >> 8); }
void t3(void) { v16 = (uint16_t)(l5(get32()) >> 8); }
void t4(void) { v32 = l6(get32()); }
void t5(void) { v8 = (uint8_t)(w2(get16()) >> 4); }
void t6(void) { v16 = w3(get16()); }
void t7(void) { v8 = (uint8_t)(w4(get16()) >> 4); }
void t8(void) { v16 = w5(get16()); }
void t9(void) { v8 = (uint8_t)w6(get16()); }
void t10(void) { v8 = b2(get8()); }
void t11(void) { v16 = b3(get8()); }
void t12(void) { v8 = b4(get8()); }
void t13(void) { v32 = b5(get8()); }
void t14(void) { v8 = b6(get8()); }
void t15(void) { v32 = l4(get32()); }

int main(void)
{
    t0(); out[0] = v16;
    t1(); out[1] = v16;
    t2(); out[2] = v16;
    t3(); out[3] = v16;
    t4(); out[4] = v32;
    t5(); out[5] = v8;
    t6(); out[6] = v16;
    t7(); out[7] = v8;
    t8(); out[8] = v16;
    t9(); out[9] = v8;
    t10(); out[10] = v8;
    t11(); out[11] = v16;
    t12(); out[12] = v8;
    t13(); out[13] = v32;
    t14(); out[14] = v8;
    t15(); out[15] = v32;
    return 0;
}
