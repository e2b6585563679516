/* Internal: where the tree's items are made.
 *
 * A load makes tens of thousands of small items and a host frees them all
 * at once; one heap block each makes the allocator the biggest cost of a
 * load. While an ItemPoolScope is open on a thread, the items made there
 * are cut one after another from slabs of that thread instead. Items stay
 * what the host sees: each is freed on its own (on any thread), through its
 * own destructor, and may move to another tree. A slab goes back to the
 * heap when its scope is over and its last item is freed.
 *
 * Outside a scope every item is a heap block of its own, so that an item
 * made alone (a value set by the host, a node built by hand) never keeps a
 * slab of others alive. */
#ifndef OSTREL_SRC_TREE_ITEM_POOL_H
#define OSTREL_SRC_TREE_ITEM_POOL_H

#include <cstddef>

namespace Ostrel {
namespace tree {

/* Opens the thread's pool for its span; scopes nest, and the outermost one
 * hands its last slab over to the items in it. */
class ItemPoolScope {
public:
    ItemPoolScope() noexcept;
    ~ItemPoolScope();
    ItemPoolScope(ItemPoolScope const&) = delete;
    ItemPoolScope& operator=(ItemPoolScope const&) = delete;
};

/* Room for an item of `size` bytes, aligned as operator new's; null when
 * the heap has none (a slab is taken only when the last one is full). */
void* allocateItem(std::size_t size) noexcept;

/* Gives back what allocateItem answered, from any thread. `size` is the
 * item's, or 0 where it is not known. */
void releaseItem(void* item, std::size_t size) noexcept;

} // namespace tree
} // namespace Ostrel

#endif
