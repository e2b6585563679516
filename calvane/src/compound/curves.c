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

static void copy_header(cmc_record_header *out, const uint8_t *r) { memcpy(out, r, sizeof *out); }

/* --- Record 35: the arrays P (e+1 u32) from 14, Q (e+1 u16), R (e u16) and
 * S (e u32, from 8e + 20). */

static void release_curve(cmc_pipe_curve *c)
{
    if (c == NULL)
        return;
    for (int i = 0; i < 3; ++i)
        free(c->array[i]);
    free(c);
}

void cmc_release_record_35(cmc_t *cmc)
{
    release_curve(cmc->pipe_curve_wide_first);
    release_curve(cmc->pipe_curve_narrow_first);
    cmc->pipe_curve_wide_first = NULL;
    cmc->pipe_curve_narrow_first = NULL;
}

static cmc_pipe_curve *new_curve(const uint8_t *r)
{
    cmc_pipe_curve *c = calloc(1, sizeof *c);
    if (c == NULL)
        return NULL;
    copy_header(&c->header, r);
    c->w08 = r[8];
    c->value = cmc_rdf32(r + 9);
    c->count = r[13];
    return c;
}

/* Copies the arrays into the two curves, in this order: P for the narrow
 * one, P for the wide one, Q narrow, Q wide, R, S. */
static int copy_curve_arrays(cmc_pipe_curve *wide, cmc_pipe_curve *narrow, const uint8_t *r)
{
    const size_t e = r[13];
    const uint8_t *p = r + 14, *q = p + 4 * (e + 1), *rr = q + 2 * (e + 1), *s = rr + 2 * e;
    const struct {
        void **slot;
        const uint8_t *src;
        size_t count;
        int wide_values; /* 32-bit values, else 16-bit */
    } steps[] = {
        {&narrow->array[1], p, e + 1, 1}, {&wide->array[0], p, e + 1, 1}, {&narrow->array[0], q, e + 1, 0},
        {&wide->array[1], q, e + 1, 0},   {&wide->array[2], rr, e, 0},    {&narrow->array[2], s, e, 1},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        int rc;
        if (steps[i].wide_values) {
            uint32_t *values;
            rc = cmc_copy_u32(&values, steps[i].src, steps[i].count);
            *steps[i].slot = values;
        } else {
            uint16_t *values;
            rc = cmc_copy_u16(&values, steps[i].src, steps[i].count);
            *steps[i].slot = values;
        }
        if (rc != 0)
            return rc;
    }
    return cmc_result_ok;
}

int cmc_handle_record_35(const uint8_t *r, cmc_t *cmc, nvm_data *nvm)
{
    (void)nvm;
    cmc_release_record_35(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(14))
        return cmc_refuse(r, "too short for its point count");
    const unsigned e = r[13];
    if (size < cmc_round8(20 + 12 * (uint64_t)e))
        return cmc_refuse(r, "too short for a curve of %u points", e + 1);
    cmc_pipe_curve *wide = new_curve(r), *narrow = new_curve(r);
    if (wide == NULL || narrow == NULL || copy_curve_arrays(wide, narrow, r) != 0) {
        release_curve(wide);
        release_curve(narrow);
        return cmc_refuse_no_memory(r, "no memory for the pipe curves");
    }
    cmc->pipe_curve_wide_first = wide;
    cmc->pipe_curve_narrow_first = narrow;
    return 0;
}

/* --- Record 36: c u16 values from 14, then c u32 values. */

static void release_decompand(cmc_sensor_decompand *d)
{
    if (d == NULL)
        return;
    free(d->input);
    free(d->output);
    free(d);
}

void cmc_release_record_36(cmc_t *cmc)
{
    release_decompand(cmc->sensor_decompand);
    cmc->sensor_decompand = NULL;
}

int cmc_handle_record_36(const uint8_t *r, cmc_t *cmc, nvm_data *nvm)
{
    (void)nvm;
    cmc_release_record_36(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(14))
        return cmc_refuse(r, "too short for its value count");
    const size_t c = r[13];
    if (size < cmc_round8(14 + 6 * (uint64_t)c))
        return cmc_refuse(r, "too short for %zu value pairs", c);
    cmc_sensor_decompand *d = calloc(1, sizeof *d);
    if (d == NULL || cmc_copy_u16(&d->input, r + 14, c) != 0 || cmc_copy_u32(&d->output, r + 14 + 2 * c, c) != 0) {
        release_decompand(d);
        return cmc_refuse_no_memory(r, "no memory for the decompanding curve");
    }
    copy_header(&d->header, r);
    d->w08 = r[8];
    d->w09 = cmc_rdi16(r + 9);
    d->w11 = cmc_rdi16(r + 11);
    d->count = (uint8_t)c;
    cmc->sensor_decompand = d;
    return 0;
}

/* --- Record 38: two arrays of n u32 values from 10. */

static void release_cbd(cmc_cbd *b)
{
    if (b == NULL)
        return;
    free(b->first);
    free(b->second);
    free(b);
}

void cmc_release_record_38(cmc_t *cmc)
{
    release_cbd(cmc->cbd);
    cmc->cbd = NULL;
}

int cmc_handle_record_38(const uint8_t *r, cmc_t *cmc, nvm_data *nvm)
{
    (void)nvm;
    cmc_release_record_38(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(10))
        return cmc_refuse(r, "too short for its value count");
    const size_t n = r[9];
    if (size < cmc_round8(10 + 8 * (uint64_t)n))
        return cmc_refuse(r, "too short for two arrays of %zu values", n);
    cmc_cbd *b = calloc(1, sizeof *b);
    if (b == NULL || cmc_copy_u32(&b->first, r + 10, n) != 0 || cmc_copy_u32(&b->second, r + 10 + 4 * n, n) != 0) {
        release_cbd(b);
        return cmc_refuse_no_memory(r, "no memory for its two arrays");
    }
    copy_header(&b->header, r);
    b->w08 = r[8];
    b->count = (uint8_t)n;
    cmc->cbd = b;
    return 0;
}
