/* vo_nvm: reads the calibration data stored in a camera module's
 * non-volatile memory into an nvm_data structure.
 *
 * Module-memory blob format (all numbers little-endian):
 *
 *   offset  size  field
 *   0       4     magic "VNVM"
 *   4       2     format version, 1
 *   6       2     header size, 32
 *   8       4     total size of the blob; must equal the descriptor's size
 *   12      4     module id
 *   16      16    module serial text, NUL-padded
 *   32      ...   sections, back to back up to the total size
 *
 * Section: u16 type, u16 reserved, u32 size of the whole section including
 * these 8 bytes (at least 8, inside the blob), then the payload. Each known
 * type may appear once; unknown types are skipped.
 *
 *   type 1, lens-shading tables: u8 table count n, u8 grid width w,
 *     u8 grid height h, u8 reserved; then n tables, each a u8 fractional-bit
 *     count f, three reserved bytes, and four channel planes of w*h samples
 *     (row-major, in the module's Bayer order), 16-bit when f > 8, else 8-bit.
 *   type 2, correction grid: u8 width W, u8 height H, u8 shift, u8 reserved,
 *     then W*H signed 32-bit values, row-major.
 *
 * A blob that breaks any of these rules yields no data at all. */
#ifndef VO_NVM_VO_NVM_H
#define VO_NVM_VO_NVM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VO_NVM_EXPORT __attribute__((visibility("default")))
#else
#define VO_NVM_EXPORT
#endif

#ifndef CMC_BLOB_DEFINED
#define CMC_BLOB_DEFINED
/* A binary input owned by the caller. */
typedef struct cmc_blob {
    const void* data;
    uint32_t size;
} cmc_blob;
#endif

#define VO_NVM_MAGIC "VNVM"
#define VO_NVM_FORMAT_VERSION 1
#define VO_NVM_HEADER_SIZE 32
#define VO_NVM_SECTION_HEADER_SIZE 8
#define VO_NVM_SECTION_LSC 1
#define VO_NVM_SECTION_GRID 2

/* Result codes of vo_nvm_parse. */
enum { VO_NVM_OK = 0, VO_NVM_ERR_NO_MEMORY = 4, VO_NVM_ERR_DATA = 8, VO_NVM_ERR_ARGUMENT = 32 };

/* One lens-shading table (one light source). */
typedef struct vo_nvm_lsc_table {
    uint8_t fraction_bits; /* above 8: samples are uint16_t, else uint8_t */
    uint8_t reserved[7];
    const void* channel[4]; /* width*height samples each */
} vo_nvm_lsc_table;

/* The correction grid. */
typedef struct vo_nvm_grid {
    uint8_t reserved[16];
    uint8_t width;
    uint8_t height;
    uint8_t shift;
    uint8_t reserved2[5];
    const int32_t* values; /* width*height values, row-major */
} vo_nvm_grid;

/* Parsed module data. The field offsets are relied on by its readers. */
typedef struct nvm_data {
    uint16_t format_version; /* 0 */
    uint16_t reserved0;
    uint32_t module_id; /* 4 */
    char serial[17];    /* 8, NUL-terminated */
    uint8_t reserved1[7];
    uint32_t section_count; /* 32 */
    uint8_t reserved2[4];
    uint8_t lsc_table_count; /* 40 */
    uint8_t reserved3[23];
    uint8_t lsc_width;  /* 64 */
    uint8_t lsc_height; /* 65 */
    uint8_t reserved4[6];
    vo_nvm_lsc_table* lsc_tables; /* 72, lsc_table_count entries */
    uint8_t reserved5[32];
    uint8_t grid_present; /* 112 */
    uint8_t reserved6[7];
    vo_nvm_grid* grid; /* 120 */
} nvm_data;

/* Parses nvm into a new structure stored in *out (null when there is no
 * usable data). Returns VO_NVM_OK or one of the error codes above; the blob
 * is only read and may be released afterwards. */
VO_NVM_EXPORT int vo_nvm_parse(const cmc_blob* nvm, nvm_data** out);

/* Releases a structure returned by vo_nvm_parse; null is ignored. */
VO_NVM_EXPORT void vo_nvm_deinit(nvm_data* data);

#ifdef __cplusplus
}
#endif

#endif /* VO_NVM_VO_NVM_H */
