/* Internal: the log tag of the config tree and its helpers. */
#ifndef OSTREL_SRC_TREE_LOG_H
#define OSTREL_SRC_TREE_LOG_H

#include <ostrel/vo_log_common.h>

#define OSTREL_TAG "OSTREL[XOS]"

#define OSTREL_LOG(level, ...) vo_log_common_debug((level), OSTREL_TAG, __VA_ARGS__)

#endif
