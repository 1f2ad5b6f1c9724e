/* Frame values written through their address and read back whole: the
   bytes of a union stored through a pointer between a store of the whole
   and its reload, at a known index and at one computed, for 16-, 24- and
   32-bit values; a local changed
   through a pointer to it, and one stored in a loop and read only through
   a pointer kept in another; and values stored and at once passed on as
   arguments, which the defaults push from the register that holds them.
   main leaves its figures in `out`; the host computes them from this same
   file. */
#include <stdint.h>

volatile uint32_t out[16];

union Long {
    uint32_t w;
    uint8_t b[4];
};

/* An int is three bytes here and four on the host: the values below keep
   the fourth byte 0 and the third under 80h, so both read the same. */
union Int {
    int i;
    uint8_t b[3];
};

union Short {
    uint16_t h;
    uint8_t b[2];
};

static uint32_t add(uint32_t a, uint32_t b) {
    return a + b;
}

/* Not static: its calls push their arguments. */
uint16_t mix(uint16_t h, uint16_t v) {
    return (uint16_t)((uint16_t)(h << 3) ^ (uint16_t)(h >> 13) ^ v);
}

uint32_t byte_written(uint32_t x, uint8_t k) {
    union Long u;
    uint32_t a, b;
    u.w = x;
    a = u.w;
    u.b[k & 3] = 0xA5;
    b = u.w;
    return add(a, b);
}

int int_bytes(int x, uint8_t k) {
    union Int u;
    int a, b;
    u.i = x;
    a = u.i;
    u.b[k] = 0x41;
    b = u.i;
    return a + b;
}

int int_third_byte(int x) {
    union Int u;
    u.i = x;
    u.b[2] = 1;
    return u.i;
}

uint32_t third_byte(uint32_t x) {
    union Long u;
    u.w = x;
    u.b[2] = 1;
    return u.w;
}

uint16_t short_bytes(uint16_t x, uint8_t k) {
    union Short u;
    uint16_t a;
    u.h = x;
    a = u.h;
    u.b[k & 1] = 0x5A;
    return mix(a, u.h);
}

int16_t through(int16_t v) {
    int16_t t = v;
    int16_t *p = &t;
    *p += 3;
    return (int16_t)(t + v);
}

uint16_t chain(uint16_t h, uint16_t n) {
    uint16_t i, c;
    for (i = 0; i < n; i++) {
        c = mix(h, i);
        h = mix(c, h);
        h = mix(h, c);
    }
    return h;
}

/* A local whose address is kept in another: stored each time round a loop
   and read only through the pointer, by a call, then stored once more. The
   call reads what each store left, so every store stays. */
uint32_t seen;

void look(const int16_t *p) {
    seen += (uint16_t)*p;
}

uint32_t escaped(int16_t n) {
    int16_t x;
    const int16_t *p = &x;
    int16_t i;
    seen = 0;
    for (i = 0; i < n; i++) {
        x = (int16_t)(i * 5 + 1);
        look(p);
    }
    x = 9;
    look(p);
    return seen;
}

int main(void) {
    uint8_t k;
    for (k = 0; k < 4; k++) out[k] = byte_written(0x11223344UL, k);
    out[4] = third_byte(5UL);
    out[5] = short_bytes(0x1234u, 0);
    out[6] = short_bytes(0x1234u, 1);
    out[7] = (uint16_t)through(-100);
    out[8] = chain(7u, 20u);
    out[9] = chain(0xFFFFu, 3u);
    for (k = 0; k < 3; k++) out[10 + k] = (uint32_t)int_bytes(0x123456, k);
    out[13] = (uint32_t)int_third_byte(5);
    out[14] = escaped(6);
    return 0;
}
