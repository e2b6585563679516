/* The process-wide key map and ItemUID. */
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <ostrel/ostrel_keys.h>

#include "common/entry.h"
#include "tree/key_interning.h"
#include "runtime/init_priority.h"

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
         * segment, "" none, "a::b" three. Split by hand: a stream would
         * swallow a failed allocation as its end and leave a shorter path,
         * which names another item. */
        std::string::size_type start = 0;
        while (start < path.size()) {
            std::string::size_type const colon = path.find(':', start);
            std::string::size_type const end = colon == std::string::npos ? path.size() : colon;
            mUid.push_back(str2key(path.substr(start, end - start)));
            start = end + 1;
        }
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

namespace {

/* Kept beside the public map so that no key operation walks it: the text
 * of each number and the numbers new keys must not take. The map is public
 * and hosts may edit it directly, so the index is rebuilt whenever the
 * map's size is not the one it was last brought up to date with, and
 * whenever a text it answers with has gone. */
class KeyIndex {
public:
    /* The index, first rebuilt when the map has changed behind its back. */
    static KeyIndex& current()
    {
        KeyIndex& index = instance();
        if (index.mMapSize != ostrel_key_map.size())
            index.rebuild();
        return index;
    }

    /* The index if it is up to date, else null; for readers, who must
     * not rebuild it. */
    static KeyIndex const* ifCurrent()
    {
        KeyIndex const& index = instance();
        return index.mMapSize == ostrel_key_map.size() ? &index : nullptr;
    }

    /* The index must be rebuilt before its next use. Its memory goes too,
     * so that a replaced map leaves nothing of the old one behind. */
    static void forget()
    {
        KeyIndex& index = instance();
        decltype(index.mFirstText)().swap(index.mFirstText);
        decltype(index.mTaken)().swap(index.mTaken);
        index.mMapSize = kStale;
    }

    /* Built aside and swapped in: out of memory, the index stays as it was
     * (and stale, if the map has changed). */
    void rebuild()
    {
        KeyIndex fresh;
        fresh.takeRange(OSTREL_KEY_NUM_START, OSTREL_KEY_NUM_END);
        /* In text order, so the first text seen for a number is its text. */
        for (auto const& entry : ostrel_key_map) {
            fresh.mFirstText.emplace(entry.second, entry.first);
            fresh.takeRange(entry.second, entry.second);
        }
        mFirstText.swap(fresh.mFirstText);
        mTaken.swap(fresh.mTaken);
        mMapSize = ostrel_key_map.size();
    }

    /* Records an entry just inserted into the map. Stale until it is done:
     * out of memory halfway, the next use rebuilds it. */
    void added(std::string const& text, uint32 key)
    {
        mMapSize = kStale;
        auto const known = mFirstText.find(key);
        if (known == mFirstText.end())
            mFirstText.emplace(key, text);
        else if (text < known->second)
            known->second = text;
        takeRange(key, key);
        mMapSize = ostrel_key_map.size();
    }

    /* The map's entry for the first text holding `key`, or null. */
    std::map<std::string, uint32>::value_type const* firstEntry(uint32 key) const
    {
        auto const known = mFirstText.find(key);
        if (known == mFirstText.end())
            return nullptr;
        auto const entry = ostrel_key_map.find(known->second);
        return entry != ostrel_key_map.end() && entry->second == key ? &*entry : nullptr;
    }

    bool holds(uint32 key) const { return mFirstText.count(key) != 0; }

    /* The first number from `start` on that no entry holds and that is not
     * an integer key or marker, wrapping past the largest number. */
    uint32 firstFreeFrom(uint32 start) const
    {
        auto run = mTaken.upper_bound(start);
        if (run == mTaken.begin())
            return start;
        --run;
        if (run->second < start)
            return start;
        if (run->second != UINT32_MAX)
            return run->second + 1;
        /* Runs are merged, so the number after one is free; past the top
         * the search goes on from 0, where some number is always free. */
        return start == 0 ? 0 : firstFreeFrom(0);
    }

private:
    static constexpr std::size_t kStale = static_cast<std::size_t>(-1);

    static KeyIndex& instance()
    {
        static KeyIndex index;
        return index;
    }

    /* Marks first..last as taken, merging with the runs it touches so that
     * every run ends just before a free number. */
    void takeRange(uint32 first, uint32 last)
    {
        auto next = mTaken.upper_bound(first);
        if (next != mTaken.begin()) {
            auto const before = std::prev(next);
            if (before->second >= last)
                return;
            if (before->second == UINT32_MAX || before->second + 1 >= first) {
                first = before->first;
                mTaken.erase(before);
            }
        }
        while (next != mTaken.end() && (last == UINT32_MAX || next->first <= last + 1)) {
            last = std::max(last, next->second);
            next = mTaken.erase(next);
        }
        mTaken.emplace(first, last);
    }

    std::size_t mMapSize = kStale;
    /* Number -> the first text, in text order, that holds it. A copy, not a
     * pointer into the map: a host may erase the entry. */
    std::unordered_map<uint32, std::string> mFirstText;
    /* Disjoint, non-adjacent runs of taken numbers: first -> last. */
    std::map<uint32, uint32> mTaken;
};

/* Guards the key map and its index against the library's own use from
 * several threads: look-ups share it, whatever adds or rebuilds holds it
 * alone. A host writing the map directly goes around it. */
std::shared_mutex& keyMapLock()
{
    static std::shared_mutex lock;
    return lock;
}

/* The text key2str answers for a number no entry holds: the first entry's;
 * an emptied map has none, and the answer must still never be null. */
const char* fallbackText() { return ostrel_key_map.empty() ? "" : ostrel_key_map.begin()->first.c_str(); }

} // namespace

uint32 ItemUID::str2key(std::string const& text)
{
    std::shared_lock<std::shared_mutex> const reading(keyMapLock());
    auto const it = ostrel_key_map.find(text);
    return it == ostrel_key_map.end() ? 0 : it->second;
}

const char* ItemUID::key2str(uint32 key)
try {
    common::Entry const entryScope;
    {
        /* The common case only reads: the index is up to date and knows
         * the key, or knows it has no text. */
        std::shared_lock<std::shared_mutex> const reading(keyMapLock());
        KeyIndex const* const index = KeyIndex::ifCurrent();
        if (index) {
            if (auto const* entry = index->firstEntry(key))
                return entry->first.c_str();
            if (!index->holds(key))
                return fallbackText();
        }
    }
    std::unique_lock<std::shared_mutex> const writing(keyMapLock());
    KeyIndex* index = &KeyIndex::current();
    auto const* entry = index->firstEntry(key);
    if (!entry && index->holds(key)) {
        /* The text it knew is gone: the map was edited in place. */
        index->rebuild();
        entry = index->firstEntry(key);
    }
    return entry ? entry->first.c_str() : fallbackText();
} catch (std::bad_alloc const&) {
    /* The index could not be brought up to date. */
    return common::noMemory(__func__, "");
}

namespace {

/* Adds `text`, not in the map, under the number the rule gives; the key
 * map's lock must be held alone. */
uint32 addKey(std::string const& text)
{
    /* New texts are numbered by the map's size (116, 117, ... on the stock
     * map), moved on past any number that is taken: past the integer range
     * with its markers (a new name would turn its attributes into integers)
     * and past every number an entry holds (items of one text would be read
     * as the other's). */
    KeyIndex& index = KeyIndex::current();
    uint32 const key = index.firstFreeFrom(static_cast<uint32>(ostrel_key_map.size()));
    auto const entry = ostrel_key_map.emplace(text, key).first;
    try {
        index.added(text, key);
    } catch (std::bad_alloc const&) {
        /* Nothing is added: the map goes back as it was, and the index,
         * left stale, is rebuilt on its next use. */
        ostrel_key_map.erase(entry);
        throw;
    }
    return key;
}

} // namespace

uint32 ItemUID::generateKey(std::string const& text)
try {
    common::Entry const entryScope;
    std::unique_lock<std::shared_mutex> const writing(keyMapLock());
    uint32 const size = static_cast<uint32>(ostrel_key_map.size());
    if (ostrel_key_map.count(text) != 0)
        return size;
    return addKey(text);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, 0u);
}

uint32 tree::internKey(std::string const& text)
try {
    common::Entry const entryScope;
    {
        std::shared_lock<std::shared_mutex> const reading(keyMapLock());
        auto const it = ostrel_key_map.find(text);
        if (it != ostrel_key_map.end() && it->second != 0)
            return it->second;
    }
    /* Another thread may have added it since: looked up again under the
     * lock that adds. */
    std::unique_lock<std::shared_mutex> const writing(keyMapLock());
    auto const it = ostrel_key_map.find(text);
    if (it != ostrel_key_map.end())
        return it->second != 0 ? it->second : static_cast<uint32>(ostrel_key_map.size());
    return addKey(text);
} catch (std::bad_alloc const&) {
    return common::noMemory("generateKey", 0u);
}

bool ItemUID::isInteger(uint32 key)
{
    return key > OSTREL_KEY_NUM_START && key < OSTREL_KEY_NUM_END;
}

void ItemUID::addCustomKeyMap(std::map<std::string, uint32>& keys)
try {
    common::Entry const entryScope;
    if (&keys == &ostrel_key_map)
        return;
    std::unique_lock<std::shared_mutex> const writing(keyMapLock());
    KeyIndex& index = KeyIndex::current();
    for (auto const& entry : keys)
        if (ostrel_key_map.emplace(entry.first, entry.second).second)
            index.added(entry.first, entry.second);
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
    std::map<std::string, uint32> copy;
    {
        std::shared_lock<std::shared_mutex> const reading(keyMapLock());
        copy = ostrel_key_map;
    }
    out.swap(copy);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

void copyOstrelKeys(std::map<std::string, uint32>& in)
try {
    common::Entry const entryScope;
    std::map<std::string, uint32> copy;
    if (&in != &ostrel_key_map)
        copy = in;
    std::unique_lock<std::shared_mutex> const writing(keyMapLock());
    if (&in != &ostrel_key_map)
        ostrel_key_map.swap(copy);
    KeyIndex::forget();
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

} // namespace Ostrel
