/* The host operations every buffer starts with: memory from the tracked
 * allocation, freed only when the buffer made it itself. */
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_cipr_buffer.h>
#include <ostrel/vo_log_common.h>

#include "vo_cipr_internal.h"

namespace {

constexpr char kHostAllocate[] = "_cipr_memory_common_allocate";
constexpr char kHostGetMemory[] = "_cipr_memory_common_get_memory";
constexpr char kHostDestroy[] = "_cipr_memory_common_destroy";

// allocate sets both bits, and destroy frees the pointer only when both are present, so a user
// pointer marked only CPU_PTR is left alone.
constexpr uint32_t kOwnMemory = VO_CIPR_MEMORY_CPU_PTR | VO_CIPR_MEMORY_ALLOCATED;

} // namespace

extern "C" {

// Gives the buffer memory.size bytes of host memory, copying the user's bytes in when
// COPY_FROM_USER is set, and installs the matching destroy hook. Device flags need a device id
// first, and an existing pointer is refused unless it is the copy source.
int _cipr_memory_common_allocate(vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY(kHostAllocate);
    if (buffer == nullptr)
        return OSTREL_ERR_ARGUMENT;
    vo_cipr_memory& memory = buffer->memory;
    if ((memory.flags & VO_CIPR_MEMORY_DEVICE_FLAGS) != 0 && buffer->device_id == 0) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: device memory flags specified, migrate first!", kHostAllocate);
        return OSTREL_ERR_ARGUMENT;
    }
    bool const copy = (memory.flags & VO_CIPR_MEMORY_COPY_FROM_USER) != 0;
    if (memory.cpu_ptr != nullptr && !copy) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: already allocated", kHostAllocate);
        return OSTREL_ERR_ARGUMENT;
    }
    void* const allocated = vo_cipr_malloc(memory.size, kHostAllocate, __FILE__, __LINE__);
    if (allocated == nullptr)
        return OSTREL_ERR_NO_MEMORY;
    if (copy) {
        /* Without a user pointer there is nothing the host can copy from:
         * a handle needs the device, and no source at all would hand out
         * uninitialised memory as if it held the user's data. */
        if (memory.cpu_ptr == nullptr) {
            MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: copy from handle to host only memory notimplemented",
                              kHostAllocate);
            vo_cipr_free(allocated, kHostAllocate);
            return OSTREL_ERR_GENERAL;
        }
        // Source and destination are both memory.size bytes, the size takeUserMemory checked the
        // user memory against.
        vo_cipr_memcopy(allocated, memory.size, memory.cpu_ptr, memory.size);
        memory.flags &= ~VO_CIPR_MEMORY_COPY_FROM_USER;
    }
    // Clearing ALLOCATE_CPU_PTR keeps get_memory from allocating a second time.
    memory.cpu_ptr = allocated;
    memory.flags &= ~VO_CIPR_MEMORY_ALLOCATE_CPU_PTR;
    memory.flags |= kOwnMemory;
    buffer->destroy = _cipr_memory_common_destroy;
    return OSTREL_OK;
}

int _cipr_memory_common_destroy(vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY(kHostDestroy);
    if (buffer == nullptr)
        return OSTREL_ERR_ARGUMENT;
    // The pointer and both bits are cleared once freed, so a second destroy does nothing.
    if ((buffer->memory.flags & kOwnMemory) == kOwnMemory) {
        vo_cipr_free(buffer->memory.cpu_ptr, kHostDestroy);
        buffer->memory.cpu_ptr = nullptr;
        buffer->memory.flags &= ~kOwnMemory;
    }
    return OSTREL_OK;
}

// Fills out with a copy of the buffer's memory description, allocating first when ALLOCATE_CPU_PTR
// is still set. A pointer present alongside that flag is reported as internal, since allocate
// clears the flag when it sets the pointer.
int _cipr_memory_common_get_memory(vo_cipr_buffer* buffer, vo_cipr_memory* out)
{
    MEMORY_COMMON_ENTRY(kHostGetMemory);
    if (buffer == nullptr || out == nullptr)
        return OSTREL_ERR_ARGUMENT;
    if (buffer->memory.flags & VO_CIPR_MEMORY_ALLOCATE_CPU_PTR) {
        if (buffer->memory.cpu_ptr != nullptr) {
            MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: ALLOCATE_CPU_PTR not handled but pointer exists!",
                              kHostGetMemory);
            return OSTREL_ERR_INTERNAL;
        }
        int const status = vo_cipr_buffer_allocate(buffer);
        if (status != OSTREL_OK)
            return status;
    }
    *out = buffer->memory;
    return OSTREL_OK;
}

} /* extern "C" */
