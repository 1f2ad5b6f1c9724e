/* pool: linked lists kept in a pool of structures: nodes taken from a free list and given back to it, kept in
   key order through pointers to the links, looked up and moved to the front, removed where they match, merged,
   and walked with each node's place in the pool worked out from its pointer's distance to the pool's start;
   every walk folded into the result. */
#include <stdint.h>

/* Every item sits either on the free list or on one of the four lists, since its single next field
   serves both. A round drains the free list into sorted lists, moves looked-up items to the front,
   walks the lists, and gives back the items in a key range. The rest is sorted again, merged into
   lists[0], walked and given back, so the next round starts with a full free list. */
volatile uint16_t result;

struct item {
    struct item *next;
    uint16_t key;
    uint8_t count;
    uint8_t owner;
};

#define POOL 40
#define LISTS 4
static struct item pool[POOL];
static struct item *free_list;
static struct item *lists[LISTS];
static uint8_t seen[POOL];
static uint16_t seed;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint16_t rnd(void)
{
    seed = (uint16_t)(seed * 31421u + 6927u);
    return seed;
}

static uint8_t index_of(const struct item *p)
{
    /* Pointer subtraction counts items, not bytes, so p must point into pool; indexes up to 39 fit
       in a byte. */
    return (uint8_t)(p - pool);
}

static void pool_init(void)
{
    struct item **link = &free_list;
    struct item *p;
    for (p = pool; p < pool + POOL; p++) {
        *link = p;
        link = &p->next;
    }
    *link = 0;
}

static struct item *take(void)
{
    struct item *p = free_list;
    /* An empty free list yields null, which ends the drain loop in main. */
    if (p)
        free_list = p->next;
    return p;
}

static void give(struct item *p)
{
    /* Overwrites next, so the caller must have unlinked p or saved its successor first. */
    p->next = free_list;
    free_list = p;
}

static void insert(struct item **link, struct item *n)
{
    /* Passing equal keys keeps items of the same key in order of arrival. */
    while (*link && (*link)->key <= n->key)
        link = &(*link)->next;
    n->next = *link;
    *link = n;
}

static struct item **find_link(struct item **link, uint16_t key)
{
    /* Scans to the end without an early stop, because to_front breaks the key order. The link's
       address is returned so that the caller can unlink the item. */
    for (; *link; link = &(*link)->next)
        if ((*link)->key == key)
            return link;
    return 0;
}

static void to_front(struct item **head, struct item **link)
{
    struct item *p = *link;
    *link = p->next;
    /* Reads *head after the unlinking, so an item that is already first ends up where it was. */
    p->next = *head;
    *head = p;
}

static uint8_t remove_if(struct item **link, uint16_t low, uint16_t high)
{
    uint8_t n = 0;
    while (*link) {
        struct item *p = *link;
        /* The range includes low and excludes high. */
        if (p->key >= low && p->key < high) {
            *link = p->next;
            give(p);
            n++;
        } else {
            /* The link advances only when the item stays; after a removal it already refers to the
               successor. */
            link = &p->next;
        }
    }
    return n;
}

static void sort_list(struct item **head)
{
    struct item *rest = *head, *p;
    *head = 0;
    while (rest) {
        p = rest;
        /* Has to step on before insert rewrites p->next. */
        rest = rest->next;
        insert(head, p);
    }
}

static struct item *merge(struct item *a, struct item *b)
{
    struct item *head = 0, **tail = &head;
    while (a && b) {
        /* Both inputs must be sorted; on equal keys the item from a goes first. */
        if (b->key < a->key) {
            *tail = b;
            b = b->next;
        } else {
            *tail = a;
            a = a->next;
        }
        tail = &(*tail)->next;
    }
    *tail = a ? a : b;
    return head;
}

static uint16_t walk(uint16_t h, const struct item *p)
{
    uint8_t last = 0;
    for (; p; p = p->next) {
        uint8_t at = index_of(p);
        h = mix(h, (uint16_t)(p->key ^ at));
        /* The index step wraps to 8 bits: from place 10 to place 3 it is 249. */
        h = mix(h, (uint16_t)((uint8_t)(at - last) + p->count + (p->owner << 8)));
        if (p->next)
            h = mix(h, (uint16_t)(p->next - p));
        seen[at]++;
        last = at;
    }
    return h;
}

int main(void)
{
    uint8_t round, i, l, hits = 0, removed = 0;
    uint16_t h = 0;
    struct item *p, **link;

    seed = 11;
    for (l = 0; l < LISTS; l++)
        lists[l] = 0;
    for (i = 0; i < POOL; i++)
        seen[i] = 0;
    pool_init();
    for (round = 0; round < 3; round++) {
        while ((p = take()) != 0) {
            /* The top two bits give 0 to 3, one value for each list. */
            l = (uint8_t)(rnd() >> 14);
            p->key = (uint16_t)(rnd() & 0x1FFu);
            p->count = 0;
            p->owner = l;
            insert(&lists[l], p);
        }
        for (i = 0; i < 48; i++) {
            l = (uint8_t)(i & (LISTS - 1));
            /* The cast wraps before the remainder is taken: i = 40 in round 0 gives 280, then 24,
               so slot 24. */
            p = &pool[(uint8_t)(i * 7u + round) % POOL];
            link = find_link(&lists[p->owner], (uint16_t)(p->key + (i & 4u)));
            if (link) {
                (*link)->count++;
                to_front(&lists[p->owner], link);
                hits++;
            }
        }
        for (l = 0; l < LISTS; l++)
            h = walk(h, lists[l]);
        for (l = 0; l < LISTS; l++)
            removed = (uint8_t)(removed + remove_if(&lists[l], (uint16_t)(l * 96u + round * 32u),
                                                    (uint16_t)(l * 96u + round * 32u + 80u)));
        /* Moves to the front have disturbed the order that merge needs. */
        for (l = 0; l < LISTS; l++)
            sort_list(&lists[l]);
        lists[0] = merge(lists[0], lists[1]);
        lists[2] = merge(lists[2], lists[3]);
        lists[0] = merge(lists[0], lists[2]);
        /* These heads still point at items now owned by lists[0]; left set, they would mix with
           the next round's inserts. */
        lists[1] = lists[2] = lists[3] = 0;
        h = walk(h, lists[0]);
        while ((p = lists[0]) != 0) {
            /* The head moves on first, since give reuses p->next for the free list. */
            lists[0] = p->next;
            give(p);
        }
    }
    /* Each slot was visited 3 to 6 times: once per round in the first walk, and again in the
       second if it survived the removal. */
    for (i = 0; i < POOL; i++)
        h = mix(h, seen[i]);
    result = mix(h, (uint16_t)((hits << 8) | removed));
    return 0;
}
