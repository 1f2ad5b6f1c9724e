/* sort: 64 pseudo-random 16-bit values sorted by insertion sort, then 64 more with many equal (values 0..15) by
   bubble sort with an early exit; each sorted array is checked for order and folded into the result. */
#include <stdint.h>

volatile uint16_t result;

#define N 64
static uint16_t a[N];
static uint16_t b[N];
static uint16_t seed;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint16_t rnd(void)
{
    /* a 16-bit xorshift */
    seed ^= (uint16_t)(seed << 7);
    seed ^= (uint16_t)(seed >> 9);
    seed ^= (uint16_t)(seed << 8);
    return seed;
}

static void insertion_sort(uint16_t *p, uint8_t n)
{
    uint8_t i, j;
    uint16_t t;
    for (i = 1; i < n; i++) {
        t = p[i];
        j = i;
        while (j > 0 && p[j - 1] > t) {
            p[j] = p[j - 1];
            j--;
        }
        p[j] = t;
    }
}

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

static uint16_t fold(const uint16_t *p, uint8_t n, uint16_t h)
{
    uint8_t i;
    for (i = 0; i < n; i++) {
        if (i > 0 && p[i - 1] > p[i])
            h = (uint16_t)(h ^ 0x8000u);   /* out of order */
        h = mix(h, p[i]);
    }
    return h;
}

int main(void)
{
    uint8_t i;
    uint16_t h;

    seed = 0xACE1u;
    for (i = 0; i < N; i++)
        a[i] = rnd();
    for (i = 0; i < N; i++)
        b[i] = (uint16_t)(rnd() & 15u);
    insertion_sort(a, N);
    bubble_sort(b, N);
    h = fold(a, N, 0);
    h = fold(b, N, h);
    result = h;
    return 0;
}
