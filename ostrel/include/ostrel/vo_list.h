/* A singly linked list of pointers. A list is the pointer to its first
 * element, null when empty; the list never owns the data it points to.
 * Elements come from the tracked allocation (vo_cipr.h). */
#ifndef OSTREL_VO_LIST_H
#define OSTREL_VO_LIST_H

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vo_list {
    void* data;
    struct vo_list* next;
} vo_list;

/* A zeroed element, null when the allocation fails. */
OSTREL_EXPORT vo_list* vo_list_create(void);
/* Releases one element (not the rest of the list, not the data). */
OSTREL_EXPORT void vo_list_destroy(vo_list* element);

/* Both answer OSTREL_ERR_ARGUMENT for a null `list`, OSTREL_ERR_NO_MEMORY
 * when no element can be made, else 0. */
OSTREL_EXPORT int vo_list_prepend(vo_list** list, void* data);
OSTREL_EXPORT int vo_list_append(vo_list** list, void* data);

/* 1 when some element holds `data`, else 0. */
OSTREL_EXPORT int vo_list_contains(const vo_list* list, const void* data);
/* The data of the element at zero-based `index`; null past the end. */
OSTREL_EXPORT void* vo_list_data_at(const vo_list* list, unsigned int index);
/* Unlinks and releases the first element holding `data`: 1, else 0. */
OSTREL_EXPORT int vo_list_remove(vo_list** list, const void* data);
OSTREL_EXPORT unsigned int vo_list_length(const vo_list* list);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_LIST_H */
