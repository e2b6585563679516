/* Internal: the library's log tag and the macro that logs under it, for
 * every area whose messages carry "OSTREL[XOS]". Areas with a tag of their
 * own (the parser, the formats, the runtime) define it beside their code. */
#ifndef OSTREL_SRC_COMMON_LOG_H
#define OSTREL_SRC_COMMON_LOG_H

#include <ostrel/vo_log_common.h>

#define OSTREL_TAG "OSTREL[XOS]"

#define OSTREL_LOG(level, ...) vo_log_common_debug((level), OSTREL_TAG, __VA_ARGS__)

#endif
