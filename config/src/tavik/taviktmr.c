/* taviktmr.c: Tavik software timers (component Timers; copied into the
   project, which may size the timer table with TAVIK_TIMER_SLOTS). */
#include <tavik.h>

#ifndef TAVIK_TIMER_SLOTS
#define TAVIK_TIMER_SLOTS 4
#endif

static tavik_timer *running[TAVIK_TIMER_SLOTS];

void tavik_timer_start(tavik_timer *t, long ticks, void (*expired)(void))
{
  int i;
  t->remaining = ticks;
  t->expired = expired;
  for (i = 0; i < TAVIK_TIMER_SLOTS; i++)
    if (running[i] == 0 || running[i] == t) {
      running[i] = t;
      return;
    }
}

void tavik_timer_tick(void)
{
  int i;
  for (i = 0; i < TAVIK_TIMER_SLOTS; i++) {
    tavik_timer *t = running[i];
    if (t && --t->remaining <= 0) {
      running[i] = 0;
      if (t->expired)
        t->expired();
    }
  }
}
