/* tavikcfg.c: the kernel configuration of this project, the project's own
   copy: the size of the task table (TAVIK_TASKS, smaller with the mini
   configuration). */
#define TAVIK_CONFIG_SOURCE
#include <tavik.h>

#ifndef TAVIK_TASKS
#ifdef TAVIK_MINI
#define TAVIK_TASKS 2
#else
#define TAVIK_TASKS 8
#endif
#endif

struct tavik_task tavik_tasks[TAVIK_TASKS];
const int tavik_task_count = TAVIK_TASKS;
