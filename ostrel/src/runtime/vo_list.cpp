/* A singly linked list of borrowed pointers; regions of a buffer hang off
 * their parent in one. */
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_list.h>
#include <ostrel/vo_log_common.h>

#include "vo_cipr_internal.h"

namespace {

// Shared by prepend and append. next stays null because vo_list_create zeroes the element.
vo_list* newElement(void* data)
{
    vo_list* const element = vo_list_create();
    if (element == nullptr) {
        vo_log_common_debug(VO_LOG_COMMON_ERROR, VO_LIST_TAG, "could not create new list element");
        return nullptr;
    }
    element->data = data;
    return element;
}

} // namespace

extern "C" {

// calloc starts data and next as null. Each element counts as one tracked allocation.
vo_list* vo_list_create(void)
{
    return static_cast<vo_list*>(vo_cipr_calloc(1, sizeof(vo_list), "vo_list_create", __FILE__, __LINE__));
}

// Frees only this element; the rest of the chain and the data it points to are left alone.
void vo_list_destroy(vo_list* element)
{
    if (element != nullptr)
        vo_cipr_free(element, "vo_list_destroy");
}

// *list may be null for an empty list. The same data may be added more than once.
int vo_list_prepend(vo_list** list, void* data)
{
    if (list == nullptr)
        return OSTREL_ERR_ARGUMENT;
    vo_list* const element = newElement(data);
    if (element == nullptr)
        return OSTREL_ERR_NO_MEMORY;
    element->next = *list;
    *list = element;
    return OSTREL_OK;
}

int vo_list_append(vo_list** list, void* data)
{
    if (list == nullptr)
        return OSTREL_ERR_ARGUMENT;
    vo_list* const element = newElement(data);
    if (element == nullptr)
        return OSTREL_ERR_NO_MEMORY;
    // Walking the link pointers rather than the elements lets an empty list and a filled one share
    // the same path, at a cost linear in the length.
    vo_list** end = list;
    while (*end != nullptr)
        end = &(*end)->next;
    *end = element;
    return OSTREL_OK;
}

int vo_list_contains(const vo_list* list, const void* data)
{
    for (const vo_list* element = list; element != nullptr; element = element->next)
        if (element->data == data)
            return 1;
    return 0;
}

// Index 0 is the head. An index past the end answers null, the same as an element whose data is
// null.
void* vo_list_data_at(const vo_list* list, unsigned int index)
{
    const vo_list* element = list;
    for (unsigned int i = 0; element != nullptr && i < index; ++i)
        element = element->next;
    return element != nullptr ? element->data : nullptr;
}

// Only the first element that holds data is unlinked and freed; the data itself is not freed.
// Returns 1 on removal, 0 otherwise.
int vo_list_remove(vo_list** list, const void* data)
{
    if (list == nullptr)
        return 0;
    for (vo_list** link = list; *link != nullptr; link = &(*link)->next) {
        vo_list* const element = *link;
        if (element->data == data) {
            *link = element->next;
            vo_list_destroy(element);
            return 1;
        }
    }
    return 0;
}

// Counted by walking the whole chain each time.
unsigned int vo_list_length(const vo_list* list)
{
    unsigned int length = 0;
    for (const vo_list* element = list; element != nullptr; element = element->next)
        ++length;
    return length;
}

} /* extern "C" */
