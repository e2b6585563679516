/* The runtime context a host creates before it uses the runtime's objects. */
#ifndef OSTREL_VO_CIPR_CONTEXT_H
#define OSTREL_VO_CIPR_CONTEXT_H

#include <stdint.h>

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vo_cipr_context {
    uint64_t reserved;
} vo_cipr_context;

/* A zeroed context from the tracked allocation; null when that fails. */
OSTREL_EXPORT vo_cipr_context* vo_cipr_create(void);
OSTREL_EXPORT void vo_cipr_destroy(vo_cipr_context* context);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_CIPR_CONTEXT_H */
