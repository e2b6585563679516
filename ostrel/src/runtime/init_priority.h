/* Internal: the order in which the library's process-wide tables are built
 * at load, and logging started last. Lower runs first; all run before any
 * host code can call in. It lives in the lowest layer because the runtime
 * (the logging start) needs it as much as the areas above. */
#ifndef OSTREL_SRC_RUNTIME_INIT_PRIORITY_H
#define OSTREL_SRC_RUNTIME_INIT_PRIORITY_H

#define OSTREL_INIT_FORMATS 201
#define OSTREL_INIT_KEY_MAP 202
#define OSTREL_INIT_GENERATIONS 203
#define OSTREL_INIT_LOGGING 204

#define OSTREL_INIT_ORDER(n) __attribute__((init_priority(n)))

#endif
