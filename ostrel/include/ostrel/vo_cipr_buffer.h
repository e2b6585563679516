/* Buffer objects: host or device memory described by flags that are
 * checked for consistency, with sub-regions that share their parent's
 * store. The operations of a buffer are function pointers, so that a
 * device can take a buffer over (vo_cipr_memory_device_migrate_buffer).
 *
 * Life of a host buffer: created with VO_CIPR_MEMORY_ALLOCATE_CPU_PTR (or
 * over user memory), allocated on the first vo_cipr_buffer_get_memory or
 * by vo_cipr_buffer_allocate, released by vo_cipr_buffer_destroy, which
 * frees only memory the buffer allocated itself.
 *
 * Statuses: 0, OSTREL_ERR_GENERAL (-2), OSTREL_ERR_NO_MEMORY (-4),
 * OSTREL_ERR_INTERNAL (-16, missing operation or inconsistent state),
 * OSTREL_ERR_ARGUMENT (-32). Not synchronised: one thread at a time. */
#ifndef OSTREL_VO_CIPR_BUFFER_H
#define OSTREL_VO_CIPR_BUFFER_H

#include <stdint.h>

#include <ostrel/ostrel_export.h>
#include <ostrel/vo_list.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VO_CIPR_MEMORY_CPU_PTR 0x1u
#define VO_CIPR_MEMORY_HANDLE 0x2u
#define VO_CIPR_MEMORY_ALLOCATE_CPU_PTR 0x4u /* allocation requested */
#define VO_CIPR_MEMORY_COPY_FROM_USER 0x8u   /* copy requested */
#define VO_CIPR_MEMORY_HW_ONLY 0x10u
#define VO_CIPR_MEMORY_CPU_ONLY 0x400u
#define VO_CIPR_MEMORY_ALLOCATED 0x2000u /* made by the buffer's allocate operation */
#define VO_CIPR_MEMORY_FROM_USER 0x4000u /* taken over from the user */
/* Flags of 0x10000 and above belong to devices. */
#define VO_CIPR_MEMORY_DEVICE_FLAGS 0xFFFF0000u

typedef struct vo_cipr_buffer vo_cipr_buffer;

typedef struct vo_cipr_memory {
    uint32_t size; /* bytes */
    void* cpu_ptr;
    uint64_t handle;
    uint32_t flags;
    /* The buffer the memory belongs to: the buffer itself for a root
     * buffer, the parent for a region, null for a region whose parent is
     * gone. Must be null in user memory handed to vo_cipr_buffer_create. */
    vo_cipr_buffer* anchor;
} vo_cipr_memory;

typedef int (*vo_cipr_buffer_op)(vo_cipr_buffer* buffer);
typedef int (*vo_cipr_buffer_get_memory_op)(vo_cipr_buffer* buffer, vo_cipr_memory* out);

struct vo_cipr_buffer {
    vo_cipr_memory memory;
    uint8_t device_id; /* set only by device operations */
    void* reserved;
    vo_cipr_buffer_op allocate;
    vo_cipr_buffer_op migrate;
    vo_cipr_buffer_get_memory_op get_memory;
    vo_cipr_buffer_op destroy;
    void* device_context;
    uint32_t region_offset;
    vo_list* regions; /* of vo_cipr_buffer *, not owned */
};

/* What a device installs on migration; null operations keep the buffer's. */
typedef struct vo_cipr_device_ops {
    vo_cipr_buffer_op allocate;
    vo_cipr_buffer_op migrate;
    vo_cipr_buffer_get_memory_op get_memory;
    vo_cipr_buffer_op destroy;
    void* device_context;
} vo_cipr_device_ops;

/* A buffer of `size` bytes with `flags`, over `user` memory when given
 * (its pointer or handle is taken, not copied; a larger user block is cut
 * to `size` with a warning, a smaller one refused). Null on any error. */
OSTREL_EXPORT vo_cipr_buffer* vo_cipr_buffer_create(uint32_t size, uint32_t flags, const vo_cipr_memory* user);
/* A view of `size` bytes at `offset` of a root buffer; null when it does
 * not fit, when `parent` is itself a region, or on allocation failure. */
OSTREL_EXPORT vo_cipr_buffer* vo_cipr_buffer_create_region(vo_cipr_buffer* parent, uint32_t offset, uint32_t size);
/* Destroying a parent before its regions leaves them without a parent:
 * they can still be destroyed, but give no memory. */
OSTREL_EXPORT void vo_cipr_buffer_destroy(vo_cipr_buffer* buffer);
OSTREL_EXPORT int vo_cipr_buffer_is_region(const vo_cipr_buffer* buffer);
/* The parent of a region (null once it is gone); null for a root buffer. */
OSTREL_EXPORT vo_cipr_buffer* vo_cipr_buffer_get_parent(const vo_cipr_buffer* buffer);
/* Runs the allocate operation and checks the flags afterwards: its status,
 * OSTREL_ERR_INTERNAL without an allocate operation, OSTREL_ERR_GENERAL
 * when the flags are inconsistent. */
OSTREL_EXPORT int vo_cipr_buffer_allocate(vo_cipr_buffer* buffer);
/* Fills `out` with the memory of the buffer, allocating it when that was
 * requested. For a region: the parent's memory advanced by the offset,
 * with the region's size, anchored at the region. */
OSTREL_EXPORT int vo_cipr_buffer_get_memory(vo_cipr_buffer* buffer, vo_cipr_memory* out);
/* 0 for null. */
OSTREL_EXPORT uint8_t vo_cipr_buffer_get_device_id(const vo_cipr_buffer* buffer);
/* Installs the device's operations and context, then runs the buffer's
 * migrate operation and answers its status (OSTREL_ERR_ARGUMENT when
 * there is none). Regions migrate with their parent only. */
OSTREL_EXPORT int vo_cipr_memory_device_migrate_buffer(const vo_cipr_device_ops* ops, vo_cipr_buffer* buffer);

/* The host operations a new buffer starts with. */
OSTREL_EXPORT int _cipr_memory_common_allocate(vo_cipr_buffer* buffer);
OSTREL_EXPORT int _cipr_memory_common_get_memory(vo_cipr_buffer* buffer, vo_cipr_memory* out);
OSTREL_EXPORT int _cipr_memory_common_destroy(vo_cipr_buffer* buffer);

/* Checks the flags of `memory`, or of the buffer's own memory when null,
 * against its pointer and handle: 0 when consistent, OSTREL_ERR_GENERAL
 * when not (each fault logged), OSTREL_ERR_ARGUMENT for a null buffer. */
OSTREL_EXPORT int _validate_buffer_bitfield(const vo_cipr_buffer* buffer, const vo_cipr_memory* memory);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_CIPR_BUFFER_H */
