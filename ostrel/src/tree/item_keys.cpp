/* The process-wide key map and ItemUID. */
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <ostrel/ostrel_keys.h>

#include "common/entry.h"
#include "runtime/init_priority.h"
#include "tree/key_interning.h"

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

/* Kept beside the public map so that no key operation walks it: the key of
 * each text, the text of each number and the numbers new keys must not
 * take, all in hash tables but the runs of taken numbers. The map is public
 * and hosts may edit it directly, so the index is rebuilt whenever the
 * map's size is not the one it was last brought up to date with, and
 * whenever a text key2str would answer with has gone. An edit that keeps
 * the size (an entry erased and another added, a number changed in place)
 * is not visible in constant time; docs/architecture.md says what sees it. */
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
        decltype(index.mKeyOf)().swap(index.mKeyOf);
        decltype(index.mTaken)().swap(index.mTaken);
        index.mMapSize = kStale;
    }

    /* Built aside and swapped in: out of memory, the index stays as it was
     * (and stale, if the map has changed). */
    void rebuild()
    {
        KeyIndex fresh;
        fresh.mKeyOf.reserve(ostrel_key_map.size());
        fresh.takeRange(OSTREL_KEY_NUM_START, OSTREL_KEY_NUM_END);
        /* In text order, so the first text seen for a number is its text. */
        for (auto const& entry : ostrel_key_map) {
            std::string const& text = fresh.mKeyOf.emplace(entry.first, entry.second).first->first;
            fresh.mFirstText.emplace(entry.second, &text);
            fresh.takeRange(entry.second, entry.second);
        }
        /* Swapping moves the hash tables' nodes wholesale, so the text
         * pointers stay good. */
        mKeyOf.swap(fresh.mKeyOf);
        mFirstText.swap(fresh.mFirstText);
        mTaken.swap(fresh.mTaken);
        mMapSize = ostrel_key_map.size();
    }

    /* Records an entry just inserted into the map. Stale until it is done:
     * out of memory halfway, the next use rebuilds it. */
    void added(std::string const& text, uint32 key)
    {
        mMapSize = kStale;
        /* A text a host erased without changing the size may still be
         * here under its old number. */
        auto const held = mKeyOf.emplace(text, key).first;
        held->second = key;
        auto const known = mFirstText.find(key);
        if (known == mFirstText.end())
            mFirstText.emplace(key, &held->first);
        else if (text < *known->second)
            known->second = &held->first;
        takeRange(key, key);
        mMapSize = ostrel_key_map.size();
    }

    /* The key the index holds for `text`, or null. */
    uint32 const* keyOf(std::string const& text) const
    {
        auto const found = mKeyOf.find(text);
        return found == mKeyOf.end() ? nullptr : &found->second;
    }

    /* The first text, in text order, that the index holds for `key`, or
     * null. The index's own copy: no look-up in the map. */
    std::string const* firstText(uint32 key) const
    {
        auto const known = mFirstText.find(key);
        return known == mFirstText.end() ? nullptr : known->second;
    }

    /* The map's entry for the first text holding `key`, or null. Looked up
     * in the map, because the entry is what key2str hands out and only the
     * map knows whether a host has erased it. */
    std::map<std::string, uint32>::value_type const* firstEntry(uint32 key) const
    {
        std::string const* const text = firstText(key);
        if (!text)
            return nullptr;
        auto const entry = ostrel_key_map.find(*text);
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
    /* Text -> key: copies, not pointers into the map, since a host may
     * erase an entry. */
    std::unordered_map<std::string, uint32> mKeyOf;
    /* Number -> the first text, in text order, that holds it: a key of
     * mKeyOf, whose nodes stay where they are until the index is rebuilt. */
    std::unordered_map<uint32, std::string const*> mFirstText;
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

namespace {

/* What the index says of a text: its key when the index holds the text. */
struct Indexed {
    bool held;
    uint32 key;
};

/* The index's answer for `text`; not held also when the index is out of
 * date, since the caller can still ask the map. A reader never rebuilds
 * it: str2key has no answer for lack of memory, and one that hid it would
 * hide it from the operation that called it. Loads and key2str rebuild it. */
Indexed indexedKey(std::string const& text)
{
    std::shared_lock<std::shared_mutex> const reading(keyMapLock());
    KeyIndex const* const index = KeyIndex::ifCurrent();
    uint32 const* const key = index ? index->keyOf(text) : nullptr;
    return key ? Indexed{true, *key} : Indexed{false, 0};
}

/* The map's own answer, for texts the index does not hold: a host may have
 * added one without changing the size. */
uint32 mapKey(std::string const& text)
{
    std::shared_lock<std::shared_mutex> const reading(keyMapLock());
    auto const it = ostrel_key_map.find(text);
    return it == ostrel_key_map.end() ? 0 : it->second;
}

} // namespace

uint32 ItemUID::str2key(std::string const& text)
{
    Indexed const indexed = indexedKey(text);
    return indexed.held ? indexed.key : mapKey(text);
}

bool tree::isKeyText(uint32 key, std::string const& text)
{
    {
        std::shared_lock<std::shared_mutex> const reading(keyMapLock());
        if (KeyIndex const* const index = KeyIndex::ifCurrent()) {
            std::string const* const first = index->firstText(key);
            /* As key2str's answer is compared, up to its first NUL. */
            return text == (first ? first->c_str() : fallbackText());
        }
    }
    /* The map's size has changed: key2str brings the index up to date. */
    return text == ItemUID::key2str(key);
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
    Indexed const indexed = indexedKey(text);
    if (indexed.held && indexed.key != 0)
        return indexed.key;
    /* Another thread may have added it since: looked up again under the
     * lock that adds. */
    std::unique_lock<std::shared_mutex> const writing(keyMapLock());
    uint32 const* const held = KeyIndex::current().keyOf(text);
    uint32 const size = static_cast<uint32>(ostrel_key_map.size());
    if (held)
        return *held != 0 ? *held : size;
    auto const it = ostrel_key_map.find(text);
    if (it != ostrel_key_map.end())
        return it->second != 0 ? it->second : size;
    return addKey(text);
} catch (std::bad_alloc const&) {
    return common::noMemory("generateKey", 0u);
}

bool ItemUID::isInteger(uint32 key) { return key > OSTREL_KEY_NUM_START && key < OSTREL_KEY_NUM_END; }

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
