/* Basic types of the characterization container: input descriptor, result
 * codes and the header every record starts with. */
#ifndef CALVANE_CMC_TYPES_H
#define CALVANE_CMC_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef CMC_BLOB_DEFINED
#define CMC_BLOB_DEFINED
/* A binary input owned by the caller. */
typedef struct cmc_blob {
    const void* data;
    uint32_t size;
} cmc_blob;
#endif

/* Result codes; distinct bits. */
typedef enum cmc_result {
    cmc_result_ok = 0,
    cmc_result_general = 2,
    cmc_result_no_memory = 4,
    cmc_result_data = 8,
    cmc_result_argument = 32
} cmc_result;

/* First 8 bytes of every record. size covers the whole record, header
 * included; records are padded to multiples of 8 bytes. */
typedef struct cmc_record_header {
    uint32_t size;
    uint8_t version;
    uint8_t flags;
    uint16_t id;
} cmc_record_header;

/* Size of the container header in front of the first record. */
#define CMC_BLOB_HEADER_SIZE 24u
/* Record ids from this value on belong to other readers and are skipped. */
#define CMC_RECORD_ID_LIMIT 64u
/* Id of the record vo_welkob_others_parser_init looks for. */
#define CMC_RECORD_ID_OTHERS 722u

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CMC_TYPES_H */
