/* Frames larger than an index register's displacement reaches: 32- and
   24-bit values whose bytes lie all within reach, partly beyond it and all
   beyond, on the arguments' side (after a structure passed by value) and
   on the locals' side (after an array), shifted right by 1, 2 and 8,
   signed and unsigned, combined with constants by AND, OR and XOR, and
   added to. Wrapping is written with a mask and signed values are made from
   their 32-bit patterns, so a host whose long or int is wider prints the
   same. */
#include <stdio.h>

#define WRAP 0xFFFFFFFFUL

static unsigned long acc;

static void mix(unsigned long v)
{
  acc = ((acc << 5) ^ (acc >> 27) ^ (v & WRAP)) & WRAP;
}

static long signed32(unsigned long v)
{
  v &= WRAP;
  return (v & 0x80000000UL) ? -(long)((~v & WRAP) + 1UL) : (long)v;
}

/* The operations on one unsigned long, one long and one int, each result
   folded into acc. */
#define OPERATE(u, s, w)                  \
  u = u >> 1; mix(u);                     \
  u = u >> 2; mix(u);                     \
  s = s >> 1; mix((unsigned long)s);      \
  s = s >> 2; mix((unsigned long)s);      \
  w = w >> 1; mix((unsigned long)w);      \
  u = u & 0x00F0F0F0UL; mix(u);           \
  u = u | 0x12000034UL; mix(u);           \
  u = u ^ 0xEDB88320UL; mix(u);           \
  u = (u + 0x01020304UL) & WRAP; mix(u);  \
  s = s ^ 0x7F00FF00L; mix((unsigned long)s); \
  s = s >> 8; mix((unsigned long)s);      \
  u = u >> 8; mix(u);                     \
  w = w & 0x5A5A5A; mix((unsigned long)w); \
  w = w | 0x010101; mix((unsigned long)w); \
  w = w ^ 0x00FF00; mix((unsigned long)w); \
  w = w + 12345; mix((unsigned long)w);

/* The arguments' side: after a structure of PAD bytes the long, the
   unsigned long and the int come to lie at the edge of reach. The locals'
   side: after an array of PAD bytes, copies of them. */
#define FUNCTION(name, PAD)                                           \
  struct name##_block { char b[PAD]; };                               \
  static void name(struct name##_block x, long s, unsigned long u, int w) \
  {                                                                   \
    unsigned char pad[PAD];                                           \
    unsigned long lu;                                                 \
    long ls;                                                          \
    int lw, k;                                                        \
    for (k = 0; k < PAD; k++) pad[k] = (unsigned char)(k + x.b[PAD - 1]); \
    lu = u ^ 0x0F0F0F0FUL;                                            \
    ls = signed32((unsigned long)s ^ 0x80808080UL);                   \
    lw = w ^ 0x2AAAAA;                                                \
    OPERATE(u, s, w)                                                  \
    OPERATE(lu, ls, lw)                                               \
    mix((unsigned long)pad[PAD - 1] + (unsigned long)pad[0]);         \
  }

FUNCTION(edge114, 114)
FUNCTION(edge120, 120)
FUNCTION(far150, 150)

/* The int first: its three bytes across the edge. */
struct int_block { char b[120]; };
static void int_edge(struct int_block x, int w, long s, unsigned long u)
{
  OPERATE(u, s, w)
  mix((unsigned long)x.b[0]);
}

int main(void)
{
  static struct edge114_block b114;
  static struct edge120_block b120;
  static struct far150_block b150;
  static struct int_block bint;
  unsigned long seed = 0x89ABCDEFUL;
  int n;

  for (n = 0; n < 4; n++) {
    long s = signed32(seed ^ 0x5555AAAAUL);
    int w = (int)(seed & 0x3FFFFF) - (n & 1 ? 0x200000 : 0);
    b114.b[113] = b120.b[119] = (char)n;
    b150.b[149] = (char)(n + 1);
    acc = 1;
    edge114(b114, s, seed, w);
    printf("%d 114 %08lx", n, acc);
    acc = 1;
    edge120(b120, s, seed, w);
    printf(" 120 %08lx", acc);
    acc = 1;
    far150(b150, s, seed, w);
    printf(" 150 %08lx", acc);
    acc = 1;
    int_edge(bint, w, s, seed);
    printf(" int %08lx\n", acc);
    seed = (seed * 1103515245UL + 12345UL) & WRAP;
  }
  return 0;
}
