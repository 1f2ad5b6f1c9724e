/* Element counts between pointers into arrays of structures of 3 to 20
   bytes, both ways, whole and cut to a byte and to 16 bits; shifts of
   16-bit values and bytes by counts the program computes, 0 to 20, cut to
   their width; quotients and remainders of every byte by constant bytes;
   16-bit values, widened, times constant bytes; 16-bit values shifted right
   by 12 to 15. main leaves the sums in `out`; the host computes them from
   this same file. */
#include <stdint.h>

volatile uint32_t out[16];
static uint32_t sum[16];

struct s3 { uint8_t b[3]; };
struct s5 { uint8_t b[5]; };
struct s6 { uint16_t w[3]; };
struct s7 { uint8_t b[7]; };
struct s12 { uint32_t l[3]; };
struct s20 { uint8_t b[20]; };

#define N 16
static struct s3 a3[N];
static struct s5 a5[N];
static struct s6 a6[N];
static struct s7 a7[N];
static struct s12 a12[N];
static struct s20 a20[N];

static void counts(uint8_t i, uint8_t j)
{
    const struct s7 *p = &a7[i], *q = &a7[j];
    sum[0] += (uint32_t)(int32_t)(&a3[i] - &a3[j]);
    sum[1] += (uint32_t)(uint8_t)(&a5[i] - &a5[j]) + (uint16_t)(&a6[j] - &a6[i]);
    sum[2] += (uint32_t)(int32_t)(p - q) * 1000u + (uint8_t)(q - a7);
    sum[3] += (uint32_t)(uint16_t)(&a12[i] - &a12[j]) + (uint32_t)(int32_t)(&a20[j] - &a20[i]) * 3u;
}

static void shifts(uint16_t x, uint8_t b, uint8_t n)
{
    sum[4] += (uint32_t)(uint16_t)(x >> n) + (uint16_t)((unsigned)x << n);
    sum[5] += (uint32_t)(uint8_t)(b >> n) + (uint8_t)((unsigned)b << n) + (uint16_t)((1u << n) - 1u);
    sum[6] += (uint32_t)(uint16_t)((uint16_t)(x >> (n & 15u)) ^ (uint16_t)(0xFFFFu >> (n & 15u)));
}

static void bytes(uint8_t b)
{
    sum[7] += (uint32_t)(uint8_t)(b / 3u) + (uint8_t)(b % 3u) * 256u;
    sum[8] += (uint32_t)(uint8_t)(b / 10u) + (uint8_t)(b % 10u) * 256u;
    sum[9] += (uint32_t)(uint8_t)(b / 40u) + (uint8_t)(b % 40u) * 256u;
    sum[10] += (uint32_t)(uint8_t)(b / 255u) + (uint8_t)(b % 6u) * 256u + (uint8_t)(b / 5u) * 65536u;
}

static void products(uint16_t x)
{
    sum[11] += (uint32_t)((unsigned)x * 7u) + (uint32_t)((unsigned)x * 255u);
    sum[12] += (uint32_t)((unsigned)x * 5u) + (uint32_t)((unsigned)x * 40u) + (uint32_t)((unsigned)x * 100u);
    sum[13] += (uint32_t)(int32_t)(-(int)(x & 0x3FFFu) * 9);
    sum[14] += (uint32_t)(x >> 12) + (x >> 13) + (x >> 14) + (x >> 15);
}

int main(void)
{
    uint16_t i, j, x = 11;
    for (i = 0; i < 16; i++)
        sum[i] = 0;
    for (i = 0; i < N; i++)
        for (j = 0; j < N; j++)
            counts((uint8_t)i, (uint8_t)j);
    for (i = 0; i <= 20; i++)
        for (j = 0; j < 8; j++) {
            shifts(x, (uint8_t)(x >> 5), (uint8_t)i);
            x = (uint16_t)(x + 40503u);
        }
    for (i = 0; i < 256; i++)
        bytes((uint8_t)i);
    for (i = 0; i < 300; i++) {
        products(x);
        x = (uint16_t)(x + 40503u);
    }
    products(0xFFFFu);
    sum[15] = 1;
    for (i = 0; i < 16; i++)
        out[i] = sum[i];
    return 0;
}
