/* Records 35, 36 and 38: short curves and value arrays, copied into
 * structures of their own. Each replaces its earlier section at once, so a
 * bad later record leaves the section empty rather than stale. */
#include "cmc_internal.h"

#include <string.h>

_Static_assert(offsetof(cmc_pipe_curve, value) == 12, "pipe curve layout");
_Static_assert(offsetof(cmc_pipe_curve, count) == 16, "pipe curve layout");
_Static_assert(offsetof(cmc_pipe_curve, array) == 24, "pipe curve layout");
_Static_assert(sizeof(cmc_pipe_curve) == 48, "pipe curve layout");
_Static_assert(offsetof(cmc_sensor_decompand, w09) == 10, "decompand layout");
_Static_assert(offsetof(cmc_sensor_decompand, count) == 14, "decompand layout");
_Static_assert(offsetof(cmc_sensor_decompand, input) == 16, "decompand layout");
_Static_assert(sizeof(cmc_sensor_decompand) == 32, "decompand layout");
_Static_assert(offsetof(cmc_cbd, count) == 9, "cbd layout");
_Static_assert(offsetof(cmc_cbd, first) == 16, "cbd layout");
_Static_assert(sizeof(cmc_cbd) == 32, "cbd layout");

static void copy_header(cmc_record_header* out, const uint8_t* r) { memcpy(out, r, sizeof *out); }

/* --- Record 35: the arrays P (e+1 u32) from 14, Q (e+1 u16), R (e u16) and
 * S (e u32, from 8e + 20). */

/* Each curve is one block with its three arrays. */
static void release_curve(cmc_pipe_curve* c) { free(c); }

void cmc_release_record_35(cmc_t* cmc)
{
    release_curve(cmc->pipe_curve_wide_first);
    release_curve(cmc->pipe_curve_narrow_first);
    cmc->pipe_curve_wide_first = NULL;
    cmc->pipe_curve_narrow_first = NULL;
}

/* A curve with room for its arrays: two of e + 1 values, one of e, of the
 * widths given (2 or 4 bytes). */
static cmc_pipe_curve* new_curve(const uint8_t* r, const size_t width[3], cmc_carve* carve)
{
    const size_t e = r[13];
    const uint64_t room = cmc_room(e + 1, width[0]) + cmc_room(e + 1, width[1]) + cmc_room(e, width[2]);
    cmc_pipe_curve* c = cmc_alloc_section(sizeof *c, room, carve);
    if (c == NULL)
        return NULL;
    copy_header(&c->header, r);
    c->w08 = r[8];
    c->value = cmc_rdf32(r + 9);
    c->count = r[13];
    return c;
}

int cmc_handle_record_35(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    cmc_release_record_35(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(14))
        return cmc_refuse(r, "too short for its point count");
    const unsigned e = r[13];
    if (size < cmc_round8(20 + 12 * (uint64_t)e))
        return cmc_refuse(r, "too short for a curve of %u points", e + 1);
    static const size_t wide_widths[3] = {4, 2, 2}, narrow_widths[3] = {2, 4, 4};
    cmc_carve wide_room, narrow_room;
    cmc_pipe_curve* wide = new_curve(r, wide_widths, &wide_room);
    cmc_pipe_curve* narrow = new_curve(r, narrow_widths, &narrow_room);
    if (wide == NULL || narrow == NULL) {
        release_curve(wide);
        release_curve(narrow);
        return cmc_refuse_no_memory(r, "no memory for the pipe curves");
    }
    const uint8_t *p = r + 14, *q = p + 4 * (e + 1), *rr = q + 2 * (e + 1), *s = rr + 2 * e;
    wide->array[0] = cmc_carve_u32s(&wide_room, p, e + 1);
    wide->array[1] = cmc_carve_u16s(&wide_room, q, e + 1);
    wide->array[2] = cmc_carve_u16s(&wide_room, rr, e);
    narrow->array[0] = cmc_carve_u16s(&narrow_room, q, e + 1);
    narrow->array[1] = cmc_carve_u32s(&narrow_room, p, e + 1);
    narrow->array[2] = cmc_carve_u32s(&narrow_room, s, e);
    cmc->pipe_curve_wide_first = wide;
    cmc->pipe_curve_narrow_first = narrow;
    return 0;
}

/* --- Record 36: c u16 values from 14, then c u32 values. */

void cmc_release_record_36(cmc_t* cmc)
{
    free(cmc->sensor_decompand); /* its arrays with it */
    cmc->sensor_decompand = NULL;
}

int cmc_handle_record_36(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    cmc_release_record_36(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(14))
        return cmc_refuse(r, "too short for its value count");
    const size_t c = r[13];
    if (size < cmc_round8(14 + 6 * (uint64_t)c))
        return cmc_refuse(r, "too short for %zu value pairs", c);
    cmc_carve room;
    cmc_sensor_decompand* d = cmc_alloc_section(sizeof *d, cmc_room(c, 2) + cmc_room(c, 4), &room);
    if (d == NULL)
        return cmc_refuse_no_memory(r, "no memory for the decompanding curve");
    d->input = cmc_carve_u16s(&room, r + 14, c);
    d->output = cmc_carve_u32s(&room, r + 14 + 2 * c, c);
    copy_header(&d->header, r);
    d->w08 = r[8];
    d->w09 = cmc_rdi16(r + 9);
    d->w11 = cmc_rdi16(r + 11);
    d->count = (uint8_t)c;
    cmc->sensor_decompand = d;
    return 0;
}

/* --- Record 38: two arrays of n u32 values from 10. */

void cmc_release_record_38(cmc_t* cmc)
{
    free(cmc->cbd); /* its arrays with it */
    cmc->cbd = NULL;
}

int cmc_handle_record_38(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    cmc_release_record_38(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(10))
        return cmc_refuse(r, "too short for its value count");
    const size_t n = r[9];
    if (size < cmc_round8(10 + 8 * (uint64_t)n))
        return cmc_refuse(r, "too short for two arrays of %zu values", n);
    cmc_carve room;
    cmc_cbd* b = cmc_alloc_section(sizeof *b, 2 * cmc_room(n, 4), &room);
    if (b == NULL)
        return cmc_refuse_no_memory(r, "no memory for its two arrays");
    b->first = cmc_carve_u32s(&room, r + 10, n);
    b->second = cmc_carve_u32s(&room, r + 10 + 4 * n, n);
    copy_header(&b->header, r);
    b->w08 = r[8];
    b->count = (uint8_t)n;
    cmc->cbd = b;
    return 0;
}
