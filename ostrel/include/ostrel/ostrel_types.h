/* Basic types and status codes shared by every part of libostrel. */
#ifndef OSTREL_TYPES_H
#define OSTREL_TYPES_H

#include <stdint.h>

typedef uint32_t uint32;

/* Every operation answers with one of these; 0 is success and every error
 * is a distinct negative power of two. The runtime layer uses the same.
 *
 * No operation lets std::bad_alloc out: when memory runs out it answers
 * OSTREL_ERR_NO_MEMORY or, where it answers no status, its failure value
 * (null, false, an empty text, -1, key 0) and logs "<operation>: No memory". */
typedef int ostrel_status_t;

#define OSTREL_OK 0
#define OSTREL_ERR_GENERAL (-2)
#define OSTREL_ERR_NO_MEMORY (-4)
#define OSTREL_ERR_DATA (-8)
#define OSTREL_ERR_INTERNAL (-16)
#define OSTREL_ERR_ARGUMENT (-32)
#define OSTREL_ERR_NO_ENTRY (-64)
#define OSTREL_ERR_END (-256)
#define OSTREL_ERR_EXISTS (-512)
#define OSTREL_ERR_NOT_READY (-1024)
#define OSTREL_ERR_NOT_IMPLEMENTED (-2048)

#endif /* OSTREL_TYPES_H */
