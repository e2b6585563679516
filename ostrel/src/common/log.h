/* Internal: the library's log tag and the macro that logs under it, for
 * every area whose messages carry "OSTREL[XOS]". Areas with a tag of their
 * own (the parser, the formats, the runtime) define it beside their code. */
#ifndef OSTREL_SRC_COMMON_LOG_H
#define OSTREL_SRC_COMMON_LOG_H

#include <ostrel/vo_log_common.h>

#include "runtime/log_listening.h"

#define OSTREL_TAG "OSTREL[XOS]"

#define OSTREL_LOG(level, ...) vo_log_common_debug((level), OSTREL_TAG, __VA_ARGS__)

/* The same, its arguments evaluated only when a sink listens: for trace
 * lines of a walk over a growing graph whose arguments take work (a node
 * description searches the node's parent for its name). */
#define OSTREL_LOG_HEARD(level, ...) \
    do { \
        if (::Ostrel::runtime::logListening()) \
            OSTREL_LOG((level), __VA_ARGS__); \
    } while (0)

#endif
