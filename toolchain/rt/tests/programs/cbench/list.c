/* list: a singly linked list of structures kept in an array: sorted insertion through a pointer to the link,
   search by key, removal of the nodes with given keys, reversal, and a walk folding every node into the
   result. */
#include <stdint.h>

/* Nodes from a fixed array are linked in ascending key order, looked up, partly removed, and
   walked before and after reversal. The searches run before reverse because find relies on
   ascending keys, while remove_key and walk work in any order. Nodes are never freed: a removed
   one is only unlinked, and its array slot stays readable. */
volatile uint16_t result;

struct node {
    struct node *next;
    uint16_t key;
    uint8_t tag;
    uint8_t hits;
};

#define NODES 32
static struct node pool[NODES];
static struct node *head;
static uint16_t seed;

static uint16_t mix(uint16_t h, uint16_t v)
{
    return (uint16_t)((uint16_t)((uint16_t)(h << 5) | (uint16_t)(h >> 11)) + v);
}

static uint16_t rnd(void)
{
    seed = (uint16_t)(seed * 25173u + 13849u);
    return seed;
}

static void insert_sorted(struct node *n)
{
    /* Holding the address of the link rather than a node lets an empty list or a new first node go
       through the same code. */
    struct node **link = &head;
    /* The strict comparison puts a new node ahead of those with an equal key. */
    while (*link && (*link)->key < n->key)
        link = &(*link)->next;
    n->next = *link;
    *link = n;
}

static struct node *find(uint16_t key)
{
    struct node *p;
    for (p = head; p; p = p->next) {
        if (p->key == key)
            return p;
        /* Keys ascend, so once a larger one is met the key can't follow. */
        if (p->key > key)
            break;
    }
    return 0;
}

static uint8_t remove_key(uint16_t key)
{
    struct node **link = &head;
    while (*link) {
        /* Unlinks only the first match; later nodes with the same key stay. */
        if ((*link)->key == key) {
            *link = (*link)->next;
            return 1;
        }
        link = &(*link)->next;
    }
    return 0;
}

static void reverse(void)
{
    struct node *prev = 0, *cur = head, *next;
    while (cur) {
        /* Must be saved before the next line overwrites the only way on to the rest of the list. */
        next = cur->next;
        cur->next = prev;
        prev = cur;
        cur = next;
    }
    head = prev;
}

static uint16_t walk(uint16_t h)
{
    struct node *p;
    uint8_t count = 0;
    for (p = head; p; p = p->next) {
        h = mix(h, p->key);
        h = mix(h, (uint16_t)(p->tag + p->hits));
        count++;
    }
    return mix(h, count);
}

int main(void)
{
    uint8_t i, found = 0, removed = 0;
    uint16_t h;
    struct node *p;

    seed = 7;
    head = 0;
    for (i = 0; i < NODES; i++) {
        pool[i].key = (uint16_t)(rnd() & 0x3FFu);
        pool[i].tag = i;
        pool[i].hits = 0;
        insert_sorted(&pool[i]);
    }
    for (i = 0; i < 40; i++) {
        /* Odd i asks for the key plus one, which is found only if another node happens to hold it:
           i = 7 picks slot 35 % 32 = 3 and searches for its key + 1. */
        p = find((uint16_t)(pool[(uint8_t)(i * 5u) % NODES].key + (i & 1u)));
        if (p) {
            p->hits++;
            found++;
        }
    }
    h = walk(0);
    for (i = 0; i < NODES; i += 3)
        removed = (uint8_t)(removed + remove_key(pool[i].key));
    reverse();
    h = walk(h);
    reverse();
    h = walk(h);
    result = mix(h, (uint16_t)((found << 8) | removed));
    return 0;
}
