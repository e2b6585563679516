/* The opt-in for the library's own diagnostics. The family logger belongs to
 * the host, which may route it into its own log: by default it hears only the
 * two bounded-copy messages, and the explanation of every record decision is
 * passed on only when asked for. */
#include "cmc_internal.h"

#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>

/* Level set through calvane_set_diagnostics; -1 while it has not been. An
 * atomic, as structures may be built on several threads. */
static atomic_int g_level = -1;

void calvane_set_diagnostics(int level)
{
    atomic_store_explicit(&g_level, level < 0 ? -1 : level, memory_order_relaxed);
}

/* The variable is read on every message, so that it can be switched on late. */
static int environment_level(void)
{
    const char* text = getenv(CALVANE_DIAGNOSTICS_ENV);
    if (text == NULL || *text == '\0')
        return -1;
    char* end = NULL;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0)
        return -1;
    return value > INT_MAX ? INT_MAX : (int)value;
}

int cmc_diagnostics_on(int level)
{
    const int set = atomic_load_explicit(&g_level, memory_order_relaxed);
    if (set >= 0 && level <= set)
        return 1;
    const int env = environment_level();
    return env >= 0 && level <= env;
}

void cmc_diag(int level, const char* format, ...)
{
    if (!cmc_diagnostics_on(level))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vo_log(level, "%s", text);
}
