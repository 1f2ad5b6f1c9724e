/* bubble: a bubble sort with an early exit, inlined into main (a static function called once), over a permutation
   of 0..63: its flag `swapped` is live across an inner loop that needs every register pair for its pointer
   arithmetic and 16-bit loads, so the flag belongs in memory or a register the loop leaves alone. */
#include <stdint.h>

volatile uint16_t result;
static uint16_t v[64];

static void bubble_sort(uint16_t *p, uint8_t n)
{
    uint8_t i, swapped;
    uint16_t t;
    do {
        swapped = 0;
        for (i = 1; i < n; i++) {
            if (p[i - 1] > p[i]) {
                t = p[i - 1];
                p[i - 1] = p[i];
                p[i] = t;
                swapped = 1;
            }
        }
        n--;
    } while (swapped);
}

int main(void)
{
    uint8_t i;
    uint16_t h = 0;
    for (i = 0; i < 64; i++)
        v[i] = (uint16_t)((i * 37u + 11u) & 63u);   /* a permutation of 0..63 */
    bubble_sort(v, 64);
    for (i = 0; i < 64; i++)
        h = (uint16_t)(h * 3u + v[i]);
    result = h;
    return 0;
}
