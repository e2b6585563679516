/* The process-wide key map and ItemUID. */
#include <set>
#include <sstream>

#include <ostrel/ostrel_keys.h>

#include "common/entry.h"
#include "common/init_priority.h"

namespace {

std::map<std::string, uint32> stockKeys()
{
    return {
#define OSTREL_KEY_ENTRY(suffix, text, number) {text, number},
        OSTREL_STOCK_KEYS(OSTREL_KEY_ENTRY)
#undef OSTREL_KEY_ENTRY
    };
}

} // namespace

/* Built before the rest of the library's tables that name keys. */
OSTREL_EXPORT std::map<std::string, uint32> ostrel_key_map OSTREL_INIT_ORDER(OSTREL_INIT_KEY_MAP) = stockKeys();

namespace Ostrel {

ItemUID::ItemUID(std::string const& path)
{
    try {
        common::Entry const entryScope;
        /* Line-reading semantics with ':' as the line end: "a:" is one
         * segment, "" none, "a::b" three. */
        std::istringstream stream(path);
        std::string segment;
        while (std::getline(stream, segment, ':'))
            mUid.push_back(str2key(segment));
    } catch (std::bad_alloc const&) {
        /* A part of the path would name another item: an empty path names
         * none, so every look-up with it fails. */
        mUid.clear();
        common::noMemory(__func__);
    }
}

std::string ItemUID::toString() const
try {
    common::Entry const entryScope;
    std::string text;
    for (std::size_t i = 0; i < mUid.size(); ++i) {
        if (i > 0)
            text += '.';
        text += key2str(mUid[i]);
    }
    return text;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, std::string());
}

uint32 ItemUID::str2key(std::string const& text)
{
    auto const it = ostrel_key_map.find(text);
    return it == ostrel_key_map.end() ? 0 : it->second;
}

const char* ItemUID::key2str(uint32 key)
{
    for (auto const& entry : ostrel_key_map)
        if (entry.second == key)
            return entry.first.c_str();
    /* The fallback is the first entry; an emptied map has none, and the
     * answer must still never be null. */
    return ostrel_key_map.empty() ? "" : ostrel_key_map.begin()->first.c_str();
}

namespace {

/* Every number the map's entries hold, so that a new key can be checked
 * without a walk over the whole map. Rebuilt whenever the map's size is
 * not the one it was built for: the map is public, and hosts may add to it
 * directly. Replacing or copying through the library drops it too. */
struct UsedNumbers {
    std::size_t mapSize = static_cast<std::size_t>(-1);
    std::set<uint32> numbers;
};

UsedNumbers& usedNumbers()
{
    static UsedNumbers used;
    return used;
}

/* Drops the numbers, memory and all; they are gathered again when a new
 * key is next asked for. */
void forgetUsedNumbers()
{
    UsedNumbers& used = usedNumbers();
    used.numbers.clear();
    used.mapSize = static_cast<std::size_t>(-1);
}

std::set<uint32> const& currentUsedNumbers()
{
    UsedNumbers& used = usedNumbers();
    if (used.mapSize != ostrel_key_map.size()) {
        used.numbers.clear();
        for (auto const& entry : ostrel_key_map)
            used.numbers.insert(entry.second);
        used.mapSize = ostrel_key_map.size();
    }
    return used.numbers;
}

/* True for the numbers new keys must not take: the integer range with its
 * markers (a new name would turn its attributes into integers) and every
 * number an entry already holds (two texts would share one key, and items
 * of one would be read as the other). */
bool reservedForNewKeys(uint32 key, std::set<uint32> const& used)
{
    return (key >= OSTREL_KEY_NUM_START && key <= OSTREL_KEY_NUM_END) || used.count(key) != 0;
}

} // namespace

uint32 ItemUID::generateKey(std::string const& text)
try {
    common::Entry const entryScope;
    uint32 const size = static_cast<uint32>(ostrel_key_map.size());
    if (ostrel_key_map.count(text) != 0)
        return size;
    /* New texts are numbered by the map's size (116, 117, ... on the stock
     * map), moved on past any number that is taken. */
    std::set<uint32> const& used = currentUsedNumbers();
    uint32 key = size;
    while (reservedForNewKeys(key, used))
        key = key >= OSTREL_KEY_NUM_START && key <= OSTREL_KEY_NUM_END ? OSTREL_KEY_NUM_END + 1 : key + 1;
    ostrel_key_map.emplace(text, key);
    /* Should this insertion fail, the recorded size no longer fits the map
     * and the numbers are gathered afresh next time. */
    usedNumbers().numbers.insert(key);
    usedNumbers().mapSize = ostrel_key_map.size();
    return key;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, 0u);
}

bool ItemUID::isInteger(uint32 key)
{
    return key > OSTREL_KEY_NUM_START && key < OSTREL_KEY_NUM_END;
}

void ItemUID::addCustomKeyMap(std::map<std::string, uint32>& keys)
try {
    common::Entry const entryScope;
    forgetUsedNumbers();
    for (auto const& entry : keys)
        ostrel_key_map.emplace(entry.first, entry.second);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

/* Both copies are made aside and swapped in, so that running out of memory
 * leaves a map as it was rather than half replaced. */
void getOstrelKeys(std::map<std::string, uint32>& out)
try {
    common::Entry const entryScope;
    if (&out == &ostrel_key_map)
        return;
    std::map<std::string, uint32> copy(ostrel_key_map);
    out.swap(copy);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

void copyOstrelKeys(std::map<std::string, uint32>& in)
try {
    common::Entry const entryScope;
    if (&in != &ostrel_key_map) {
        std::map<std::string, uint32> copy(in);
        ostrel_key_map.swap(copy);
    }
    forgetUsedNumbers();
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

} // namespace Ostrel
