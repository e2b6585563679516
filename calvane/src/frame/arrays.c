/* Copies of little-endian arrays out of a record into arrays of their own,
 * for the sections that outlive their record. Callers have checked that the
 * source lies inside the record. */
#include "cmc_internal.h"

#include <string.h>

int cmc_copy_u16(uint16_t **out, const uint8_t *src, size_t count)
{
    *out = NULL;
    if (count == 0)
        return cmc_result_ok;
    uint16_t *values = malloc(2 * count);
    if (values == NULL)
        return cmc_result_no_memory;
    cmc_read_u16s(values, src, count);
    *out = values;
    return cmc_result_ok;
}

int cmc_copy_u32(uint32_t **out, const uint8_t *src, size_t count)
{
    *out = NULL;
    if (count == 0)
        return cmc_result_ok;
    uint32_t *values = malloc(4 * count);
    if (values == NULL)
        return cmc_result_no_memory;
    cmc_read_u32s(values, src, count);
    *out = values;
    return cmc_result_ok;
}

int cmc_copy_bytes(uint8_t **out, const uint8_t *src, size_t count)
{
    *out = NULL;
    if (count == 0)
        return cmc_result_ok;
    uint8_t *bytes = malloc(count);
    if (bytes == NULL)
        return cmc_result_no_memory;
    memcpy(bytes, src, count);
    *out = bytes;
    return cmc_result_ok;
}
