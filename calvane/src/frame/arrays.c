/* Copies of little-endian arrays out of a record into arrays of their own,
 * or into the block of their section, for the sections that outlive their
 * record. Callers have checked that the source lies inside the record. */
#include "cmc_internal.h"

#include <string.h>

/* Each copy sets *out to NULL before anything else, so on a zero count (which allocates nothing
   and still returns ok) or on failure the caller holds NULL and can free it unchecked. */
int cmc_copy_u16(uint16_t** out, const uint8_t* src, size_t count)
{
    *out = NULL;
    if (count == 0)
        return cmc_result_ok;
    uint16_t* values = malloc(2 * count);
    if (values == NULL)
        return cmc_result_no_memory;
    cmc_read_u16s(values, src, count);
    *out = values;
    return cmc_result_ok;
}

int cmc_copy_u32(uint32_t** out, const uint8_t* src, size_t count)
{
    *out = NULL;
    if (count == 0)
        return cmc_result_ok;
    uint32_t* values = malloc(4 * count);
    if (values == NULL)
        return cmc_result_no_memory;
    cmc_read_u32s(values, src, count);
    *out = values;
    return cmc_result_ok;
}

int cmc_copy_bytes(uint8_t** out, const uint8_t* src, size_t count)
{
    *out = NULL;
    if (count == 0)
        return cmc_result_ok;
    uint8_t* bytes = malloc(count);
    if (bytes == NULL)
        return cmc_result_no_memory;
    memcpy(bytes, src, count);
    *out = bytes;
    return cmc_result_ok;
}

void* cmc_alloc_section(size_t head, uint64_t tail, cmc_carve* carve)
{
    const uint64_t start = cmc_round8(head);
    /* The tail is refused when the head as cmc_round8 gives it plus the tail would not fit in
       size_t, so the malloc size below cannot wrap. */
    if (tail > SIZE_MAX - start)
        return NULL;
    uint8_t* block = malloc((size_t)(start + tail));
    if (block == NULL)
        return NULL;
    /* Only the head is zeroed; each carve below fills or zeroes what it hands out of the tail. */
    memset(block, 0, head);
    /* Carves take the tail in order from next without checking its end, so the caller's room must
       add up every carve it makes. */
    carve->next = block + start;
    return block;
}

#define CMC_CARVE_VALUES(name, T, read) \
    T* name(cmc_carve* carve, const uint8_t* src, size_t count) \
    { \
        if (count == 0) \
            return NULL; \
        T* values = (T*)(void*)carve->next; \
        read(values, src, count); \
        carve->next += cmc_room(count, sizeof *values); \
        return values; \
    }
CMC_CARVE_VALUES(cmc_carve_u16s, uint16_t, cmc_read_u16s)
CMC_CARVE_VALUES(cmc_carve_u32s, uint32_t, cmc_read_u32s)
#undef CMC_CARVE_VALUES

uint8_t* cmc_carve_bytes(cmc_carve* carve, const uint8_t* src, size_t count)
{
    if (count == 0)
        return NULL;
    uint8_t* bytes = carve->next;
    memcpy(bytes, src, count);
    /* next moves by cmc_room, the same measure callers use to size the room. */
    carve->next += cmc_room(count, 1);
    return bytes;
}

void* cmc_carve_zeroed(cmc_carve* carve, size_t count, size_t size)
{
    if (count == 0)
        return NULL;
    void* elements = carve->next;
    memset(elements, 0, count * size);
    carve->next += cmc_room(count, size);
    return elements;
}
