/* Internal: log tags of the runtime helpers. */
#ifndef OSTREL_SRC_RUNTIME_VO_CIPR_INTERNAL_H
#define OSTREL_SRC_RUNTIME_VO_CIPR_INTERNAL_H

#define CIPR_ALLOC_TAG "CIPR_ALLOC[XOS]"
#define CIPR_STRING_TAG "CIPR_STRING[XOS]"
#define VO_LOG_TAG "VO_LOG[XOS]"
#define CIPR_DUMP_TAG "cipr_dump[XOS]"
#define MEMORY_COMMON_TAG "MEMORY_COMMON[XOS]"
#define VO_LIST_TAG "VO_LIST[XOS]"
#define VO_CIPR_ANDROID_TAG "VO_CIPR_ANDROID[XOS]"

/* Callers pass their own names as text; a missing one must not reach %s. */
#define CIPR_TEXT(text) ((text) != nullptr ? (text) : "")

/* Every buffer function traces its entry with its own name. */
#define MEMORY_COMMON_ENTRY(name) vo_log_common_debug(VO_LOG_COMMON_ENTRY, MEMORY_COMMON_TAG, "E:%s", (name))
#define MEMORY_COMMON_LOG(level, format, ...) vo_log_common_debug((level), MEMORY_COMMON_TAG, format, __VA_ARGS__)

#endif
