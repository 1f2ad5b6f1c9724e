/* fsm: a receiver of framed packets, a switch of ten states, over a byte stream from a generator: a frame is two
   sync bytes, an address, a length, a type, a sequence number, the data bytes, a 16-bit checksum (the sum of the
   data bytes and its complement) and an end byte. The generator corrupts some frames and inserts noise between them; the
   receiver counts good frames, bad checksums, wrong addresses, sequence gaps and framing errors. */
#include <stdint.h>

volatile uint16_t result;

enum { HUNT, SYNC2, ADDR, LEN, TYPE, SEQ, DATA, SUM_LO, SUM_HI, END };

#define SYNC_A 0xA5u
#define SYNC_B 0x5Au
#define ETX 0x7Eu
#define MY_ADDR 0x21u

static uint8_t stream[680];
static uint16_t seed;

struct receiver {
    uint8_t state;
    uint8_t len;
    uint8_t got;
    uint8_t type;
    uint8_t seq;
    uint8_t expect_seq;
    uint8_t sum;
    uint8_t sum_lo;
    uint8_t data[32];
    uint16_t good, bad_sum, other_addr, gaps, framing;
    uint16_t payload;
};

static struct receiver rx;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint8_t rnd8(void)
{
    seed = (uint16_t)(seed * 25173u + 13849u);
    return (uint8_t)(seed >> 8);
}

static uint16_t make_stream(void)
{
    uint16_t n = 0;
    uint8_t frame = 0, k, len, sum, b, noise;
    while (n < sizeof stream - 48) {
        noise = (uint8_t)(rnd8() & 3u);
        while (noise--)
            stream[n++] = rnd8();
        len = (uint8_t)((rnd8() & 15u) + 1u);
        stream[n++] = SYNC_A;
        stream[n++] = SYNC_B;
        stream[n++] = (frame & 7u) == 3u ? 0x22u : MY_ADDR;
        stream[n++] = len;
        stream[n++] = (uint8_t)(frame & 3u);
        stream[n++] = (uint8_t)((frame & 15u) == 5u ? frame + 1u : frame);
        sum = 0;
        for (k = 0; k < len; k++) {
            b = rnd8();
            stream[n++] = b;
            sum = (uint8_t)(sum + b);
        }
        if ((frame & 7u) == 6u)
            sum ^= 0x10u;
        stream[n++] = sum;
        stream[n++] = (uint8_t)~sum;
        stream[n++] = (frame & 15u) == 9u ? 0x00u : ETX;
        frame++;
    }
    return n;
}

static void receive(struct receiver *r, uint8_t b)
{
    switch (r->state) {
    case HUNT:
        if (b == SYNC_A)
            r->state = SYNC2;
        break;
    case SYNC2:
        r->state = b == SYNC_B ? ADDR : b == SYNC_A ? SYNC2 : HUNT;
        break;
    case ADDR:
        if (b == MY_ADDR) {
            r->state = LEN;
        } else {
            r->other_addr++;
            r->state = HUNT;
        }
        break;
    case LEN:
        if (b == 0 || b > sizeof r->data) {
            r->framing++;
            r->state = HUNT;
        } else {
            r->len = b;
            r->state = TYPE;
        }
        break;
    case TYPE:
        r->type = b;
        r->state = SEQ;
        break;
    case SEQ:
        r->seq = b;
        r->got = 0;
        r->sum = 0;
        r->state = DATA;
        break;
    case DATA:
        r->data[r->got++] = b;
        r->sum = (uint8_t)(r->sum + b);
        if (r->got == r->len)
            r->state = SUM_LO;
        break;
    case SUM_LO:
        r->sum_lo = b;
        r->state = SUM_HI;
        break;
    case SUM_HI:
        if (r->sum_lo != r->sum || (uint8_t)(b ^ r->sum) != 0xFFu) {
            r->bad_sum++;
            r->state = HUNT;
        } else {
            r->state = END;
        }
        break;
    case END:
        if (b != ETX) {
            r->framing++;
        } else {
            uint8_t k;
            r->good++;
            if (r->seq != r->expect_seq)
                r->gaps++;
            r->expect_seq = (uint8_t)(r->seq + 1u);
            for (k = 0; k < r->len; k++)
                r->payload = mix(r->payload, (uint16_t)(r->data[k] + r->type));
        }
        r->state = HUNT;
        break;
    default:
        r->state = HUNT;
        break;
    }
}

int main(void)
{
    uint16_t i, n;
    uint16_t h;

    seed = 0x1234u;
    n = make_stream();
    for (i = 0; i < n; i++)
        receive(&rx, stream[i]);
    h = mix(rx.payload, rx.good);
    h = mix(h, rx.bad_sum);
    h = mix(h, rx.other_addr);
    h = mix(h, rx.gaps);
    h = mix(h, rx.framing);
    result = h;
    return 0;
}
