/* Programs that once stopped the code generator or came out wrong at
   some optimisation level: a 16-tap Q15 filter whose 16-bit products lost
   their high byte with -globalopt; a frame beyond IX's reach where a call's
   result in a spill slot was overwritten before it was read; a byte value
   with every register pair busy; const-qualified results of every width;
   a pointer read through IY after another one, one long block, and a
   32-bit byte swap written out at its call over a call's result, whose
   value took a register pair that its other uses then found reused. */
#include <stdint.h>
#include "conf.h"

static volatile uint16_t result;

#define NTAPS 16
#define NSAMP 64
static int16_t coef[NTAPS];
static int16_t x[NSAMP];
static int16_t y[NSAMP];
static uint32_t seed;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint16_t rnd(void)
{
    seed = seed * 1664525UL + 1013904223UL;
    return (uint16_t)(seed >> 16);
}

static int16_t sat16(int32_t v)
{
    if (v > 32767L)
        return 32767;
    if (v < -32768L)
        return -32768;
    return (int16_t)v;
}

static void make_coef(void)
{
    uint8_t k;
    int16_t t;
    for (k = 0; k < NTAPS; k++) {
        t = (int16_t)(k < NTAPS / 2 ? k + 1 : NTAPS - k);      /* 1..8, 8..1: sum 72 */
        coef[k] = (int16_t)(t * 455);                           /* 72 * 455 = 32760 */
    }
    coef[2] = (int16_t)-coef[2];
    coef[13] = (int16_t)-coef[13];
}

static void make_input(void)
{
    uint8_t n;
    int32_t v;
    for (n = 0; n < NSAMP; n++) {
        v = (int32_t)n * 1100L - 35000L;                        /* sawtooth */
        v += (n & 8) ? 9000L : -9000L;                          /* square wave */
        v += (int32_t)(rnd() & 0x0FFFu) - 2048L;                /* noise */
        x[n] = sat16(v);
    }
}

static void fir(void)
{
    uint8_t n, k;
    int32_t acc;
    for (n = 0; n < NSAMP; n++) {
        acc = 0;
        for (k = 0; k < NTAPS && k <= n; k++)
            acc += (int32_t)coef[k] * x[n - k];
        acc += 0x4000L;
        acc >>= 15;
        y[n] = sat16(acc);
    }
}

static uint16_t fir_checksum(void)
{
    uint8_t n;
    uint16_t h = 0;
    uint32_t energy = 0;
    int16_t v;

    seed = 777UL;
    make_coef();
    make_input();
    fir();
    for (n = 0; n < NSAMP; n++) {
        v = y[n];
        h = mix(h, (uint16_t)v);
        energy += (uint32_t)((int32_t)v * v) >> 6;
    }
    h = mix(h, (uint16_t)energy);
    h = mix(h, (uint16_t)(energy >> 16));
    result = h;
    return result;
}

int32_t g_3[2];
int32_t g_70[2];
int8_t g_110;
uint16_t g_141[5] = {1, 1, 1, 1, 1};

uint8_t mod8(uint8_t a, uint8_t b) { return b == 0 ? a : a % b; }
int32_t add32(int32_t a, int32_t b) { return a + b; }
void use(int32_t x) { (void)x; }

uint8_t func_1(void)
{
  int32_t l_2[2][6] = {{0}};
  uint32_t big[42];
  int32_t *q = &g_70[1];
  for (; g_3[1] >= 0; g_3[1] -= 1) {
    int32_t t;
    int8_t *p = &g_110;
    if (mod8(t = add32(l_2[1][0], 0), *p) && (l_2[g_3[1]][0] || big))
      return 0;
  }
  use(g_3[1]);
  *q = g_141[3] = 0;
  return 1;
}


static signed char sc = 100;
static int sq = 7, sx = 12, sg = 0;
static int all_pairs_busy(void)
{
  signed char *p = &sc;
  return ((*p &= sq, sx) > 9) >= sg;
}

static const int8_t r8(void) { return -5; }
static const uint16_t r16(int v) { return (uint16_t)(v * 1000); }
static const int32_t r32(int32_t v) { return v * 3; }
static const char rc(void) { return 'q'; }

struct point {
  int x, y;
};
static int array_of[4] = {5, 10, 15, 20};
static struct point a_point = {0, -7};
int *first = array_of;
struct point *second = &a_point;

/* One long block, walked by the data-flow optimiser more often than it
   walks a block again: a move it took back relied on a register whose load
   a later rule of the same walk then moved away (-noopt). */
struct blk { unsigned m0; unsigned m1; unsigned m2; };
static short bg1 = ((short)110);
static unsigned long bchk = 7;
static struct blk bgsa[2][3] = {{{0u, 94u, 66u}, {16777213u, 13426250u, 15516668u}, {6606386u, 16777214u, 23u}}, {{9649175u, 0u, 3104845u}, {16777215u, 379696u, 188u}, {4455849u, 2u, 98u}}};

static unsigned long one_long_block(void)
{
  unsigned l0;
  unsigned long l1;
  unsigned char l2;
  int la[4];
  struct blk ls[2][3] = {{{16777214u, 14197438u}}, {{16777215u, 2u}, {74u}}};
  struct blk lr = ls[1][0];
  short *lp0 = &bg1;
  unsigned long *lp1 = &l1;
  l0 = 0;
  l1 = 0;
  l2 = 0;
  la[0] = 0;
  la[1] = 0;
  la[2] = 0;
  la[3] = 0;
  bchk = bchk * 31UL + (unsigned long)l0;
  bchk = bchk * 31UL + (unsigned long)l1;
  bchk = bchk * 31UL + (unsigned long)l2;
  bchk = bchk * 31UL + (unsigned long)ls[0][0].m0;
  bchk = bchk * 31UL + (unsigned long)ls[0][0].m1;
  bchk = bchk * 31UL + (unsigned long)ls[0][0].m2;
  bchk = bchk * 31UL + (unsigned long)ls[0][1].m0;
  bchk = bchk * 31UL + (unsigned long)ls[0][1].m1;
  bchk = bchk * 31UL + (unsigned long)ls[0][1].m2;
  bchk = bchk * 31UL + (unsigned long)ls[0][2].m0;
  bchk = bchk * 31UL + (unsigned long)ls[0][2].m1;
  bchk = bchk * 31UL + (unsigned long)ls[0][2].m2;
  bchk = bchk * 31UL + (unsigned long)ls[1][0].m0;
  bchk = bchk * 31UL + (unsigned long)ls[1][0].m1;
  bchk = bchk * 31UL + (unsigned long)ls[1][0].m2;
  bchk = bchk * 31UL + (unsigned long)ls[1][1].m0;
  bchk = bchk * 31UL + (unsigned long)ls[1][1].m1;
  bchk = bchk * 31UL + (unsigned long)ls[1][1].m2;
  bchk = bchk * 31UL + (unsigned long)ls[1][2].m0;
  bchk = bchk * 31UL + (unsigned long)ls[1][2].m1;
  bchk = bchk * 31UL + (unsigned long)ls[1][2].m2;
  bchk = bchk * 31UL + (unsigned long)lr.m0;
  bchk = bchk * 31UL + (unsigned long)lr.m1;
  bchk = bchk * 31UL + (unsigned long)lr.m2;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][0].m0;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][0].m1;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][0].m2;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][1].m0;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][1].m1;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][1].m2;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][2].m0;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][2].m1;
  bchk = bchk * 31UL + (unsigned long)bgsa[0][2].m2;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][0].m0;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][0].m1;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][0].m2;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][1].m0;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][1].m1;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][1].m2;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][2].m0;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][2].m1;
  bchk = bchk * 31UL + (unsigned long)bgsa[1][2].m2;
  return bchk;
}



uint32_t swap_source(void) { return 0x1234C7DAUL; }

static uint32_t bswap(uint32_t x)
{
  return (x >> 24) | ((x >> 8) & 0x0000FF00UL) | ((x << 8) & 0x00FF0000UL) | (x << 24);
}

static volatile uint16_t swapped;
void byte_swap(void)
{
  swapped = (uint16_t)(bswap(swap_source()) >> 8);
}

int main(void)
{
  int r;
  show("fir", fir_checksum());
  r = func_1();
  show("func_1", r);
  show("g_141[3]", g_141[3]);
  show("g_3[1]", g_3[1]);
  show("all pairs busy", all_pairs_busy());
  show("sc", sc);
  show("results", r8() + r16(70) + r32(100000) + rc());
  show("first", first[0] + first[3]);
  show("second", second->x * 100 + second->y);
  showx("one long block", one_long_block());
  byte_swap();
  showx("byte swap", swapped);
  return 0;
}
