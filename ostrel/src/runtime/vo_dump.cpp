/* Debug dumps: memory blocks written to files in the dump directory, for
 * looking at what the pipeline produced outside the host. */
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_css_log.h>
#include <ostrel/vo_dump.h>
#include <ostrel/vo_log_common.h>

#include <cstddef>

#include "vo_cipr_internal.h"

namespace {

struct DvsTerminal {
    unsigned number;
    const char* name;
};

constexpr DvsTerminal kDvsTerminals[] = {
    {17, "mv_l0"}, {18, "mv_l1"}, {19, "mv_l2"}, {24, "fe_l0"}, {25, "fe_l1"}, {26, "fe_l2"},
};

constexpr std::size_t kDvsFileNameSize = 128;

const char* dvsTerminalName(unsigned number)
{
    for (DvsTerminal const& terminal : kDvsTerminals)
        if (terminal.number == number)
            return terminal.name;
    return nullptr;
}

} // namespace

extern "C" {

int vo_dump_to_file(const char* path, const void* data, uint32_t size)
{
    if (data == nullptr || size == 0 || path == nullptr)
        return OSTREL_ERR_ARGUMENT;
    void* const file = vo_cipr_fopen(path, "wb");
    if (file == nullptr) {
        vo_log_common_debug(VO_LOG_COMMON_ERROR, CIPR_DUMP_TAG, "%s: failed to create file %s", "vo_dump_to_file",
                            path);
        return OSTREL_ERR_GENERAL;
    }
    /* Data can still fail to reach the file when the stream is flushed, so
     * only a clean close makes the dump good. */
    bool const written = vo_cipr_fwrite(data, size, 1, file) == 1;
    bool const closed = vo_cipr_fclose(file) == 0;
    if (!written || !closed) {
        vo_log_common_debug(VO_LOG_COMMON_ERROR, CIPR_DUMP_TAG, "%s: error occurs during writing file %s",
                            "vo_dump_to_file", path);
        return OSTREL_ERR_GENERAL;
    }
    vo_log_common_debug(VO_LOG_COMMON_INFO, CIPR_DUMP_TAG, "%s: successfully created dump file %s", "vo_dump_to_file",
                        path);
    return OSTREL_OK;
}

int vo_dump_dvs_terminal(uint32_t terminal, int buffer_id, const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return OSTREL_ERR_ARGUMENT;
    const char* const name = dvsTerminalName(terminal & 0xFFu);
    if (name == nullptr) {
        vo_log_common_debug(VO_LOG_COMMON_ERROR, CIPR_DUMP_TAG, "%s: Undefined dvs terminal %d", "vo_dump_dvs_terminal",
                            static_cast<int>(terminal));
        return OSTREL_ERR_INTERNAL;
    }
    /* The dump directory may be longer than the name buffer; a cut name
     * would write some other file, so such a dump is refused. */
    char fileName[kDvsFileNameSize];
    int const length = vo_cipr_snprintf_s(fileName, sizeof fileName, sizeof fileName, "%s/dvs_%s_bufid_%d.bin",
                                          vo_css_debug_dump_path(), name, buffer_id);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof fileName) {
        vo_log_common_debug(VO_LOG_COMMON_ERROR, CIPR_DUMP_TAG, "%s: dump file name longer than %d bytes in %s",
                            "vo_dump_dvs_terminal", static_cast<int>(sizeof fileName - 1), vo_css_debug_dump_path());
        return OSTREL_ERR_GENERAL;
    }
    return vo_dump_to_file(fileName, data, static_cast<uint32_t>(size));
}

} /* extern "C" */
