/* Record 22: distortion grids per tag, then (version 101 on) 1040-byte
 * blocks and (version 102 on) items with value lists. The whole layout is
 * measured against the record before anything is allocated. */
#include "cmc_internal.h"

#include <string.h>

_Static_assert(sizeof(cmc_distortion_block) == 1040, "distortion block layout");
_Static_assert(sizeof(cmc_distortion_entry) == 24, "distortion entry layout");
_Static_assert(sizeof(cmc_distortion_item) == 24, "distortion item layout");
_Static_assert(offsetof(cmc_geometric_distortion2_wfov, last_block) == 24, "distortion layout");
_Static_assert(offsetof(cmc_geometric_distortion2_wfov, entries) == 1064, "distortion layout");
_Static_assert(offsetof(cmc_geometric_distortion2_wfov, item_tail) == 1096, "distortion layout");
_Static_assert(sizeof(cmc_geometric_distortion2_wfov) == 1104, "distortion layout");

enum { ENTRIES_AT = 22, BLOCK_SIZE = 1040, ITEM_HEAD = 16, ITEM_TAIL = 24 };

/* Where the parts of a record 22 lie. */
typedef struct layout {
    uint16_t n;
    size_t cells;       /* w*h per plane */
    uint64_t blocks_at; /* version 101 on: i32, i32 g, then the blocks */
    int32_t g;
    uint64_t items_at; /* version 102 on: f32, i32 e, then the items */
    int32_t e;
    uint64_t tail_at; /* e*24 bytes */
} layout;

static int fits(uint32_t size, uint64_t end) { return size >= cmc_round8(end); }

/* Measures the record; returns null when it holds all it announces, else
 * the reason. */
static const char* measure(const uint8_t* r, layout* l)
{
    const uint32_t size = cmc_record_size(r);
    const uint8_t version = cmc_record_version(r);
    if (!fits(size, ENTRIES_AT))
        return "too short for its counts";
    const int16_t w = cmc_rdi16(r + 12), h = cmc_rdi16(r + 14);
    if (w < 0 || h < 0)
        return "negative grid size";
    l->n = cmc_rd16(r + 20);
    l->cells = (size_t)w * (size_t)h;
    uint64_t at = ENTRIES_AT + l->n * (2 + 8 * (uint64_t)l->cells);
    if (!fits(size, at))
        return "too short for its grids";
    if (version <= 100)
        return NULL;

    l->blocks_at = at;
    if (!fits(size, at + 8))
        return "too short for its block count";
    l->g = cmc_rdi32(r + at + 4);
    if (l->g < 0)
        return "negative block count";
    at += 8 + BLOCK_SIZE * ((uint64_t)l->g + 1);
    if (!fits(size, at))
        return "too short for its blocks";
    if (version <= 101)
        return NULL;

    l->items_at = at;
    if (!fits(size, at + 8))
        return "too short for its item count";
    l->e = cmc_rdi32(r + at + 4);
    if (l->e < 0)
        return "negative item count";
    at += 8;
    for (int32_t i = 0; i < l->e; ++i) {
        if (!fits(size, at + ITEM_HEAD))
            return "too short for its items";
        at += ITEM_HEAD + 4 * (uint64_t)cmc_rd32(r + at + 12);
        if (!fits(size, at))
            return "too short for its items";
    }
    l->tail_at = at;
    if (!fits(size, at + ITEM_TAIL * (uint64_t)l->e))
        return "too short for what follows its items";
    return NULL;
}

static void release_items(cmc_geometric_distortion2_wfov* d)
{
    for (int32_t i = 0; d->items != NULL && i < d->item_count; ++i)
        free(d->items[i].values);
    free(d->items);
    free(d->item_tail);
    d->items = NULL;
    d->item_tail = NULL;
}

/* The structure is one block with its entries, their planes and the g
 * blocks; the items, which may be dropped on their own, are apart. */
static void release(cmc_geometric_distortion2_wfov* d)
{
    if (d == NULL)
        return;
    release_items(d);
    free(d);
}

void cmc_release_record_22(cmc_t* cmc)
{
    release(cmc->geometric_distortion2_wfov);
    cmc->geometric_distortion2_wfov = NULL;
}

static void read_block(cmc_distortion_block* out, const uint8_t* p)
{
    cmc_read_u32s(&out->pairs[0][0], p, 2 * 128);
    cmc_read_u32s(out->tail, p + 1024, 4);
}

/* Room the entries with their planes and the g blocks take after the
 * structure. */
static uint64_t grid_room(const layout* l)
{
    return cmc_room(l->n, sizeof(cmc_distortion_entry)) + (uint64_t)l->n * cmc_room(2 * (uint64_t)l->cells, 4) +
           cmc_room((uint64_t)l->g, sizeof(cmc_distortion_block));
}

/* The n entries with their planes. */
static void read_entries(cmc_geometric_distortion2_wfov* d, const uint8_t* r, const layout* l, cmc_carve* room)
{
    d->entries = cmc_carve_zeroed(room, l->n, sizeof *d->entries);
    const uint8_t* p = r + ENTRIES_AT;
    for (uint16_t i = 0; i < l->n; ++i) {
        cmc_distortion_entry* e = &d->entries[i];
        e->tag = cmc_rd16(p);
        p += 2;
        e->plane_a = cmc_carve_u32s(room, p, 2 * l->cells);
        e->plane_b = e->plane_a != NULL ? e->plane_a + l->cells : NULL;
        p += 4 * 2 * l->cells;
    }
}

/* Version 101 on: the two i32, the g blocks and the last block. */
static void read_blocks(cmc_geometric_distortion2_wfov* d, const uint8_t* r, const layout* l, cmc_carve* room)
{
    const uint8_t* p = r + l->blocks_at;
    d->w_v101 = cmc_rdi32(p);
    d->block_count = l->g;
    p += 8;
    d->blocks = cmc_carve_zeroed(room, (size_t)l->g, sizeof *d->blocks);
    for (int32_t i = 0; i < l->g; ++i)
        read_block(&d->blocks[i], p + BLOCK_SIZE * (size_t)i);
    read_block(&d->last_block, p + BLOCK_SIZE * (size_t)l->g);
}

/* Version 102 on: the items and the bytes after them. */
static int read_items(cmc_geometric_distortion2_wfov* d, const uint8_t* r, const layout* l)
{
    const uint8_t* p = r + l->items_at;
    d->f_v102 = cmc_rdf32(p);
    d->item_count = l->e;
    p += 8;
    if (l->e != 0 && (d->items = calloc((size_t)l->e, sizeof *d->items)) == NULL)
        return cmc_result_no_memory;
    for (int32_t i = 0; i < l->e; ++i) {
        cmc_distortion_item* item = &d->items[i];
        item->w00 = cmc_rdf32(p);
        item->w04 = cmc_rdf32(p + 4);
        item->w08 = cmc_rd32(p + 8);
        item->count = cmc_rd32(p + 12);
        if (cmc_copy_u32(&item->values, p + ITEM_HEAD, item->count) != 0)
            return cmc_result_no_memory;
        p += ITEM_HEAD + 4 * (size_t)item->count;
    }
    return cmc_copy_bytes(&d->item_tail, r + l->tail_at, ITEM_TAIL * (size_t)l->e);
}

int cmc_handle_record_22(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    layout l;
    memset(&l, 0, sizeof l);
    const char* why = measure(r, &l);
    if (why != NULL)
        return cmc_refuse(r, "%s", why);

    cmc_carve room;
    cmc_geometric_distortion2_wfov* d = cmc_alloc_section(sizeof *d, grid_room(&l), &room);
    if (d == NULL)
        return cmc_refuse_no_memory(r, "no memory for the distortion grids");
    d->w08 = cmc_rd32(r + 8);
    d->width = cmc_rdi16(r + 12);
    d->height = cmc_rdi16(r + 14);
    d->w16 = cmc_rd32(r + 16);
    d->entry_count = l.n;
    const uint8_t version = cmc_record_version(r);
    read_entries(d, r, &l, &room);
    if (version >= 101)
        read_blocks(d, r, &l, &room);
    if (version >= 102 && read_items(d, r, &l) != 0) {
        /* The items are an optional refinement: the grids stand without them. */
        release_items(d);
        d->f_v102 = 0.0f;
        d->item_count = 0;
        cmc_log_record(VO_LOG_LEVEL_ERROR, r, "no memory for its %d items; kept without them", l.e);
    }

    cmc->geometric_distortion2_wfov = d;
    return 0;
}
