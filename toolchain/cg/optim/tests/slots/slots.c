/* Many loops in one function, each reading and changing an element of a
   global array through an address that stays the same in the loop, so
   that the optimisers keep the address in a pointer temporary of its own
   (one a loop, alive only there). Those temporaries share frame slots:
   the frame stays within the reach of IX's displacement, and no access
   goes through a run-time routine. main leaves its figures in `out`; the
   host computes them from this same file. */
#include <stdint.h>

volatile uint32_t out[16];

static const uint16_t ga0[8] = {3, 1, 4, 1, 5, 9, 2, 6};
static const uint8_t gb0[8] = {2, 7, 1, 8, 2, 8, 1, 8};
uint16_t ga[8];
uint8_t gb[8];

#define WALK(n)                                \
    for (k = 0; k < 3; ++k) {                  \
        ga[(i + n) & 7] += (uint16_t)(k ^ s);  \
        s += ga[(i + n) & 7];                  \
        gb[(j + n) & 7] ^= (uint8_t)s;         \
        t += gb[(j + n) & 7];                  \
    }                                          \
    i += s & 3;                                \
    j += t & 5;

#define WALK8(n) WALK(n) WALK(n + 1) WALK(n + 2) WALK(n + 3) WALK(n + 4) WALK(n + 5) WALK(n + 6) WALK(n + 7)

int main(void) {
    uint16_t s = 1, t = 2;
    unsigned char i = 0, j = 5;
    int k, m;
    /* Set here, so that the host's figures come out the same at each run. */
    for (m = 0; m < 8; ++m) {
        ga[m] = ga0[m];
        gb[m] = gb0[m];
    }
    WALK8(0)
    WALK8(8)
    WALK8(16)
    WALK8(24)
    for (m = 0; m < 8; ++m) {
        out[m] = ga[m];
        out[8 + m] = gb[m];
    }
    out[0] = ga[0] ^ (uint32_t)s << 16;
    out[8] = gb[0] ^ (uint32_t)t << 16;
    return 0;
}
