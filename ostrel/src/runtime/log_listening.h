/* Internal: whether a sink listens to the diagnostics call. A dump whose
 * lines take work to put together (one line per entry of a growing table)
 * asks first, so that a host that does not listen does not pay for text it
 * would drop. */
#ifndef OSTREL_SRC_RUNTIME_LOG_LISTENING_H
#define OSTREL_SRC_RUNTIME_LOG_LISTENING_H

namespace Ostrel {
namespace runtime {

bool logListening();

} // namespace runtime
} // namespace Ostrel

#endif
