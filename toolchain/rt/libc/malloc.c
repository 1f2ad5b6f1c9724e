/* The allocator: malloc, calloc, realloc and free.

   The heap begins at __heapbot, the first byte after everything the link
   placed, and grows upwards towards the stack; a request that would come
   within 256 bytes of the stack pointer fails with NULL (and ENOMEM).
   Blocks carry a header with their size in header units; free blocks form
   a list in address order, merged with their neighbours, and the block
   at the end of the heap gives its room back to the stack. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#ifdef __MULTITHREAD
__stackargs void __kernel_lock(int lock);
__stackargs void __kernel_unlock(int lock);
#define LOCK() __kernel_lock(0)
#define UNLOCK() __kernel_unlock(0)
#else
#define LOCK()
#define UNLOCK()
#endif

typedef struct header {
  size_t units;        /* the block's size with its header, in units */
  struct header *next; /* the next free block (free blocks only) */
} header;

#define UNIT sizeof(header)
#define STACK_GAP 256

extern char _heapbot[];
static header *freelist;
static char *end; /* the first byte after the heap's last block */

/* The highest address the heap may reach: 256 bytes below the stack. */
#ifdef __VEXA__
static char *ceiling(void)
{
  char here;
  return &here - STACK_GAP;
}
#else
__stackargs char *__heap_ceiling(void);
#define ceiling() __heap_ceiling()
#endif

/* Units for n bytes plus the header; 0 when that does not fit a size_t. */
static size_t unitsFor(size_t n)
{
  if (n > (size_t)-1 - 2 * UNIT)
    return 0;
  return (n + UNIT - 1) / UNIT + 1;
}

static void *take(size_t units)
{
  header **link;
  header *b;
  char *top;
  if (!end)
    end = _heapbot;
  for (link = &freelist; (b = *link) != NULL; link = &b->next) {
    if (b->units == units) {
      *link = b->next;
      return b + 1;
    }
    if (b->units > units) {
      /* The tail of the block goes to the caller. */
      b->units -= units;
      b += b->units;
      b->units = units;
      return b + 1;
    }
  }
  top = ceiling();
  if (end > top || (size_t)(top - end) / UNIT < units)
    return NULL;
  b = (header *)end;
  b->units = units;
  end += units * UNIT;
  return b + 1;
}

static void release(header *b)
{
  header **link = &freelist;
  header *before = NULL;
  header *after;
  while ((after = *link) != NULL && after < b) {
    before = after;
    link = &after->next;
  }
  b->next = after;
  *link = b;
  if (after && b + b->units == after) {
    b->units += after->units;
    b->next = after->next;
  }
  if (before && before + before->units == b) {
    before->units += b->units;
    before->next = b->next;
    b = before;
  }
  if ((char *)(b + b->units) == end) {
    /* The last block gives its room back; it is the list's last. */
    end = (char *)b;
    if (before == b) {
      for (link = &freelist; *link != b; link = &(*link)->next)
        ;
    }
    *link = NULL;
  }
}

__stackargs void *malloc(size_t size)
{
  size_t units = unitsFor(size);
  void *p = NULL;
  if (units) {
    LOCK();
    p = take(units);
    UNLOCK();
  }
  if (!p)
    errno = ENOMEM;
  return p;
}

__stackargs void free(void *p)
{
  if (!p)
    return;
  LOCK();
  release((header *)p - 1);
  UNLOCK();
}

__stackargs void *calloc(size_t count, size_t size)
{
  void *p;
  if (size && count > (size_t)-1 / size) {
    errno = ENOMEM;
    return NULL;
  }
  p = malloc(count * size);
  if (p)
    memset(p, 0, count * size);
  return p;
}

/* Shrinks in place; grows into a new block, keeping the old one when
   there is no room. */
__stackargs void *realloc(void *p, size_t size)
{
  header *b;
  size_t units;
  void *q;
  if (!p)
    return malloc(size);
  if (!size) {
    free(p);
    return NULL;
  }
  units = unitsFor(size);
  if (!units) {
    errno = ENOMEM;
    return NULL;
  }
  b = (header *)p - 1;
  if (units <= b->units) {
    if (b->units - units >= 2) {
      LOCK();
      (b + units)->units = b->units - units;
      b->units = units;
      release(b + units);
      UNLOCK();
    }
    return p;
  }
  q = malloc(size);
  if (q) {
    memcpy(q, p, (b->units - 1) * UNIT);
    free(p);
  }
  return q;
}
