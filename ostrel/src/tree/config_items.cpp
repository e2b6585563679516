/* The attribute classes and the item base. */
#include <memory>
#include <new>

#include <ostrel/graph_config.h>

#include "common/entry.h"
#include "tree/item_pool.h"

namespace Ostrel {

// The item base holds no value: every accessor answers OSTREL_ERR_NO_ENTRY, and only an attribute
// that overrides the matching kind answers otherwise.
ostrel_status_t GraphConfigItem::getValue(int&) { return OSTREL_ERR_NO_ENTRY; }
ostrel_status_t GraphConfigItem::getValue(std::string&) { return OSTREL_ERR_NO_ENTRY; }
ostrel_status_t GraphConfigItem::setValue(std::string const&) { return OSTREL_ERR_NO_ENTRY; }
ostrel_status_t GraphConfigItem::setValue(int) { return OSTREL_ERR_NO_ENTRY; }
GraphConfigItem::~GraphConfigItem() = default;

// Items come from the item pool; when the pool gives nothing, std::bad_alloc is thrown, which the
// try blocks around item code report as OSTREL_ERR_NO_MEMORY.
void* GraphConfigItem::operator new(std::size_t size)
{
    if (void* const item = tree::allocateItem(size))
        return item;
    throw std::bad_alloc();
}

// Passes the pool's null straight back; copy() checks for it.
void* GraphConfigItem::operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    return tree::allocateItem(size);
}

// The pool is given the allocation's size back.
void GraphConfigItem::operator delete(void* item, std::size_t size) noexcept { tree::releaseItem(item, size); }

/* Only when a constructor throws after new (std::nothrow). */
void GraphConfigItem::operator delete(void* item, std::nothrow_t const&) noexcept { tree::releaseItem(item, 0); }

// Over-aligned allocations bypass the pool and use the global aligned operators, and the aligned
// deletes return them there, so pool memory and global memory do not cross.
void* GraphConfigItem::operator new(std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void* GraphConfigItem::operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return ::operator new(size, alignment, std::nothrow);
}

void GraphConfigItem::operator delete(void* item, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete(item, alignment);
}

void GraphConfigItem::operator delete(void* item, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    ::operator delete(item, alignment);
}

ostrel_status_t GraphConfigIntAttribute::getValue(int& out)
{
    out = value;
    return OSTREL_OK;
}

// Any int is taken; no range or option check happens at this level.
ostrel_status_t GraphConfigIntAttribute::setValue(int newValue) { return insertInteger(newValue); }

GraphConfigIntAttribute::~GraphConfigIntAttribute() = default;

ostrel_status_t GraphConfigIntAttribute::insertInteger(int newValue)
{
    value = newValue;
    return OSTREL_OK;
}

GraphConfigIntAttribute* GraphConfigIntAttribute::copy() const
{
    // A failed allocation gives null instead of throwing, and null is what the caller sees.
    auto* const twin = new (std::nothrow) GraphConfigIntAttribute();
    if (twin) {
        // The type tag is copied too, so the twin reports the kind the original does.
        twin->type = type;
        twin->value = value;
    }
    return twin;
}

ostrel_status_t GraphConfigStrAttribute::getValue(std::string& out)
try {
    common::Entry const entryScope;
    out = value;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphConfigStrAttribute::setValue(std::string const& newValue) { return insertString(newValue); }

GraphConfigStrAttribute::~GraphConfigStrAttribute() = default;

ostrel_status_t GraphConfigStrAttribute::insertString(std::string const& newValue)
try {
    common::Entry const entryScope;
    value = newValue;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

GraphConfigStrAttribute* GraphConfigStrAttribute::copy() const
try {
    common::Entry const entryScope;
    // The unique_ptr frees the twin if the string assignment throws; the catch then reports the
    // lack of memory and returns null.
    std::unique_ptr<GraphConfigStrAttribute> twin(new (std::nothrow) GraphConfigStrAttribute());
    if (twin) {
        twin->type = type;
        twin->value = value;
    }
    return twin.release();
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

} // namespace Ostrel
