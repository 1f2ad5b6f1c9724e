/* Signed byte compares with constants on either side, at the ends of the
   range and in between, for every value of a signed char; unsigned 16-bit
   compares with multiples of 256 about their edges; signed 16-, 24- and
   32-bit values against 0 on either side, in the frame and computed; a character
   class loop of the kind string code writes; relations of two constants;
   and 16-bit locals and
   parameters stored beside byte locals across calls, which must keep their
   neighbours. main leaves its figures in `out`; the host computes them from
   this same file. */
#include <stdint.h>

volatile uint32_t out[16];

static uint16_t mix(uint16_t h, uint16_t v) {
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

#define RELATIONS(c)                    \
    do {                                \
        if (v < (c)) n += 1u;           \
        if (v >= (c)) n += 3u;          \
        if ((c) >= v) n += 7u;          \
        if ((c) < v) n += 11u;          \
        if (v > (c)) n += 13u;          \
        if ((c) <= v) n += 17u;         \
        n = (uint16_t)(n * 3u);         \
    } while (0)

uint16_t relations(signed char v) {
    uint16_t n = 0;
    RELATIONS(-128);
    RELATIONS(-127);
    RELATIONS(-1);
    RELATIONS(1);
    RELATIONS(97);
    RELATIONS(122);
    RELATIONS(126);
    RELATIONS(127);
    return n;
}

uint16_t wide(uint16_t x) {
    uint16_t n = 0;
    if (x < 256u) n += 1u;
    if (x >= 512u) n += 2u;
    if (x < 0xFF00u) n += 4u;
    if (x >= 0x8000u) n += 8u;
    if (x < 0x0100u && x >= 0x00FFu) n += 16u;
    return n;
}

uint16_t signs(int16_t s, int32_t l) {
    int i = (int)(l & 0xFFFFFFL) - (int)((l & 0x800000L) << 1);
    uint16_t n = 0;
    if (s < 0) n += 1u;
    if (s >= 0) n += 2u;
    if (i < 0) n += 4u;
    if (i >= 0) n += 8u;
    if (0 > s) n += 16u;
    if (0 <= i) n += 32u;
    if (l < 0) n += 64u;
    if (l >= 0) n += 128u;
    if (l == 0) n += 256u;
    if (l != 0) n += 512u;
    if ((int32_t)((uint32_t)l + 65536UL) < 0) n += 1024u;
    if ((int32_t)(l ^ 0x40000000L) >= 0) n += 2048u;
    if (s > 0) n += 4096u;
    if (0 >= s) n += 8192u;
    if ((int16_t)(s + 1) > 0) n += 16384u;
    if ((int16_t)(s - 1) <= 0) n += 32768u;
    return n;
}

uint16_t upper(signed char *s, uint16_t len) {
    uint16_t n = 0;
    while (len--) {
        if (*s >= 'a' && *s <= 'z') {
            *s = (signed char)(*s - ('a' - 'A'));
            n++;
        }
        s++;
    }
    return n;
}

uint16_t words(uint16_t n, uint16_t k) {
    uint8_t before = 0x5A;
    uint16_t a = 1, b = 2;
    uint8_t between = 0xA5;
    uint16_t c = 3;
    uint8_t after = 0x3C;
    while (n--) {
        a = mix(a, b);
        b = mix(b, c);
        c = (uint16_t)(c + k);
        k = (uint16_t)(k ^ a);
        before = (uint8_t)(before + 1u);
        between = (uint8_t)(between ^ before);
        after = (uint8_t)(after - between);
    }
    return (uint16_t)(a ^ b ^ c ^ k ^ before ^ (uint16_t)(between << 4) ^ (uint16_t)(after << 8));
}

/* Relations of two constants, which the compiler decides itself: a
   negative constant narrowed to a short before the comparison is still
   negative. */
uint16_t constants(volatile int32_t *p) {
    uint16_t n = 0;
    if (((void)*p, 141L) >= -2L) n += 1u;
    if (((void)*p, -2L) < 141L) n += 2u;
    if (((void)*p, -70000L) < -69999L) n += 4u;
    if (((void)*p, (int16_t)-2) < (int16_t)1) n += 8u;
    if (((void)*p, (int32_t)(int8_t)-100) <= -100L) n += 16u;
    if (((void)*p, 40000L) > 39999L) n += 32u;
    if (((void)*p, 4294967294UL) > 5UL) n += 64u;
    return n;
}

int main(void) {
    signed char text[256];
    uint16_t h = 0, i;
    for (i = 0; i < 256; i++) {
        h = mix(h, relations((signed char)i));
        text[i] = (signed char)i;
    }
    out[0] = h;
    out[1] = upper(text, 256);
    h = 0;
    for (i = 0; i < 256; i++)
        h = mix(h, (uint16_t)(uint8_t)text[i]);
    out[2] = h;
    out[3] = words(0, 9);
    out[4] = words(1, 0xFFFF);
    out[5] = words(40, 0x1234);
    out[6] = relations(-128);
    out[7] = relations(127);
    out[8] = relations(0);
    {
        static const uint16_t edges[] = {0, 1, 255, 256, 257, 511, 512, 513, 0x7FFF, 0x8000, 0xFEFF, 0xFF00, 0xFFFF};
        h = 0;
        for (i = 0; i < sizeof edges / sizeof edges[0]; i++)
            h = mix(h, wide(edges[i]));
        out[9] = h;
    }
    {
        static const int16_t shorts[] = {-32768, -32767, -256, -1, 0, 1, 255, 256, 32767};
        static const int32_t ints[] = {-8388608L, -65536L, -1L, 0L, 1L, 65535L, 65536L, 8388607L,
                                       -2147483647L - 1L, 0x7FFFFFFFL, 0x40000000L, -65537L};
        uint16_t j;
        h = 0;
        for (i = 0; i < sizeof shorts / sizeof shorts[0]; i++)
            for (j = 0; j < sizeof ints / sizeof ints[0]; j++)
                h = mix(h, signs(shorts[i], ints[j]));
        out[10] = h;
    }
    {
        static volatile int32_t v = 1;
        out[11] = constants(&v);
    }
    return 0;
}
