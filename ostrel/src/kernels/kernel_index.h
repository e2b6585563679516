/* Internal: the one check every write into a run-kernel array goes
 * through. Kernel ids come from the graph, and a record is written at an
 * index made from one before the ids are known to be good, so an index is
 * checked against its array first; a bad one is the bad-kernel-id error. */
#ifndef OSTREL_SRC_KERNELS_KERNEL_INDEX_H
#define OSTREL_SRC_KERNELS_KERNEL_INDEX_H

#include <cstdint>

#include <ostrel/ostrel_types.h>

namespace Ostrel {
namespace kernels {

inline bool indexFits(int64_t index, uint64_t count) { return index >= 0 && static_cast<uint64_t>(index) < count; }

/* Logs "Error: Bad kernel id(s). ..." and answers OSTREL_ERR_DATA. */
ostrel_status_t badKernelIds();

} // namespace kernels
} // namespace Ostrel

#endif
