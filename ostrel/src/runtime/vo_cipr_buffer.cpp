/* Buffer objects: creation over host or user memory, regions and their
 * tie to the parent, destruction. */
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_cipr_buffer.h>
#include <ostrel/vo_list.h>
#include <ostrel/vo_log_common.h>

#include "vo_cipr_internal.h"

namespace {

constexpr char kCreate[] = "vo_cipr_buffer_create";
constexpr char kCreateRegion[] = "vo_cipr_buffer_create_region";
constexpr char kDestroy[] = "vo_cipr_buffer_destroy";

#define CREATE_ERROR(format) MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, format, kCreate)

// calloc zeroes the whole struct, so a new buffer starts with no memory pointer, no regions, no
// destroy hook and device id 0.
vo_cipr_buffer* newBuffer(const char* caller)
{
    return static_cast<vo_cipr_buffer*>(vo_cipr_calloc(1, sizeof(vo_cipr_buffer), caller, __FILE__, __LINE__));
}

/* The user's pointer, or else handle, becomes the buffer's memory; it is
 * taken over, not copied. False, with the cause logged, when the user
 * memory or the requested flags do not allow that. */
bool takeUserMemory(vo_cipr_buffer* buffer, uint32_t flags, const vo_cipr_memory& user)
{
    // memory.size already holds the requested size. More user memory than requested only warns,
    // and the buffer keeps the requested size: 64 requested over 100 given gives a 64-byte buffer.
    // Less user memory than requested fails.
    if (buffer->memory.size < user.size) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_WARNING,
                          "%s: requested bytes to allocate less than provided user memory in argument, truncating",
                          kCreate);
    } else if (user.size < buffer->memory.size) {
        CREATE_ERROR("%s: requested bytes to allocate more than provided user memory in argument");
        return false;
    }

    // True when ALLOCATE_CPU_PTR is asked for without COPY_FROM_USER, a plain host allocation that
    // neither a user pointer nor a handle may be combined with.
    bool const allocationOnly =
        (flags & (VO_CIPR_MEMORY_ALLOCATE_CPU_PTR | VO_CIPR_MEMORY_COPY_FROM_USER)) == VO_CIPR_MEMORY_ALLOCATE_CPU_PTR;
    if (user.flags & VO_CIPR_MEMORY_CPU_PTR) {
        if (user.cpu_ptr == nullptr) {
            CREATE_ERROR("%s: user did not provide pointer with VO_CIPR_MEMORY_CPU_PTR");
            return false;
        }
        if (user.flags & VO_CIPR_MEMORY_HANDLE) {
            CREATE_ERROR("%s: VO_CIPR_MEMORY_CPU_PTR conflict with VO_CIPR_MEMORY_HANDLE");
            return false;
        }
        if (allocationOnly) {
            CREATE_ERROR("%s: VO_CIPR_MEMORY_CPU_PTR conflict with VO_CIPR_MEMORY_ALLOCATE_CPU_PTR");
            return false;
        }
        // The flags are replaced here rather than merged; the caller ORs the requested flags in
        // afterwards.
        buffer->memory.cpu_ptr = user.cpu_ptr;
        buffer->memory.flags = VO_CIPR_MEMORY_CPU_PTR | VO_CIPR_MEMORY_FROM_USER;
    } else if (user.flags & VO_CIPR_MEMORY_HANDLE) {
        if (user.handle == 0) {
            CREATE_ERROR("%s: user did not provide handle with VO_CIPR_MEMORY_HANDLE");
            return false;
        }
        if (flags & VO_CIPR_MEMORY_COPY_FROM_USER) {
            CREATE_ERROR("%s: VO_CIPR_MEMORY_COPY_FROM_USER conflict!  Copy from user handle not implemented.");
            return false;
        }
        if (allocationOnly) {
            CREATE_ERROR("%s: VO_CIPR_MEMORY_HANDLE conflict with VO_CIPR_MEMORY_ALLOCATE_CPU_PTR");
            return false;
        }
        buffer->memory.handle = user.handle;
        buffer->memory.flags = VO_CIPR_MEMORY_HANDLE | VO_CIPR_MEMORY_FROM_USER;
    } else {
        CREATE_ERROR("%s: Invalid user memory given as argument!");
        return false;
    }

    if (user.anchor != nullptr) {
        CREATE_ERROR("%s: inheriting object from another not supported!");
        return false;
    }
    return true;
}

/* A parent going away leaves its regions without memory: they lose their
 * anchor, so that they can neither reach nor unlink from freed memory. */
void orphanRegions(vo_cipr_buffer* parent)
{
    MEMORY_COMMON_LOG(VO_LOG_COMMON_WARNING, "%s: parent buffer destroy leaves stale regions", kDestroy);
    // Each list element is freed here, while the region buffer it points at stays alive for its
    // owner to destroy later.
    while (parent->regions != nullptr) {
        vo_list* const element = parent->regions;
        static_cast<vo_cipr_buffer*>(element->data)->memory.anchor = nullptr;
        parent->regions = element->next;
        vo_list_destroy(element);
    }
}

void detachFromParent(vo_cipr_buffer* region)
{
    // A null anchor means orphanRegions already cut this region off when its parent was destroyed.
    vo_cipr_buffer* const parent = region->memory.anchor;
    if (parent == nullptr)
        MEMORY_COMMON_LOG(VO_LOG_COMMON_WARNING, "%s: parent already released", kDestroy);
    else if (!vo_list_remove(&parent->regions, region))
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: region parent reference missing", kDestroy);
}

} // namespace

extern "C" {

// Returns nullptr for size 0, a failed allocation, unusable user memory or flags that fail
// validation, and frees the partly built buffer in each of those cases. No memory is allocated
// here; the allocate and get_memory hooks set below supply it later.
vo_cipr_buffer* vo_cipr_buffer_create(uint32_t size, uint32_t flags, const vo_cipr_memory* user)
{
    MEMORY_COMMON_ENTRY(kCreate);
    if (size == 0)
        return nullptr;
    vo_cipr_buffer* const buffer = newBuffer(kCreate);
    if (buffer == nullptr) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s", "could not allocate buf");
        return nullptr;
    }
    buffer->memory.size = size;
    // Anchoring a buffer to itself is what marks it as a parent rather than a region in
    // vo_cipr_buffer_is_region.
    buffer->memory.anchor = buffer;
    if (user != nullptr && !takeUserMemory(buffer, flags, *user)) {
        vo_cipr_free(buffer, kCreate);
        return nullptr;
    }
    // The requested flags join whatever takeUserMemory set, such as CPU_PTR and FROM_USER for a
    // user pointer.
    buffer->memory.flags |= flags;
    buffer->allocate = _cipr_memory_common_allocate;
    buffer->get_memory = _cipr_memory_common_get_memory;
    if (_validate_buffer_bitfield(buffer, nullptr) != OSTREL_OK) {
        vo_cipr_free(buffer, kCreate);
        return nullptr;
    }
    return buffer;
}

vo_cipr_buffer* vo_cipr_buffer_create_region(vo_cipr_buffer* parent, uint32_t offset, uint32_t size)
{
    MEMORY_COMMON_ENTRY(kCreateRegion);
    if (parent == nullptr || size == 0)
        return nullptr;
    // Summed in 64 bits so a large offset cannot wrap. Offset 0xFFFFFFF0 with size 0x20 gives
    // 0x100000010, not 0x10, and is refused.
    if (static_cast<uint64_t>(offset) + size > parent->memory.size) {
        MEMORY_COMMON_LOG(
            VO_LOG_COMMON_ERROR, "%s: parent buffer size %d not enough for region requested (offset %d, size %d)",
            kCreateRegion, static_cast<int>(parent->memory.size), static_cast<int>(offset), static_cast<int>(size));
        return nullptr;
    }
    // Regions have a single level: only a buffer anchored to itself can hold them.
    if (vo_cipr_buffer_is_region(parent)) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: nested regions are illecal", kCreateRegion);
        return nullptr;
    }
    vo_cipr_buffer* const region = newBuffer(kCreateRegion);
    if (region == nullptr) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: failed to allocate buffer", kCreateRegion);
        return nullptr;
    }
    // The region takes the parent's flags as they stand at this moment and points back at the
    // parent through anchor.
    region->memory.flags = parent->memory.flags;
    region->memory.size = size;
    region->memory.anchor = parent;
    region->region_offset = offset;
    // The parent keeps a list of its regions so that destroying it can cut them loose; if the
    // region cannot be listed, it is freed again.
    if (vo_list_append(&parent->regions, region) != OSTREL_OK) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: failed to append to parent buffer regions", kCreateRegion);
        vo_cipr_free(region, kCreateRegion);
        return nullptr;
    }
    return region;
}

void vo_cipr_buffer_destroy(vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY(kDestroy);
    if (buffer == nullptr) {
        MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: NULL pointer given!", kDestroy);
        return;
    }
    // The links between parent and regions are undone before the buffer's own destroy hook and the
    // free, so that no list or anchor is left pointing at freed memory.
    if (vo_cipr_buffer_is_region(buffer))
        detachFromParent(buffer);
    else if (buffer->regions != nullptr)
        orphanRegions(buffer);
    if (buffer->destroy != nullptr)
        buffer->destroy(buffer);
    vo_cipr_free(buffer, kDestroy);
}

int vo_cipr_buffer_is_region(const vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY("vo_cipr_buffer_is_region");
    // An orphaned region, whose anchor was cleared, still counts as a region, since null differs
    // from the buffer's own address.
    return buffer != nullptr && buffer->memory.anchor != buffer ? 1 : 0;
}

vo_cipr_buffer* vo_cipr_buffer_get_parent(const vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY("vo_cipr_buffer_get_parent");
    if (vo_cipr_buffer_is_region(buffer))
        return buffer->memory.anchor;
    MEMORY_COMMON_LOG(VO_LOG_COMMON_ERROR, "%s: not a child object", "vo_cipr_buffer_get_parent");
    return nullptr;
}

uint8_t vo_cipr_buffer_get_device_id(const vo_cipr_buffer* buffer)
{
    MEMORY_COMMON_ENTRY("vo_cipr_buffer_get_device_id");
    // A null buffer reads as device 0, the same as a freshly calloc'ed host buffer.
    return buffer != nullptr ? buffer->device_id : 0;
}

} /* extern "C" */
