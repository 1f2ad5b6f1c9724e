/* Static functions that call others without looping: a recursion of one
   argument, which comes in a register, keeps what it needs after a call on
   the stack and has no frame; one of two arguments, and one of three,
   which come on the stack; a function of four byte arguments, whose calls
   take them off again, some with a value to keep, some not. */
#include <stdint.h>

volatile uint32_t out[16];

static uint16_t calls;

static uint16_t climb(uint8_t n)
{
    calls++;
    if (n < 3)
        return (uint16_t)(n + 1u);
    return (uint16_t)(climb((uint8_t)(n - 1)) + climb((uint8_t)(n - 3)) * 3u);
}

static uint16_t tree(uint8_t n, uint16_t k)
{
    calls++;
    if (n < 2)
        return (uint16_t)(n + k);
    return (uint16_t)(tree((uint8_t)(n - 1), k) + tree((uint8_t)(n - 2), (uint16_t)(k ^ n)));
}

static uint16_t moves;

static void step(uint8_t n, uint8_t from, uint8_t to, uint8_t via)
{
    moves = (uint16_t)((uint16_t)(moves << 3) ^ (uint16_t)(moves >> 13) ^ (uint16_t)(n << 4 | from << 2 | to) ^ via);
}

static uint16_t towers(uint8_t n, uint8_t from, uint8_t to, uint8_t via)
{
    if (n == 0)
        return 0;
    step(n, from, to, via);
    towers((uint8_t)(n - 1), from, via, to);
    step(n, to, from, via);
    return (uint16_t)(towers((uint8_t)(n - 1), via, to, from) + 1u);
}

static uint32_t three(uint16_t a, uint16_t b, uint8_t c)
{
    if (c == 0)
        return (uint32_t)a * b;
    return three(b, (uint16_t)(a + c), (uint8_t)(c - 1)) + three((uint16_t)(a ^ b), b, (uint8_t)(c - 1)) + c;
}

int main(void)
{
    uint8_t i;
    /* The host runs main once for each build: the counts start again. */
    calls = 0;
    moves = 0;
    out[0] = tree(12, 3);
    out[1] = calls;
    out[2] = tree(1, 0xFFFF);
    out[3] = (uint32_t)tree(7, 0x8000) << 16 | climb(14);
    out[4] = towers(6, 0, 2, 1);
    out[5] = moves;
    out[6] = towers(1, 3, 1, 2);
    out[7] = moves;
    out[8] = three(7, 9, 5);
    out[9] = three(0xFFFF, 0xFFFF, 2);
    for (i = 0; i < 6; i++)
        out[10 + i] = (uint32_t)tree(i, i) << 16 | tree((uint8_t)(i + 3), 0);
    return 0;
}
