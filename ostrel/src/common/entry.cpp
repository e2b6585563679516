/* The count of exported operations under way and the message of one that
 * ran out of memory. */
#include "common/entry.h"

#include "common/log.h"

namespace Ostrel {
namespace common {

thread_local int gEntryDepth = 0;

void logNoMemory(char const* operation) noexcept { OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s: No memory", operation); }

} // namespace common
} // namespace Ostrel
