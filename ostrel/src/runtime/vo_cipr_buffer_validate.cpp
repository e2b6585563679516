/* The consistency rules of a buffer's flags. Every fault found is logged,
 * not only the first, so that one run shows all that is wrong with a
 * descriptor. */
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr_buffer.h>
#include <ostrel/vo_log_common.h>

#include "vo_cipr_internal.h"

namespace {

constexpr char kValidate[] = "_validate_buffer_bitfield";

constexpr uint32_t kMemoryPresent = VO_CIPR_MEMORY_ALLOCATED | VO_CIPR_MEMORY_FROM_USER;
constexpr uint32_t kDirectAccessors = VO_CIPR_MEMORY_CPU_PTR | VO_CIPR_MEMORY_HANDLE;
/* Memory that only hardware touches needs no accessor of ours. */
constexpr uint32_t kAnyAccessor = kDirectAccessors | VO_CIPR_MEMORY_HW_ONLY;

const char* setText(bool set) { return set ? "set" : "not set"; }

/* The CPU_PTR and HANDLE flags must match what the descriptor holds. */
bool accessorsMatch(const vo_cipr_memory& memory)
{
    bool matches = true;
    bool const cpuFlag = (memory.flags & VO_CIPR_MEMORY_CPU_PTR) != 0;
    if (cpuFlag != (memory.cpu_ptr != nullptr)) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: VO_CIPR_MEMORY_CPU_PTR (%s) ptr = %p", kValidate, setText(cpuFlag),
                          memory.cpu_ptr);
        matches = false;
    }
    bool const handleFlag = (memory.flags & VO_CIPR_MEMORY_HANDLE) != 0;
    if (handleFlag != (memory.handle != 0)) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: VO_CIPR_MEMORY_HANDLE (%s) handle = %llu", kValidate,
                          setText(handleFlag), static_cast<unsigned long long>(memory.handle));
        matches = false;
    }
    return matches;
}

/* Once memory exists, the requests that led to it must be acknowledged
 * and something must be able to reach it. */
bool settled(const vo_cipr_memory& memory)
{
    bool ok = true;
    if (memory.flags & VO_CIPR_MEMORY_ALLOCATE_CPU_PTR) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR,
                          "%s: VO_CIPR_MEMORY_ALLOCATE_CPU_PTR needs to be unset to acknowledge allocation "
                          "done!",
                          kValidate);
        ok = false;
    }
    if (memory.flags & VO_CIPR_MEMORY_COPY_FROM_USER) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR,
                          "%s: VO_CIPR_MEMORY_COPY_FROM_USER needs to be unset to acknowledge copy done!", kValidate);
        ok = false;
    }
    if ((memory.flags & kAnyAccessor) == 0) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: missing memory accessor or HW_ONLY flag for allocated memory",
                          kValidate);
        ok = false;
    }
    return ok;
}

} // namespace

extern "C" {

int _validate_buffer_bitfield(const vo_cipr_buffer* buffer, const vo_cipr_memory* memory)
{
    MEMORY_COMMON_ENTRY(kValidate);
    if (buffer == nullptr)
        return OSTREL_ERR_ARGUMENT;
    const vo_cipr_memory& checked = memory != nullptr ? *memory : buffer->memory;

    bool valid = accessorsMatch(checked);
    if ((checked.flags & VO_CIPR_MEMORY_CPU_ONLY) && (checked.flags & VO_CIPR_MEMORY_HW_ONLY)) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR,
                          "%s: Both VO_CIPR_MEMORY_CPU_ONLY and VO_CIPR_MEMORY_HW_ONLY are set at same time, which is "
                          "the invalid case.",
                          kValidate);
        valid = false;
    }

    if ((checked.flags & kMemoryPresent) == 0) {
        if (checked.flags & kDirectAccessors) {
            MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: memory accessor set before allocation", kValidate);
            return OSTREL_ERR_GENERAL;
        }
        return valid ? OSTREL_OK : OSTREL_ERR_GENERAL;
    }
    if (!settled(checked))
        return OSTREL_ERR_GENERAL;
    return valid ? OSTREL_OK : OSTREL_ERR_GENERAL;
}

} /* extern "C" */
