/* Reaching a buffer's memory: allocation on request, the memory of a
 * region as a window on its parent's, and the hand-over to a device. */
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr_buffer.h>
#include <ostrel/vo_log_common.h>

#include "vo_cipr_internal.h"

namespace {

// Function names used as the entry trace and as the prefix of every error message in this file.
constexpr char kAllocate[] = "vo_cipr_buffer_allocate";
constexpr char kGetMemory[] = "vo_cipr_buffer_get_memory";
constexpr char kMigrate[] = "vo_cipr_memory_device_migrate_buffer";

/* Narrows the parent's memory in `out` to the region. */
int windowOnParent(const vo_cipr_buffer* region, vo_cipr_memory* out)
{
    // The sum is widened to 64 bits so it cannot wrap. Example: a parent of 4096 bytes with a
    // region at offset 4000 of size 200 needs 4200 bytes, so it is rejected.
    if (out->size < static_cast<uint64_t>(region->region_offset) + region->memory.size) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: memory region doesn't fit in parent store!", kGetMemory);
        return OSTREL_ERR_INTERNAL;
    }
    // A parent reached only through a handle has no CPU pointer, so only a real pointer is shifted
    // by the offset.
    if (out->cpu_ptr != nullptr)
        out->cpu_ptr = static_cast<char*>(out->cpu_ptr) + region->region_offset;
    out->size = region->memory.size;
    // The returned descriptor names the region, not the parent, as its anchor.
    out->anchor = const_cast<vo_cipr_buffer*>(region);
    return OSTREL_OK;
}

} // namespace

extern "C" {

int vo_cipr_buffer_allocate(vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY(kAllocate);
    if (buffer == nullptr)
        return OSTREL_ERR_ARGUMENT;
    if (buffer->allocate == nullptr)
        return OSTREL_ERR_INTERNAL;
    // The buffer's own callback does the allocation; the check after it reads the flags stored in
    // the buffer's own descriptor, since no memory is passed.
    int status = buffer->allocate(buffer);
    if (status != OSTREL_OK) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: allocation failed", kAllocate);
        return status;
    }
    status = _validate_buffer_bitfield(buffer, nullptr);
    if (status != OSTREL_OK)
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: bitfield validation after allocate failed", kAllocate);
    return status;
}

int vo_cipr_buffer_get_memory(vo_cipr_buffer* buffer, vo_cipr_memory* out)
{
    MEMORY_COMMON_ENTRY(kGetMemory);
    if (buffer == nullptr || out == nullptr)
        return OSTREL_ERR_ARGUMENT;
    // For a region, memory.anchor holds the parent, and the parent's callback fills out.
    bool const region = vo_cipr_buffer_is_region(buffer) != 0;
    /* A region whose parent is gone has no store to answer from. */
    vo_cipr_buffer* const owner = region ? buffer->memory.anchor : buffer;
    if (owner == nullptr || owner->get_memory == nullptr)
        return OSTREL_ERR_INTERNAL;
    int status = owner->get_memory(owner, out);
    if (status != OSTREL_OK) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: operation failed", kGetMemory);
        return status;
    }
    // The check runs on the parent's whole store before it is narrowed to the region.
    status = _validate_buffer_bitfield(buffer, out);
    if (status != OSTREL_OK) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: bitfield validation failed for memory returned", kGetMemory);
        return status;
    }
    return region ? windowOnParent(buffer, out) : OSTREL_OK;
}

int vo_cipr_memory_device_migrate_buffer(const vo_cipr_device_ops* ops, vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY(kMigrate);
    if (ops == nullptr || buffer == nullptr)
        return OSTREL_ERR_ARGUMENT;
    // A region reaches memory only through its parent, so only a parent can be migrated.
    if (vo_cipr_buffer_is_region(buffer)) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: buffer regions cannot be independently migrated", kMigrate);
        return OSTREL_ERR_ARGUMENT;
    }
    // Only the callbacks that ops supplies replace the buffer's, but device_context is always
    // overwritten, even with null.
    if (ops->allocate != nullptr)
        buffer->allocate = ops->allocate;
    if (ops->migrate != nullptr)
        buffer->migrate = ops->migrate;
    if (ops->get_memory != nullptr)
        buffer->get_memory = ops->get_memory;
    if (ops->destroy != nullptr)
        buffer->destroy = ops->destroy;
    buffer->device_context = ops->device_context;
    // The migrate callback may be the one just installed or one the buffer already had; with
    // neither, this is an argument error.
    return buffer->migrate != nullptr ? buffer->migrate(buffer) : OSTREL_ERR_ARGUMENT;
}

} /* extern "C" */
