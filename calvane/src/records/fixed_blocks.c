/* Records copied into small fixed structures (2, 26, 29): the record is only
 * read, the structure stays. */
#include "cmc_internal.h"

#include <string.h>

/* The descriptor, parameter and plane-set structures receive raw record bytes through memcpy, so
   their sizes and field offsets must match the record layout. */
_Static_assert(sizeof(cmc_record_2_descriptor) == 36, "record 2 descriptor layout");
_Static_assert(offsetof(cmc_record_2_descriptor, colour_pattern) == 14, "record 2 descriptor layout");
_Static_assert(offsetof(cmc_record_2_descriptor, w34) == 34, "record 2 descriptor layout");
_Static_assert(sizeof(cmc_record_26_params) == 64, "record 26 parameter layout");
_Static_assert(sizeof(cmc_record_29_planes) == 56, "record 29 plane set layout");
_Static_assert(offsetof(cmc_record_29_planes, plane) == 24, "record 29 plane set layout");

/* Record bytes (header included) a version of record 2 carries. */
static uint32_t record_2_bytes(uint8_t version)
{
    /* Versions below 100 give 0: nothing is copied and no warning is logged, so the descriptor
       stays zero. */
    if (version <= 99)
        return 0;
    switch (version) {
    case 100: return 16;
    case 101: return 18;
    case 102: return 34;
    default: return 36;
    }
}

int cmc_handle_record_2(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint8_t version = cmc_record_version(r);
    cmc_record_2_descriptor* d = calloc(1, sizeof *d);
    if (d == NULL)
        return cmc_refuse_no_memory(r, "no memory for the descriptor");

    const uint32_t bytes = record_2_bytes(version);
    /* The copy takes only the bytes the version carries; version 103 and later copy all 36. */
    if (bytes != 0 && cmc_record_size(r) >= cmc_round8(bytes))
        memcpy(d, r, bytes);
    else if (bytes != 0)
        cmc_log_record(VO_LOG_LEVEL_WARNING, r, "too short for its version, descriptor left zero");
    /* Fields older versions lack repeat the value at 12. */
    if (version <= 100) {
        /* For versions up to 99 nothing was copied, so these copies are zero as well. */
        d->w16 = d->w12;
        d->w34 = d->w12;
    } else if (version <= 102) {
        d->w34 = d->w12;
    }

    /* The old descriptor is freed only once the new one exists, so a failed calloc leaves it held. */
    free(cmc->record_2_descriptor);
    cmc->record_2_descriptor = d;
    return 0;
}

int cmc_handle_record_26(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_refuse(r, "too short for its parameters");
    cmc_record_26_params* p = calloc(1, sizeof *p);
    if (p == NULL)
        return cmc_refuse_no_memory(r, "no memory for the parameters");

    /* The first 16 bytes are always copied; the words at 8 and 12 are also the fallback for both
       groups. */
    memcpy(p, r, 16);
    /* Only version 101 or later with a full 64-byte record supplies the groups; otherwise each
       group repeats those words, gets unit scales and keeps its other fields zero. */
    if (cmc_record_version(r) >= 101 && size >= sizeof *p) {
        memcpy((uint8_t*)p + 16, r + 16, sizeof *p - 16);
    } else {
        for (int g = 0; g < 2; ++g) {
            p->group[g].w08 = cmc_rd32(r + 8);
            p->group[g].w12 = cmc_rd32(r + 12);
            for (int i = 0; i < 4; ++i)
                p->group[g].scale[i] = 1.0f;
        }
    }
    free(cmc->record_26_params);
    cmc->record_26_params = p;
    return 0;
}

void cmc_release_record_29(cmc_t* cmc)
{
    free(cmc->record_29_planes); /* its planes with it */
    cmc->record_29_planes = NULL;
}

int cmc_handle_record_29(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    /* 56 is the size of the plane set, the least a record must hold. */
    if (size <= 55)
        return cmc_refuse(r, "too short for four planes");
    const uint16_t h = cmc_rd16(r + 12), g = cmc_rd16(r + 14);
    if (h == 0 || g == 0)
        return cmc_refuse(r, "empty plane size %ux%u", h, g);
    const size_t cells = (size_t)h * g;
    /* Four planes of 32-bit cells take 16 bytes per cell: 2 x 3 cells need 16 * 6 + 24 = 120
       bytes. */
    if (size < 16 * (uint64_t)cells + 24)
        return cmc_refuse(r, "too short for four planes of %ux%u", h, g);

    cmc_carve room;
    /* One allocation holds the set and room for the 4 * cells values carved next. */
    cmc_record_29_planes* set = cmc_alloc_section(sizeof *set, cmc_room(4 * (uint64_t)cells, 4), &room);
    if (set == NULL)
        return cmc_refuse_no_memory(r, "no memory for the planes");
    memcpy(set, r, 20);
    /* The planes are consecutive: plane i starts i * cells values after the first. */
    uint32_t* planes = cmc_carve_u32s(&room, r + 20, 4 * cells);
    for (int i = 0; i < 4; ++i)
        set->plane[i] = planes + i * cells;

    cmc_release_record_29(cmc);
    cmc->record_29_planes = set;
    return 0;
}
