/* The item pool: slabs cut by one thread, given back by the items in them. */
#include "tree/item_pool.h"

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_POOL_ASAN 1
#endif
#endif

#ifdef OSTREL_POOL_ASAN
#include <sanitizer/asan_interface.h>
/* Room not handed out, and every item once freed, stays poisoned until its
 * slab goes: a use after free inside a slab is caught like one on the heap. */
#define POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POOL_POISON(address, size) ((void)(address), (void)(size))
#define POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace Ostrel {
namespace tree {

namespace {

/* What operator new promises: room for any type of fundamental alignment. */
constexpr std::size_t kGrain = 16;
/* Every item is preceded by the slab it was cut from, or null when it is a
 * heap block of its own. */
constexpr std::size_t kTag = sizeof(void*);
/* A scope's first slab is small, so that a small load keeps little spare
 * room; each next one is twice as large, up to the largest. */
constexpr std::size_t kFirstSlab = 1024;
constexpr std::size_t kLargestSlab = 32 * 1024;
/* Added to a slab's count while its scope may still cut items from it, so
 * that items freed meanwhile never bring it to zero. */
constexpr std::size_t kOwnerShare = SIZE_MAX / 2;

/* The head of a slab; the first item's tag follows it, the item itself at
 * the slab's first multiple of kGrain after that. */
struct Slab {
    explicit Slab(std::size_t count) : live(count) {}
    std::atomic<std::size_t> live;
};
static_assert(sizeof(Slab) + kTag == kGrain, "the first item of a slab must be aligned");

constexpr std::size_t roundUp(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

/* Room an item of `size` bytes takes in a slab with the next item's tag. */
constexpr std::size_t stride(std::size_t size) { return roundUp(size + kTag); }

Slab*& tagOf(void* item) { return *reinterpret_cast<Slab**>(static_cast<char*>(item) - kTag); }

/* Takes `count` off the slab's count; the one who takes it to zero frees it. */
void drop(Slab* slab, std::size_t count) noexcept
{
    if (slab->live.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    slab->~Slab();
    ::operator delete(static_cast<void*>(slab));
}

/* The thread's open scopes and the slab they cut from. Constant
 * initialised, so that reaching it costs no guard. */
struct ThreadPool {
    int depth;
    Slab* slab;
    char* next;
    char* end;
    std::size_t cut;
    std::size_t nextSlabSize;

    /* The scope cuts nothing more from its slab. */
    void retire() noexcept
    {
        if (!slab)
            return;
        drop(slab, kOwnerShare - cut);
        slab = nullptr;
        next = end = nullptr;
    }

    bool openSlab(std::size_t itemSize) noexcept
    {
        retire();
        std::size_t size = nextSlabSize;
        if (size < sizeof(Slab) + kTag + stride(itemSize))
            size = sizeof(Slab) + kTag + stride(itemSize);
        void* const raw = ::operator new(size, std::nothrow);
        if (!raw)
            return false;
        slab = new (raw) Slab(kOwnerShare);
        next = static_cast<char*>(raw) + kGrain;
        end = static_cast<char*>(raw) + size;
        cut = 0;
        if (nextSlabSize < kLargestSlab)
            nextSlabSize *= 2;
        /* Cutting an item opens its own room again, and its tag's. */
        POOL_POISON(next - kTag, static_cast<std::size_t>(end - next) + kTag);
        return true;
    }

    void* cutItem(std::size_t size) noexcept
    {
        if (!slab || size > static_cast<std::size_t>(end - next)) {
            if (!openSlab(size))
                return nullptr;
        }
        char* const item = next;
        POOL_UNPOISON(item - kTag, size + kTag);
        tagOf(item) = slab;
        POOL_POISON(item - kTag, kTag);
        /* The room up to the next item's tag is kept as well. */
        std::size_t const step = stride(size);
        next = item + step > end ? end : item + step;
        ++cut;
        return item;
    }
};

thread_local ThreadPool tPool = {0, nullptr, nullptr, nullptr, 0, kFirstSlab};

/* An item of its own: its tag, null, just before it, and the block aligned
 * as operator new's in front of that. */
void* allocateAlone(std::size_t size) noexcept
{
    if (size > SIZE_MAX - kGrain)
        return nullptr;
    void* const raw = ::operator new(size + kGrain, std::nothrow);
    if (!raw)
        return nullptr;
    void* const item = static_cast<char*>(raw) + kGrain;
    tagOf(item) = nullptr;
    return item;
}

} // namespace

ItemPoolScope::ItemPoolScope() noexcept
{
    if (tPool.depth++ == 0)
        tPool.nextSlabSize = kFirstSlab;
}

ItemPoolScope::~ItemPoolScope()
{
    if (--tPool.depth == 0)
        tPool.retire();
}

void* allocateItem(std::size_t size) noexcept
{
    ThreadPool& pool = tPool;
    if (pool.depth == 0)
        return allocateAlone(size);
    return pool.cutItem(size);
}

void releaseItem(void* item, std::size_t size) noexcept
{
    if (!item)
        return;
    POOL_UNPOISON(static_cast<char*>(item) - kTag, kTag);
    Slab* const slab = tagOf(item);
    if (!slab) {
        ::operator delete(static_cast<char*>(item) - kGrain);
        return;
    }
    /* Its room is never cut again: poisoned until the slab goes. */
    POOL_POISON(static_cast<char*>(item) - kTag, size + kTag);
    drop(slab, 1);
}

} // namespace tree
} // namespace Ostrel
