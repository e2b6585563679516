/* Record 34 made from records 19 and 20, for blobs that carry only those.
 * The result has the same in-memory form as a parsed record 34, so readers
 * need not know where it came from. */
#include "cmc_internal.h"

#include <string.h>

_Static_assert(sizeof(cmc_record_34_entry) == 40, "record 34 entry layout");
_Static_assert(sizeof(cmc_record_34_item) == 32, "record 34 item layout");
_Static_assert(sizeof(cmc_record_34) == 32, "record 34 layout");

static float fixed_16_16(uint32_t v) { return (float)((double)v / 65536.0); }

/* Converts count 8-byte points {u32 16.16, u32} from src. */
static void convert_points(cmc_record_34_point* out, const uint8_t* src, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        out[i].position = fixed_16_16(cmc_rd32(src + 8 * (size_t)i));
        out[i].value = cmc_rd32(src + 8 * (size_t)i + 4);
    }
}

/* Entry kind 0 from record 19; returns the first byte after its data. */
static uint8_t* fill_from_19(cmc_record_34_entry* e, const cmc_t* cmc, uint8_t* data)
{
    const uint8_t* r = (const uint8_t*)cmc->record_19;
    e->kind = 0;
    e->variant = cmc_rd16(r + 8);
    e->item_count = cmc_rd16(r + 12);
    e->point_count = cmc_rd16(r + 14);
    if (e->item_count != 0)
        e->items = (cmc_record_34_item*)(void*)data;
    for (uint32_t i = 0; i < e->item_count; ++i) {
        const uint8_t* src = cmc->record_19_items + 28 * (size_t)i;
        cmc_record_34_item* item = &e->items[i];
        item->first = fixed_16_16(cmc_rd32(src));
        item->second = fixed_16_16(cmc_rd32(src + 4));
        memcpy(item->block_a, src + 8, 8);
        item->value = cmc_rd32(src + 16);
        memcpy(item->block_b, src + 20, 8);
    }
    data += sizeof(cmc_record_34_item) * e->item_count;
    if (e->point_count != 0) {
        e->points = (cmc_record_34_point*)(void*)data;
        convert_points(e->points, cmc->record_19_points, e->point_count);
    }
    return data + sizeof(cmc_record_34_point) * e->point_count;
}

/* Entry kind 1 from record 20. table_count points' worth of room follows
 * data whenever record 20 has a table, then the packed word. */
static void fill_from_20(cmc_record_34_entry* e, const cmc_t* cmc, uint8_t* data, uint32_t table_count)
{
    const uint8_t* r = (const uint8_t*)cmc->record_20;
    e->kind = 1;
    if (cmc->record_20_table != NULL && cmc_rd16(cmc->record_20_table) == 1) {
        e->variant = 2;
        /* A table whose points did not fit its record contributes none. */
        if (cmc->record_20_points != NULL && table_count != 0) {
            e->point_count = table_count;
            e->points = (cmc_record_34_point*)(void*)data;
            convert_points(e->points, cmc->record_20_points, table_count);
        }
        return;
    }
    e->variant = 3;
    uint64_t* packed = (uint64_t*)(void*)(data + sizeof(cmc_record_34_point) * (size_t)table_count);
    *packed = (uint64_t)cmc_rd16(r + 8) | ((uint64_t)cmc_rd16(r + 10) << 16) | ((uint64_t)r[12] << 32) |
              ((uint64_t)r[13] << 48);
    e->packed = packed;
}

void cmc_build_record_34(cmc_t* cmc)
{
    const uint8_t* r19 = (const uint8_t*)cmc->record_19;
    const uint8_t* r20 = (const uint8_t*)cmc->record_20;
    if (r19 == NULL && r20 == NULL)
        return;

    const uint32_t entries = (r19 != NULL) + (r20 != NULL);
    const uint32_t table_count = cmc->record_20_table ? cmc_rd16(cmc->record_20_table + 2) : 0;
    size_t total = sizeof(cmc_record_34) + sizeof(cmc_record_34_entry) * entries;
    if (r19 != NULL)
        total += sizeof(cmc_record_34_item) * cmc_rd16(r19 + 12) + sizeof(cmc_record_34_point) * cmc_rd16(r19 + 14);
    if (r20 != NULL)
        total += 8 + sizeof(cmc_record_34_point) * (size_t)table_count;

    cmc_record_34* rec = calloc(1, total);
    if (rec == NULL) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: no memory for the curve set built from records 19 and 20\n");
        return;
    }
    rec->header.size = (uint32_t)total;
    rec->header.version = 100;
    rec->header.id = 34;
    rec->count = entries;
    rec->entries = (cmc_record_34_entry*)(void*)(rec + 1);
    uint8_t* data = (uint8_t*)(rec->entries + entries);
    cmc_record_34_entry* e = rec->entries;
    if (r19 != NULL)
        data = fill_from_19(e++, cmc, data);
    if (r20 != NULL)
        fill_from_20(e, cmc, data, table_count);
    cmc->record_34 = rec;
    cmc_diag(VO_LOG_LEVEL_INFO, "calvane: curve set built from record%s%s\n", r19 ? " 19" : "",
             r20 ? (r19 ? " and 20" : " 20") : "");
}
