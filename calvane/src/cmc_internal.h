/* Internal helpers shared by the container frame and the record handlers. */
#ifndef CALVANE_SRC_CMC_INTERNAL_H
#define CALVANE_SRC_CMC_INTERNAL_H

#include <calvane/calvane.h>

#include "vo_log/vo_log.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

/* Little-endian reads that do not care about alignment. */
static inline uint16_t cmc_rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static inline int16_t cmc_rdi16(const uint8_t* p) { return (int16_t)cmc_rd16(p); }
static inline uint32_t cmc_rd32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline int32_t cmc_rdi32(const uint8_t* p) { return (int32_t)cmc_rd32(p); }
static inline float cmc_rdf32(const uint8_t* p)
{
    const uint32_t bits = cmc_rd32(p);
    float value;
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
}

/* count little-endian values from src, in host order. On a little-endian
 * host that is one copy, which matters for the tables and grids that make
 * up most of a blob's bytes. */
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CMC_READ_VALUES(name, T, read_one) \
    static inline void name(T* out, const uint8_t* src, size_t count) { __builtin_memcpy(out, src, sizeof(T) * count); }
#else
#define CMC_READ_VALUES(name, T, read_one) \
    static inline void name(T* out, const uint8_t* src, size_t count) \
    { \
        for (size_t i = 0; i < count; ++i) \
            out[i] = read_one(src + sizeof(T) * i); \
    }
#endif
CMC_READ_VALUES(cmc_read_u16s, uint16_t, cmc_rd16)
CMC_READ_VALUES(cmc_read_u32s, uint32_t, cmc_rd32)
#undef CMC_READ_VALUES

/* Records are padded to 8 bytes, so a record that holds a field ending at
 * `end` is at least round8(end) long. 64-bit so that counts cannot wrap. */
static inline uint64_t cmc_round8(uint64_t end) { return (end + 7) & ~(uint64_t)7; }

/* a * b in *out; non-zero when the product does not fit in 64 bits. Every
 * size built from a record's fields goes through here, since a blob can
 * make any product of them. */
static inline int cmc_mul_overflows(uint64_t a, uint64_t b, uint64_t* out) { return __builtin_mul_overflow(a, b, out); }

/* Header fields of a record copy. */
static inline uint32_t cmc_record_size(const uint8_t* r) { return cmc_rd32(r); }
static inline uint8_t cmc_record_version(const uint8_t* r) { return r[4]; }
static inline uint16_t cmc_record_id(const uint8_t* r) { return cmc_rd16(r + 6); }

/* Bounded copy: copies at most destsz bytes, zero-fills when src is null,
 * copies nothing when dst is null. Returns 0 when count bytes were copied. */
int memcpy_s(void* dst, size_t destsz, const void* src, size_t count);

/* Non-zero when diagnostics of this level are to be passed on. */
int cmc_diagnostics_on(int level);

/* A diagnostic: reaches vo_log only when the host asked for it (see
 * calvane_set_diagnostics). The messages the library owes every host (the
 * bounded copy's) call vo_log directly. */
void cmc_diag(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* Diagnostic about a record, prefixed with its id, version and size. */
void cmc_log_record(int level, const uint8_t* record, const char* format, ...) __attribute__((format(printf, 3, 4)));

/* Logs why the record is not used, releases it and returns 0: the handler
 * has taken care of the copy. */
int cmc_drop(uint8_t* record, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* The same for a record dropped because memory ran out: an error, so that a
 * host listening at level 0 learns of every section it lost that way. The
 * message says "no memory". */
int cmc_drop_no_memory(uint8_t* record, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* For handlers that only read their record (cmc_reader): log why the record
 * is not used and return 0, leaving the record to its owner. */
int cmc_refuse(const uint8_t* record, const char* format, ...) __attribute__((format(printf, 2, 3)));
int cmc_refuse_no_memory(const uint8_t* record, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* Makes record the section in *slot, releasing an earlier one. */
static inline void cmc_keep(cmc_record_header** slot, uint8_t* record)
{
    free(*slot);
    *slot = (cmc_record_header*)(void*)record;
}

/* A record handler owns `record` when it returns 0: it keeps it in cmc or
 * releases it. Any other result leaves the record to the caller. */
typedef int (*cmc_handler)(uint8_t* record, cmc_t* cmc, nvm_data* nvm);

/* A handler of a record whose section is built from it rather than kept as
 * it is. It never owns the record, so the walk hands it the blob's own
 * bytes and no copy is made. Returns 0 when it is done with the record
 * (section filled or not), otherwise the code the record is refused with. */
typedef int (*cmc_reader)(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);

/* A section release frees what the section owns and empties its slots, so
 * that a second call does nothing. */
typedef void (*cmc_release)(cmc_t* cmc);

/* Keeps record in *slot when it holds at least min_size bytes; drops it
 * otherwise. Returns 0. */
int cmc_keep_sized(uint8_t* record, cmc_record_header** slot, uint32_t min_size);

/* Keeps record in *slot once the tagged-record reader has accepted it;
 * otherwise returns the reader's code and leaves the record to the caller. */
int cmc_keep_tagged(uint8_t* record, cmc_record_header** slot);

int cmc_handle_record_1(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_2(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_3(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_6(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_13(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_14(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_16(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_17(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_18(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_19(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_20(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_25(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_26(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_29(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_34(uint8_t* record, cmc_t* cmc, nvm_data* nvm);

/* Releases of the sections with more than one slot or block. */
void cmc_release_record_1(cmc_t* cmc);
void cmc_release_record_6(cmc_t* cmc);
void cmc_release_record_13(cmc_t* cmc);
void cmc_release_record_14(cmc_t* cmc);
void cmc_release_record_16(cmc_t* cmc);
void cmc_release_record_17(cmc_t* cmc);
void cmc_release_record_18(cmc_t* cmc);
void cmc_release_record_19(cmc_t* cmc);
void cmc_release_record_20(cmc_t* cmc);
void cmc_release_record_25(cmc_t* cmc);
void cmc_release_record_29(cmc_t* cmc);

/* cmc_parse for a record inside the caller's blob, whose size has been
 * checked against the blob: only a handler that keeps its record is given a
 * copy (a copy that cannot be had skips the record, returning 0). Returns
 * what the handler returns. */
int cmc_parse_in_blob(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);

/* Builds record_34 from record_19 and record_20 when they exist. */
void cmc_build_record_34(cmc_t* cmc);

/* Lens-shading sections (records 10, 11, 28, 33). */
int cmc_handle_record_10(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_11(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_28(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_33(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
void cmc_release_record_10(cmc_t* cmc);
void cmc_release_lens_shading4x4(cmc_t* cmc);
void cmc_release_lens_shading_ratio(cmc_t* cmc);
/* Release a structure with its entries and planes; null does nothing. */
void cmc_lens_shading4x4_deinit(cmc_lens_shading4x4* tables);
void cmc_lens_shading_ratio_deinit(cmc_lens_shading_ratio* ratio);
/* Copies count u16 samples from src into a new array in *out (null for no
 * samples). Returns 0, or cmc_result_no_memory. */
int cmc_copy_u16(uint16_t** out, const uint8_t* src, size_t count);
/* The same for 32-bit values. */
int cmc_copy_u32(uint32_t** out, const uint8_t* src, size_t count);
/* A byte-for-byte copy of count bytes (null for none). */
int cmc_copy_bytes(uint8_t** out, const uint8_t* src, size_t count);

/* A section built as one block: its structure, then the arrays that hang
 * off it, so that building and releasing it is one allocation and one free.
 * A blob holds dozens of small sections; an allocation per array cost more
 * than reading the blob. */
typedef struct cmc_carve {
    uint8_t* next;
} cmc_carve;
/* Room an array of count values of the given width takes in such a block. */
static inline uint64_t cmc_room(uint64_t count, size_t width) { return cmc_round8(count * width); }
/* Allocates head zeroed bytes followed by tail bytes of room for arrays,
 * which *carve hands out in order. Null when memory runs out. */
void* cmc_alloc_section(size_t head, uint64_t tail, cmc_carve* carve);
/* The next count values from src, read into the block; null for none. */
uint16_t* cmc_carve_u16s(cmc_carve* carve, const uint8_t* src, size_t count);
uint32_t* cmc_carve_u32s(cmc_carve* carve, const uint8_t* src, size_t count);
/* count bytes from src; null for none. */
uint8_t* cmc_carve_bytes(cmc_carve* carve, const uint8_t* src, size_t count);
/* count zeroed elements of size bytes (an array of structures); null for none. */
void* cmc_carve_zeroed(cmc_carve* carve, size_t count, size_t size);

/* Compound sections (records 15, 22, 24, 27, 30, 35, 36, 38). */
int cmc_handle_record_15(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_22(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_24(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_27(uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_30(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_35(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_36(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
int cmc_handle_record_38(const uint8_t* record, cmc_t* cmc, nvm_data* nvm);
void cmc_release_record_15(cmc_t* cmc);
void cmc_release_record_22(cmc_t* cmc);
void cmc_release_record_24(cmc_t* cmc);
void cmc_release_record_27(cmc_t* cmc);
void cmc_release_record_30(cmc_t* cmc);
void cmc_release_record_35(cmc_t* cmc);
void cmc_release_record_36(cmc_t* cmc);
void cmc_release_record_38(cmc_t* cmc);

/* The module-grid blend of record 30: fills out (W x H values, zeroed by the
 * caller) from the module grid of W x H values with the given shift, the
 * record grid's centre value and the module orientation (0 to 3). Returns 0,
 * or 1 when the grid is too small to have a mean and out stays zero. */
int cmc_blend_module_grid(int32_t* out, const int32_t* grid, unsigned width, unsigned height, unsigned shift,
                          int32_t centre, unsigned orientation);

#endif /* CALVANE_SRC_CMC_INTERNAL_H */
