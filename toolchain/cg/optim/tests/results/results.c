/* Functions that return the value a call gave them, in HL (16 and 24
   bits), in E with HL and in A, and before they return store a parameter
   they read from the stack: the read must leave the registers of the value
   alone. */
#include <stdint.h>

volatile uint32_t out[16];

uint16_t sink;
int intSink;
uint32_t longSink;
uint8_t byteSink;

uint16_t spread(uint16_t x)
{
    uint16_t r = 0;
    while (x) {
        r = (uint16_t)(r * 3u + (x & 7u));
        x >>= 3;
    }
    return r;
}

uint32_t widen(uint16_t x)
{
    uint32_t r = 1;
    while (x) {
        r = r * 5u + x;
        x >>= 2;
    }
    return r;
}

uint8_t fold(uint16_t x)
{
    uint8_t r = 0;
    while (x) {
        r = (uint8_t)(r ^ (x + 0x35u));
        x >>= 1;
    }
    return r;
}

uint16_t keep(uint16_t a, uint16_t b)
{
    uint16_t r = spread(a);
    sink = b;
    return r;
}

int mix(int x)
{
    int r = 7;
    while (x > 0) {
        r = (r ^ x) - 3;
        x -= 900;
    }
    return r;
}

int keep_int(int a, int b)
{
    int r = mix(a);
    intSink = b;
    return r;
}

uint32_t keep_long(uint16_t a, uint32_t b)
{
    uint32_t r = widen(a);
    longSink = b;
    return r;
}

uint8_t keep_byte(uint16_t a, uint8_t b)
{
    uint8_t r = fold(a);
    byteSink = b;
    return r;
}

uint16_t keep_either(uint16_t a, uint16_t b, uint8_t c)
{
    uint16_t r = spread(a);
    if (c)
        sink = b;
    else
        sink = (uint16_t)(b + 1u);
    return r;
}

int main(void)
{
    uint8_t i;
    for (i = 0; i < 4; i++) {
        out[i] = keep((uint16_t)(0x1234u + i * 0x777u), (uint16_t)(0x9876u - i));
        out[4 + i] = keep_long((uint16_t)(0x4321u + i * 0x555u), 0x12345678u + i);
        out[8 + i] = (uint32_t)keep_int(0x2222 * i - 0x4000, 0x31 + i) << 8 ^ (uint32_t)intSink;
        out[8 + i] = out[8 + i] << 8 | keep_byte((uint16_t)(0xBEEFu - i * 0x321u), (uint8_t)(0x5Au + i));
        out[12 + i] = (uint32_t)keep_either((uint16_t)(0x2468u + i), (uint16_t)(0x1357u * i), (uint8_t)(i & 1)) << 16 | sink;
    }
    return 0;
}
