/* Internal: log tags of the runtime helpers. */
#ifndef OSTREL_SRC_RUNTIME_VO_CIPR_INTERNAL_H
#define OSTREL_SRC_RUNTIME_VO_CIPR_INTERNAL_H

#define CIPR_ALLOC_TAG "CIPR_ALLOC[XOS]"
#define CIPR_STRING_TAG "CIPR_STRING[XOS]"

/* Callers pass their own names as text; a missing one must not reach %s. */
#define CIPR_TEXT(text) ((text) != nullptr ? (text) : "")

#endif
