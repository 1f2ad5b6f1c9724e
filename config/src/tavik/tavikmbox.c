/* tavikmbox.c: Tavik mailboxes, a queue of TAVIK_MBOX_SLOTS messages
   (component Sync, feature Mailboxes; the project uses this file where it
   is installed). */
#include <tavik.h>

void tavik_mbox_init(tavik_mbox *m)
{
  m->head = 0;
  m->used = 0;
}

void tavik_mbox_post(tavik_mbox *m, void *message)
{
  while (m->used == TAVIK_MBOX_SLOTS)
    tavik_yield();
  m->slot[(m->head + m->used) % TAVIK_MBOX_SLOTS] = message;
  m->used++;
}

void *tavik_mbox_wait(tavik_mbox *m)
{
  void *message;
  while (m->used == 0)
    tavik_yield();
  message = m->slot[m->head];
  m->head = (m->head + 1) % TAVIK_MBOX_SLOTS;
  m->used--;
  return message;
}
