/* Module-memory parser. Everything the caller gets is copied out of the blob,
 * so the blob may go away right after the parse; every length is checked
 * against the section that holds it before a byte is read. */
#include "vo_nvm/vo_nvm.h"

#include "vo_log/vo_log.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

/* These pin nvm_data and its element types to the offsets the public header documents for its
   readers, so a layout change fails to compile. */
_Static_assert(offsetof(nvm_data, lsc_table_count) == 40, "nvm_data layout");
_Static_assert(offsetof(nvm_data, lsc_width) == 64, "nvm_data layout");
_Static_assert(offsetof(nvm_data, lsc_height) == 65, "nvm_data layout");
_Static_assert(offsetof(nvm_data, lsc_tables) == 72, "nvm_data layout");
_Static_assert(offsetof(nvm_data, grid_present) == 112, "nvm_data layout");
_Static_assert(offsetof(nvm_data, grid) == 120, "nvm_data layout");
_Static_assert(sizeof(vo_nvm_lsc_table) == 40, "table descriptor layout");
_Static_assert(offsetof(vo_nvm_grid, width) == 16, "grid layout");
_Static_assert(offsetof(vo_nvm_grid, values) == 24, "grid layout");

/* The structure handed out, plus the blocks it points into. */
typedef struct nvm_owner {
    /* Callers get the address of this member; owner_of maps it back to the whole allocation. */
    nvm_data data;
    /* Storage for the grid descriptor, so data.grid can point here and is released together with
       the owner. */
    vo_nvm_grid grid;
    /* One block holding every plane of every table; each table's channel pointers point into it. */
    void* lsc_samples;
    int32_t* grid_values;
} nvm_owner;

/* Bytes are assembled one by one, so the result does not depend on host byte order or on alignment
   inside the blob. */
static uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t rd32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Valid only for a pointer that vo_nvm_parse handed out, or for &owner->data itself. */
static nvm_owner* owner_of(nvm_data* data) { return (nvm_owner*)((char*)data - offsetof(nvm_owner, data)); }

void vo_nvm_deinit(nvm_data* data)
{
    if (data == NULL)
        return;
    nvm_owner* owner = owner_of(data);
    free(owner->data.lsc_tables);
    free(owner->lsc_samples);
    free(owner->grid_values);
    free(owner);
}

/* Bytes of sample data the tables of a type-1 payload of len bytes need, or
 * 0 with *ok cleared when they do not fit in the payload. */
static size_t lsc_sample_bytes(const uint8_t* p, uint32_t len, int* ok)
{
    /* Samples per plane come from the grid width and height in header bytes 1 and 2. */
    const size_t samples = (size_t)p[1] * p[2];
    size_t at = 4, bytes = 0;
    *ok = 0;
    for (unsigned t = 0; t < p[0]; ++t) {
        if (at + 4 > len)
            return 0;
        /* Four planes, two bytes per sample when f > 8. For example, a 17x13 grid with f = 10
           needs 4*221*2 = 1768 bytes. */
        const size_t planes = 4 * samples * (p[at] > 8 ? 2 : 1);
        /* The comparison is written against len - at, which cannot underflow because the check
           above ensured at + 4 <= len, so a huge plane size cannot wrap the sum. */
        if (4 + planes > len - at)
            return 0;
        at += 4 + planes;
        bytes += planes;
    }
    *ok = 1;
    return bytes;
}

/* Lens-shading tables from a type-1 payload of len bytes. */
static int parse_lsc(nvm_owner* owner, const uint8_t* p, uint32_t len)
{
    if (len < 4) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: lens-shading section of %u bytes has no header\n", len);
        return VO_NVM_ERR_DATA;
    }
    const uint8_t count = p[0], width = p[1], height = p[2];
    const size_t samples = (size_t)width * height;
    int fits = 0;
    const size_t bytes = lsc_sample_bytes(p, len, &fits);
    if (!fits) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: lens-shading section of %u bytes is too short for %u tables of %ux%u\n",
               len, count, width, height);
        return VO_NVM_ERR_DATA;
    }

    /* No tables or no samples leave a deliberate null, so the check below treats null as a failure
       only when something was requested. */
    vo_nvm_lsc_table* tables = count ? calloc(count, sizeof *tables) : NULL;
    uint8_t* block = bytes ? malloc(bytes) : NULL;
    if ((count && tables == NULL) || (bytes && block == NULL)) {
        free(tables);
        free(block);
        return VO_NVM_ERR_NO_MEMORY;
    }

    size_t at = 4;
    uint8_t* out = block;
    /* This second pass repeats the walk that lsc_sample_bytes bounded, so every read stays inside
       the payload. Each table advances the output by 4*samples or 8*samples bytes, so a 16-bit
       plane always starts at an even offset. */
    for (unsigned t = 0; t < count; ++t) {
        tables[t].fraction_bits = p[at];
        const int wide = p[at] > 8;
        at += 4;
        for (int c = 0; c < 4; ++c) {
            /* The channel pointers stay null from calloc. */
            if (samples == 0)
                continue; /* an empty grid has no planes */
            tables[t].channel[c] = out;
            if (wide) {
                uint16_t* dst = (uint16_t*)(void*)out;
                for (size_t i = 0; i < samples; ++i)
                    dst[i] = rd16(p + at + 2 * i);
                at += 2 * samples;
                out += 2 * samples;
            } else {
                memcpy(out, p + at, samples);
                at += samples;
                out += samples;
            }
        }
    }
    /* These fields are set only once the whole section has been parsed, so an earlier error leaves
       the owner as it was. */
    owner->data.lsc_table_count = count;
    owner->data.lsc_width = width;
    owner->data.lsc_height = height;
    owner->data.lsc_tables = tables;
    owner->lsc_samples = block;
    return VO_NVM_OK;
}

/* Correction grid from a type-2 payload of len bytes. */
static int parse_grid(nvm_owner* owner, const uint8_t* p, uint32_t len)
{
    if (len < 4) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: grid section of %u bytes has no header\n", len);
        return VO_NVM_ERR_DATA;
    }
    const size_t cells = (size_t)p[0] * p[1];
    /* len - 4 cannot underflow after the check above. For example, a 2x2 grid needs 16 value
       bytes, so the payload must be at least 20 bytes. */
    if (4 * cells > len - 4) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: grid section of %u bytes is too short for %ux%u values\n", len, p[0], p[1]);
        return VO_NVM_ERR_DATA;
    }
    /* At least 4 bytes are requested, because malloc(0) may return null, which would be mistaken
       for an allocation failure. */
    int32_t* values = malloc(cells ? 4 * cells : 4);
    if (values == NULL)
        return VO_NVM_ERR_NO_MEMORY;
    for (size_t i = 0; i < cells; ++i)
        values[i] = (int32_t)rd32(p + 4 + 4 * i);
    owner->grid.width = p[0];
    owner->grid.height = p[1];
    owner->grid.shift = p[2];
    owner->grid.values = values;
    /* A separate copy of the pointer that vo_nvm_deinit frees. */
    owner->grid_values = values;
    owner->data.grid = &owner->grid;
    owner->data.grid_present = 1;
    return VO_NVM_OK;
}

static int parse_sections(nvm_owner* owner, const uint8_t* blob, uint32_t size)
{
    int seen_lsc = 0, seen_grid = 0;
    uint32_t at = VO_NVM_HEADER_SIZE;
    while (at < size) {
        if (size - at < VO_NVM_SECTION_HEADER_SIZE) {
            vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: %u stray bytes at offset %u\n", size - at, at);
            return VO_NVM_ERR_DATA;
        }
        const uint16_t type = rd16(blob + at);
        const uint32_t len = rd32(blob + at + 4);
        /* A length of at least 8 guarantees progress, so at += len always advances. Writing the
           bound as size - at keeps the section inside the blob without overflow. */
        if (len < VO_NVM_SECTION_HEADER_SIZE || len > size - at) {
            vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: section at offset %u has a bad size %u\n", at, len);
            return VO_NVM_ERR_DATA;
        }
        const uint8_t* payload = blob + at + VO_NVM_SECTION_HEADER_SIZE;
        const uint32_t payload_len = len - VO_NVM_SECTION_HEADER_SIZE;
        int rc = VO_NVM_OK;
        /* Unknown types are skipped unread, but they are still counted in section_count. */
        if (type == VO_NVM_SECTION_LSC || type == VO_NVM_SECTION_GRID) {
            int* seen = type == VO_NVM_SECTION_LSC ? &seen_lsc : &seen_grid;
            if (*seen) {
                vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: section type %u appears twice\n", type);
                return VO_NVM_ERR_DATA;
            }
            *seen = 1;
            rc = type == VO_NVM_SECTION_LSC ? parse_lsc(owner, payload, payload_len)
                                            : parse_grid(owner, payload, payload_len);
        }
        if (rc != VO_NVM_OK)
            return rc;
        owner->data.section_count++;
        at += len;
    }
    return VO_NVM_OK;
}

int vo_nvm_parse(const cmc_blob* nvm, nvm_data** out)
{
    /* out is checked and cleared first, so every later failure leaves *out null. */
    if (out == NULL)
        return VO_NVM_ERR_ARGUMENT;
    *out = NULL;
    if (nvm == NULL || nvm->data == NULL)
        return VO_NVM_ERR_ARGUMENT;

    const uint8_t* blob = nvm->data;
    const uint32_t size = nvm->size;
    /* The size is checked before the magic is compared, so those four bytes lie inside the blob. */
    if (size < VO_NVM_HEADER_SIZE || memcmp(blob, VO_NVM_MAGIC, 4) != 0) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: not a module-memory blob (%u bytes)\n", size);
        return VO_NVM_ERR_DATA;
    }
    if (rd16(blob + 4) != VO_NVM_FORMAT_VERSION || rd16(blob + 6) != VO_NVM_HEADER_SIZE) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: unsupported format version %u\n", rd16(blob + 4));
        return VO_NVM_ERR_DATA;
    }
    if (rd32(blob + 8) != size) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_nvm: header size %u differs from blob size %u\n", rd32(blob + 8), size);
        return VO_NVM_ERR_DATA;
    }

    nvm_owner* owner = calloc(1, sizeof *owner);
    if (owner == NULL)
        return VO_NVM_ERR_NO_MEMORY;
    owner->data.format_version = VO_NVM_FORMAT_VERSION;
    owner->data.module_id = rd32(blob + 12);
    /* Sixteen bytes go into the 17-byte field, and the last byte stays zero from calloc, so the
       serial is terminated even when all 16 bytes are used. */
    memcpy(owner->data.serial, blob + 16, 16);

    const int rc = parse_sections(owner, blob, size);
    if (rc != VO_NVM_OK) {
        /* This releases whatever earlier sections stored, e.g. the tables of a lens-shading
           section followed by a malformed one. */
        vo_nvm_deinit(&owner->data);
        return rc;
    }
    *out = &owner->data;
    return VO_NVM_OK;
}
