/* Records 28 (lens-shading tables) and 33 (lens-shading ratios): a 4 x 4
 * plane map, then per light source a 22-byte head and the planes the map
 * names. Both replace whatever their section held, a converted legacy record
 * included. */
#include "lsc_internal.h"

#include <string.h>

/* These fix the entry and section layouts the readers depend on; both section structures have the
   same size, so one allocator and the shared macros serve records 10, 11, 28 and 33. */
_Static_assert(sizeof(cmc_lens_shading_entry) == 152, "lens-shading entry layout");
_Static_assert(offsetof(cmc_lens_shading_entry, plane) == 24, "lens-shading entry layout");
_Static_assert(sizeof(cmc_lens_shading_ratio_entry) == 160, "lens-shading ratio entry layout");
_Static_assert(offsetof(cmc_lens_shading_ratio_entry, module_table) == 152, "lens-shading ratio entry layout");
_Static_assert(sizeof(cmc_lens_shading4x4) == 40, "lens-shading layout");
_Static_assert(offsetof(cmc_lens_shading4x4, table_count) == 24, "lens-shading layout");
_Static_assert(offsetof(cmc_lens_shading4x4, entries) == 32, "lens-shading layout");
_Static_assert(sizeof(cmc_lens_shading_ratio) == sizeof(cmc_lens_shading4x4), "ratio layout");

/* Offsets in records 28 and 33. */
enum { MAP_AT = 8, COUNT_AT = 24, WIDTH_AT = 28, HEIGHT_AT = 30, ENTRIES_AT = 32, HEAD_SIZE = 22 };

/* Planes an entry holds: one per cell that names one. */
static int planes_per_entry(const int8_t* plane_map)
{
    /* Counts cells, not distinct indices: a map naming plane 0 in all 16 cells gives 16, matching
       cmc_lsc_copy_planes, which gives each cell its own copy. */
    int planes = 0;
    for (int cell = 0; cell < CMC_LSC_CELLS * CMC_LSC_CELLS; ++cell)
        planes += plane_map[cell] >= 0;
    return planes;
}

void* cmc_lsc_alloc_section(size_t head, size_t count, size_t entry_size, const int8_t* plane_map, size_t samples,
                            void** entries, uint16_t** planes)
{
    uint64_t plane_samples = 0, plane_bytes = 0;
    /* Plane room is count * cells * samples u16 values, each product checked for 64-bit overflow:
       4 entries of 4 cells over 17 x 13 samples give 3536 samples, 7072 bytes. */
    if (cmc_mul_overflows((uint64_t)count * (uint64_t)planes_per_entry(plane_map), samples, &plane_samples) ||
        cmc_mul_overflows(plane_samples, sizeof(uint16_t), &plane_bytes))
        return NULL;
    cmc_carve carve;
    void* section = cmc_alloc_section(head, cmc_room(count, entry_size) + plane_bytes, &carve);
    if (section == NULL)
        return NULL;
    *entries = cmc_carve_zeroed(&carve, count, entry_size);
    *planes = (uint16_t*)(void*)carve.next;
    return section;
}

void cmc_lsc_copy_planes(uint16_t* plane[CMC_LSC_CELLS][CMC_LSC_CELLS], const int8_t* plane_map, const uint8_t* first,
                         size_t samples, uint16_t** room)
{
    for (int column = 0; column < CMC_LSC_CELLS; ++column) {
        for (int row = 0; row < CMC_LSC_CELLS; ++row) {
            const int index = cmc_lsc_cell(plane_map, row, column);
            /* With zero samples no cell gets a pointer, so every plane stays as the zeroed entry
               left it. */
            if (index < 0 || samples == 0)
                continue;
            plane[row][column] = *room;
            /* The source plane lies 2 * samples * index bytes past first; an index named by
               several cells is copied once per cell. */
            cmc_read_u16s(*room, first + 2 * samples * (size_t)index, samples);
            *room += samples;
        }
    }
}

void cmc_lsc_legacy_map(int8_t* plane_map)
{
    /* Every byte is set to -1, the no-plane marker; CMC_LSC_CELLS is the row stride, so the four
       set indices are the top-left 2 x 2 cells. */
    memset(plane_map, -1, CMC_LSC_CELLS * CMC_LSC_CELLS);
    plane_map[0] = 0;
    plane_map[1] = 1;
    plane_map[CMC_LSC_CELLS] = 2;
    plane_map[CMC_LSC_CELLS + 1] = 3;
}

void cmc_lens_shading4x4_deinit(cmc_lens_shading4x4* tables) { free(tables); /* the entries and planes with it */ }

void cmc_lens_shading_ratio_deinit(cmc_lens_shading_ratio* ratio) { free(ratio); }

/* Nulling the pointer lets the next record, or the legacy handler's presence check, see the
   section as absent. */
void cmc_release_lens_shading4x4(cmc_t* cmc)
{
    cmc_lens_shading4x4_deinit(cmc->lens_shading4x4);
    cmc->lens_shading4x4 = NULL;
}

void cmc_release_lens_shading_ratio(cmc_t* cmc)
{
    cmc_lens_shading_ratio_deinit(cmc->lens_shading_ratio);
    cmc->lens_shading_ratio = NULL;
}

/* Counts and sizes of a record 28 or 33, all checked against the record
 * before anything is allocated: every entry has the same size, so the last
 * plane of the last entry bounds every read. */
typedef struct lsc_layout {
    uint16_t count, width, height;
    size_t samples;      /* w*h per plane */
    uint64_t entry_size; /* head, then (k + 1) planes */
} lsc_layout;

/* Map bytes are read as signed; with no cell naming a plane it returns -1, so k + 1 is 0 and each
   entry is only its 22-byte head. */
static int largest_index(const uint8_t* map)
{
    int k = -1;
    for (int i = 0; i < CMC_LSC_CELLS * CMC_LSC_CELLS; ++i) {
        if ((int8_t)map[i] > k)
            k = (int8_t)map[i];
    }
    return k;
}

/* Fills l; returns 0 when the record holds all it announces, else says why
 * and returns 1. */
static int read_layout(const uint8_t* r, lsc_layout* l)
{
    const uint32_t size = cmc_record_size(r);
    if (size < ENTRIES_AT) {
        cmc_refuse(r, "too short for its plane map and grid");
        return 1;
    }
    l->count = cmc_rd16(r + COUNT_AT);
    l->width = cmc_rd16(r + WIDTH_AT);
    l->height = cmc_rd16(r + HEIGHT_AT);
    l->samples = (size_t)l->width * l->height;
    const int k = largest_index(r + MAP_AT);
    uint64_t plane_bytes = 0, entries_bytes = 0;
    /* For 2 entries, k = 3 and 17 x 13 samples: a plane is 442 bytes, an entry 22 + 1768 = 1790,
       and the record must hold at least cmc_round8(32 + 3580) bytes. */
    if (cmc_mul_overflows((uint64_t)(k + 1) * 2, l->samples, &plane_bytes) ||
        cmc_mul_overflows(l->count, HEAD_SIZE + plane_bytes, &entries_bytes) ||
        size < cmc_round8(ENTRIES_AT + entries_bytes)) {
        cmc_refuse(r, "too short for %u tables of %d planes of %ux%u", l->count, k + 1, l->width, l->height);
        return 1;
    }
    l->entry_size = HEAD_SIZE + plane_bytes;
    return 0;
}

/* The record's header, plane map and counts, common to both structures. */
#define LSC_FILL_TOP(s, r, l) \
    do { \
        (s)->header.size = cmc_record_size(r); \
        (s)->header.version = cmc_record_version(r); \
        (s)->header.flags = (r)[5]; \
        (s)->header.id = cmc_record_id(r); \
        memcpy((s)->plane_map, (r) + MAP_AT, sizeof(s)->plane_map); \
        (s)->table_count = (l).count; \
        (s)->width = (l).width; \
        (s)->height = (l).height; \
    } while (0)

/* Stored integer bits to precision; a stored value above 16 gives a
 * negative precision, which is what the table says. */
static int16_t precision_of(const uint8_t* head) { return (int16_t)(16 - (int)cmc_rd16(head + 20)); }

int cmc_handle_record_28(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    /* Released before the checks, so a refused or failed record leaves no lens-shading tables at
       all, not the previous ones; a refusal still returns 0. */
    cmc_release_lens_shading4x4(cmc);
    lsc_layout l;
    if (read_layout(r, &l) != 0)
        return 0;
    uint16_t* room = NULL;
    void* entries = NULL;
    const int8_t* map = (const int8_t*)(r + MAP_AT);
    cmc_lens_shading4x4* t =
        cmc_lsc_alloc_section(sizeof *t, l.count, sizeof *t->entries, map, l.samples, &entries, &room);
    if (t == NULL)
        return cmc_refuse_no_memory(r, "no memory for %u lens-shading tables", l.count);
    LSC_FILL_TOP(t, r, l);
    t->entries = entries;
    for (uint16_t i = 0; i < l.count; ++i) {
        /* Entries lie entry_size apart from ENTRIES_AT, and read_layout has checked that the last
           one ends inside the record. */
        const uint8_t* head = r + ENTRIES_AT + i * l.entry_size;
        cmc_lens_shading_entry* e = &t->entries[i];
        /* Record 28 stores a 32-bit id; record 33 stores 16 bits followed by a module table index. */
        e->id = cmc_rd32(head);
        e->value_a = cmc_rdf32(head + 4);
        e->value_b = cmc_rdf32(head + 8);
        e->value_c = cmc_rdf32(head + 12);
        e->value_d = cmc_rdf32(head + 16);
        /* A stored 4 gives precision 12. */
        e->precision = precision_of(head);
        cmc_lsc_copy_planes(e->plane, t->plane_map, head + HEAD_SIZE, l.samples, &room);
    }
    cmc->lens_shading4x4 = t;
    return 0;
}

int cmc_handle_record_33(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    /* As for record 28, the old ratios go first, so a refused record leaves none. */
    cmc_release_lens_shading_ratio(cmc);
    lsc_layout l;
    if (read_layout(r, &l) != 0)
        return 0;
    uint16_t* room = NULL;
    void* entries = NULL;
    const int8_t* map = (const int8_t*)(r + MAP_AT);
    cmc_lens_shading_ratio* t =
        cmc_lsc_alloc_section(sizeof *t, l.count, sizeof *t->entries, map, l.samples, &entries, &room);
    if (t == NULL)
        return cmc_refuse_no_memory(r, "no memory for %u lens-shading ratios", l.count);
    LSC_FILL_TOP(t, r, l);
    t->entries = entries;
    for (uint16_t i = 0; i < l.count; ++i) {
        const uint8_t* head = r + ENTRIES_AT + i * l.entry_size;
        cmc_lens_shading_ratio_entry* e = &t->entries[i];
        e->id = cmc_rd16(head);
        /* Stored 0 becomes 1, the same 1-based form that record 11 stores directly. */
        e->module_table = (int16_t)(cmc_rd16(head + 2) + 1); /* stored 0-based */
        e->value_a = cmc_rdf32(head + 4);
        e->value_b = cmc_rdf32(head + 8);
        e->value_c = cmc_rdf32(head + 12);
        e->value_d = cmc_rdf32(head + 16);
        e->precision = precision_of(head);
        cmc_lsc_copy_planes(e->plane, t->plane_map, head + HEAD_SIZE, l.samples, &room);
    }
    cmc->lens_shading_ratio = t;
    return 0;
}
