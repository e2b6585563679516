/* Debug dumps of memory blocks to files. */
#ifndef OSTREL_VO_DUMP_H
#define OSTREL_VO_DUMP_H

#include <stdint.h>

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes `size` bytes to `path` (created or truncated). OSTREL_ERR_ARGUMENT
 * for null data or path or a size of 0; OSTREL_ERR_GENERAL when the file
 * cannot be created or written completely. */
OSTREL_EXPORT int vo_dump_to_file(const char* path, const void* data, uint32_t size);

/* Writes the buffer of a DVS terminal to
 * <dump directory>/dvs_<name>_bufid_<buffer_id>.bin, the name chosen by
 * the terminal's low byte: 17 to 19 are mv_l0 to mv_l2, 24 to 26 fe_l0 to
 * fe_l2. OSTREL_ERR_ARGUMENT for null data or a size below 1,
 * OSTREL_ERR_INTERNAL for any other terminal, OSTREL_ERR_GENERAL when the
 * file name does not fit in 128 bytes or the file cannot be written. */
OSTREL_EXPORT int vo_dump_dvs_terminal(uint32_t terminal, int buffer_id, const void* data, int size);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_DUMP_H */
