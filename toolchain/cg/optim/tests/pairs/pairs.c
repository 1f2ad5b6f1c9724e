/* Register-pair copies at their edges: a source read again on one way of a
   branch only, run-time routines taking their arguments in HL, DE and BC,
   results coming back in HL and E:HL, recursion keeping a first result
   while a second call is made, and locals beyond the frame pointer's reach
   loaded while HL waits on the stack, byte counters of loops that need not
   be read, bits tested in the frame, 16-bit values widened for an index.
   main leaves its figures in `out`; the host computes them from this same
   file. */
#include <stdint.h>

volatile uint32_t out[16];

static uint16_t mix(uint16_t h, uint16_t v) {
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

uint16_t branchy(uint16_t a, uint16_t b, uint8_t c) {
    uint16_t x = (uint16_t)(a << 3);
    uint16_t y = (uint16_t)(x + b);
    if (c & 1)
        y = (uint16_t)(y ^ x);
    else
        y = (uint16_t)(y + 7);
    return (uint16_t)(y + x);
}

uint32_t routines(uint32_t a, uint16_t b, uint16_t c) {
    uint16_t q = (uint16_t)(b / c);
    uint16_t r = (uint16_t)(b % c);
    uint32_t p = a * b;
    return p + q + ((uint32_t)r << 16) + a / (uint32_t)(c | 1u);
}

uint16_t fib(uint8_t n) {
    if (n < 2)
        return n;
    return (uint16_t)(fib((uint8_t)(n - 1)) + fib((uint8_t)(n - 2)));
}

uint32_t longs(uint32_t a, uint32_t b) {
    uint32_t s = a + b;
    if (s & 0x100u)
        return s ^ (a >> 3);
    return s - b;
}

uint16_t walk(uint16_t n) {
    uint16_t h = 0, i;
    for (i = 0; i < n; ++i)
        h = mix(h, (uint16_t)(i ^ (uint16_t)(h >> 2)));
    return h;
}

uint16_t swap2(uint16_t a, uint16_t b, uint8_t k) {
    uint16_t t;
    while (k--) {
        t = a;
        a = (uint16_t)(b + 1);
        b = (uint16_t)(t ^ a);
    }
    return (uint16_t)(a - b);
}

uint16_t far(uint8_t k) {
    uint8_t pad[140];
    uint16_t a = k, b = (uint16_t)(k * 3u), c = 7, i;
    for (i = 0; i < 140; ++i)
        pad[i] = (uint8_t)(i + k);
    for (i = 0; i < 140; i += 7) {
        a = (uint16_t)(a + pad[i] * b);
        b = (uint16_t)(b ^ (uint16_t)(a + c));
        c = (uint16_t)(c + pad[139 - i]);
    }
    return (uint16_t)(a + b + c);
}

/* Counted loops: from 3 to 7, the full 255 turns, one turn, and one whose
   counter is read after it; a bit of a frame byte decides each turn. */
static uint8_t seen[300];

uint32_t counted(uint16_t start) {
    uint8_t k, n;
    uint16_t i;
    uint32_t c = start;
    for (k = 3; k < 7; k++) {
        if (c & 4u)
            c = 0xA001u ^ (c >> 1);
        else
            c = c >> 1;
    }
    for (k = 0; k < 255; k++) {
        if (c & 1u)
            c = 0xEDB88320UL ^ (c >> 1);
        else
            c = c >> 1;
    }
    for (k = 9; k < 10; k++)
        c += 3;
    for (n = 0; n < 5; n++)
        c ^= c >> 3;
    for (i = 0; i < 300; i++)
        seen[i] = (uint8_t)(i ^ n);
    for (i = 0; i < 300; i += 37)
        c += seen[i];
    return c + n;
}

int main(void) {
    out[0] = mix(0x1234, 0x5678);
    out[1] = branchy(0x0321, 0x4444, 1);
    out[2] = branchy(0x0321, 0x4444, 2);
    out[3] = routines(0x12345u, 1000, 7);
    out[4] = routines(0xFFFFFFu, 65535, 255);
    out[5] = fib(12);
    out[6] = longs(0x000F0u, 0x10u);
    out[7] = longs(0x123456u, 0x654321u);
    out[8] = walk(40);
    out[9] = swap2(3, 11, 9);
    out[10] = swap2(0xFFFF, 0, 4);
    out[11] = mix(walk(5), fib(7));
    out[12] = far(9);
    out[13] = counted(0x5678u);
    out[14] = counted(0);
    out[15] = counted(0xFFFFu);
    return 0;
}
