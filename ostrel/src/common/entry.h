/* Internal: where an exported operation stops std::bad_alloc.
 *
 * The library's own objects are made with new (std::nothrow) and a failure
 * travels as OSTREL_ERR_NO_MEMORY; the standard containers and strings throw
 * std::bad_alloc instead. Inside the library that exception is let through
 * (every function is written so that it passes without a leak), and the
 * exported operation the host called turns it into its failure answer.
 * Exported operations also call each other: only the outermost one answers,
 * the inner ones pass the exception on, so that a build whose third level
 * runs out of memory fails as a whole instead of reading on with a text
 * that "was missing".
 *
 * An exported operation that can allocate is written as
 *
 *     ostrel_status_t GraphConfigNode::addValue(uint32 key, int value)
 *     try {
 *         common::Entry const entryScope;
 *         ...
 *     } catch (std::bad_alloc const&) {
 *         return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
 *     }
 *
 * with the answer its header documents for a failure: a status, a null
 * pointer, false, an empty text, -1. */
#ifndef OSTREL_SRC_COMMON_ENTRY_H
#define OSTREL_SRC_COMMON_ENTRY_H

#include <new>

namespace Ostrel {
namespace common {

/* Exported operations under way on this thread. Per thread, because an
 * operation on one thread must not mistake itself for the inner call of an
 * unrelated operation running on another. */
extern thread_local int gEntryDepth;

/* Counts one exported operation for as long as it runs. It must be the
 * first object of the operation's try block, so that it is gone again when
 * the handler asks noMemory whose the exception is. */
class Entry {
public:
    Entry() noexcept { ++gEntryDepth; }
    ~Entry() { --gEntryDepth; }
    Entry(Entry const&) = delete;
    Entry& operator=(Entry const&) = delete;
};

/* Logs "<operation>: No memory" (level 16, "OSTREL[XOS]"). */
void logNoMemory(char const* operation) noexcept;

/* To be called only from a handler of std::bad_alloc. Inside another
 * exported operation the exception goes on to that one; in the operation
 * the host called, it is logged and `failure` is the answer. */
template <typename Failure> Failure noMemory(char const* operation, Failure failure)
{
    if (gEntryDepth > 0)
        throw;
    logNoMemory(operation);
    return failure;
}

/* The same for operations that answer nothing. */
inline void noMemory(char const* operation)
{
    if (gEntryDepth > 0)
        throw;
    logNoMemory(operation);
}

} // namespace common
} // namespace Ostrel

#endif
