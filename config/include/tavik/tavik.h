/* tavik.h: Tavik, the real-time kernel of the Vexa family.

   A project that uses the kernel (Project Settings, or the Middleware
   options "usetavik" and "tavikcomps") gets this folder on its include
   path, a copy of tavikcfg.c among its sources, the kernel's libraries and
   the defines of the components and features it chose:
     _TAVIK               always; TAVIK_MINI with the mini configuration
     TAVIK_COOPERATIVE    tasks switch only in tavik_yield (component Tasks)
     TAVIK_SEMAPHORES     tavik_sem_* (component Sync, feature Semaphores)
     TAVIK_MAILBOXES      tavik_mbox_* (component Sync, feature Mailboxes)
     TAVIK_TIMERS         tavik_timer_* (component Timers)
   Scheduling is cooperative and round-robin: a task runs until it yields
   (a semaphore or mailbox that has to wait yields for it). */
#ifndef TAVIK_H
#define TAVIK_H

/* One entry of the task table (tavikcfg.c); the kernel's assembly reads
   the saved stack pointer at offset 0. */
struct tavik_task {
  void *sp;
  int state;
};
/* The table's definition (tavikcfg.c) leaves these out: it sizes the
   table itself. */
#ifndef TAVIK_CONFIG_SOURCE
extern struct tavik_task tavik_tasks[];
extern const int tavik_task_count;
#endif

void tavik_init(void);
/* The task's number; -1 when the task table is full. entry never returns;
   stack_top is the first byte above the task's stack. */
int tavik_create(void (*entry)(void), void *stack_top);
void tavik_yield(void);
/* Runs task 0 and never returns while any task was created. */
void tavik_start(void);
int tavik_self(void);

typedef struct {
  int count;
} tavik_sem;
void tavik_sem_init(tavik_sem *s, int count);
void tavik_sem_take(tavik_sem *s);
void tavik_sem_give(tavik_sem *s);

#define TAVIK_MBOX_SLOTS 4
typedef struct {
  void *slot[TAVIK_MBOX_SLOTS];
  int head;
  int used;
} tavik_mbox;
void tavik_mbox_init(tavik_mbox *m);
void tavik_mbox_post(tavik_mbox *m, void *message);
void *tavik_mbox_wait(tavik_mbox *m);

/* Software timers counted in calls of tavik_timer_tick (from a timer
   interrupt or a polling loop). */
typedef struct {
  long remaining;
  void (*expired)(void);
} tavik_timer;
void tavik_timer_start(tavik_timer *t, long ticks, void (*expired)(void));
void tavik_timer_tick(void);

#endif
