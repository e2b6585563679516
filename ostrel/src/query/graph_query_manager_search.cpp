/* GraphQueryManager: version check and settings search. */
#include <charconv>
#include <limits>

#include <ostrel/graph_query_manager.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

ostrel_status_t GraphQueryManager::validateSettingsAgainstDescriptor()
try {
    common::Entry const entryScope;
    if (!mSettings || !mDescriptor)
        return OSTREL_ERR_DATA;
    std::string descriptorVersion;
    std::string settingsVersion;
    if (mDescriptor->getValue(OSTREL_KEY_VERSION, descriptorVersion) != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Couldn't get version from graph descriptor");
    if (mSettings->getValue(OSTREL_KEY_VERSION, settingsVersion) != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Couldn't get version from graph settings");
    /* Settings 2, 2.0 and 2.13 all fit descriptor 2. */
    if (settingsVersion.substr(0, settingsVersion.find('.')) != descriptorVersion)
        OSTREL_LOG(VO_LOG_COMMON_WARNING,
                   "WARNING: graph settings(%s) version is not matching graph descriptor(%s). Make sure the settings "
                   "are compatible with the graph descriptor.",
                   settingsVersion.c_str(), descriptorVersion.c_str());
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace {

enum class Criterion { Met, Missed, Unreadable, NoHolder };

/* One entry of a search against one candidate: its holder found by path,
 * the first item under the last key read as an integer (compared through
 * its decimal text) or else as a text. `text` is scratch space whose
 * capacity serves from one candidate to the next. */
Criterion judge(ItemUID const& path, std::string const& wanted, IGraphConfig const& candidate, std::string& text)
{
    /* An empty path names no holder. */
    IGraphConfig const* const holder = path.size() == 1 ? &candidate : candidate.getDescendant(path);
    if (!holder)
        return Criterion::NoHolder;
    GraphConfigAttribute* attribute = nullptr;
    if (static_cast<GraphConfigNode const*>(holder)->getAttribute(path.back(), &attribute) != OSTREL_OK)
        return Criterion::Unreadable;
    int number = 0;
    if (attribute->getValue(number) == OSTREL_OK) {
        char digits[16];
        std::to_chars_result const written = std::to_chars(digits, digits + sizeof digits, number);
        return wanted.compare(0, std::string::npos, digits, static_cast<std::size_t>(written.ptr - digits)) == 0
                   ? Criterion::Met
                   : Criterion::Missed;
    }
    if (attribute->getValue(text) != OSTREL_OK)
        return Criterion::Unreadable;
    return text == wanted ? Criterion::Met : Criterion::Missed;
}

/* Whether `candidate` satisfies the search, stopping at the first entry
 * that decides it: in a strict search the first one not met, otherwise
 * the first one met. */
bool satisfies(std::map<ItemUID, std::string> const& items, IGraphConfig const* candidate, bool strict)
{
    if (!candidate)
        return strict && items.empty();
    std::string text;
    for (auto const& entry : items) {
        bool const met = judge(entry.first, entry.second, *candidate, text) == Criterion::Met;
        if (met != strict)
            return met;
    }
    return strict;
}

} // namespace

void GraphQueryManager::goThroughSearchItems(std::map<ItemUID, std::string> const& items, IGraphConfig const* candidate,
                                             unsigned short& count)
try {
    common::Entry const entryScope;
    if (!candidate)
        return;
    std::string text;
    for (auto const& entry : items) {
        Criterion const criterion = judge(entry.first, entry.second, *candidate, text);
        if (criterion == Criterion::NoHolder) {
            if (mStrict)
                return;
            continue;
        }
        if (criterion == Criterion::Met)
            ++count;
        if (mStrict && criterion == Criterion::Unreadable)
            return;
    }
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

void GraphQueryManager::matchCandidate(std::map<ItemUID, std::string> const& items, IGraphConfig* candidate,
                                       std::vector<IGraphConfig*>& results)
{
    bool matched = false;
    if (items.size() <= std::numeric_limits<unsigned short>::max()) {
        matched = satisfies(items, candidate, mStrict);
    } else {
        /* The count is 16 bits wide: a search longer than it can count is
         * decided by the count, wrapped as it always was. */
        unsigned short count = 0;
        goThroughSearchItems(items, candidate, count);
        matched = mStrict ? count == items.size() : count >= 1;
    }
    if (matched)
        results.push_back(candidate);
}

ostrel_status_t GraphQueryManager::finishSearch(std::vector<IGraphConfig*> const& results) const
{
    if (results.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "No settings matching the query found");
        return OSTREL_ERR_GENERAL;
    }
    return OSTREL_OK;
}

ostrel_status_t GraphQueryManager::queryGraphs(std::map<ItemUID, std::string> const& items,
                                               std::vector<IGraphConfig*>& results, bool strict)
try {
    common::Entry const entryScope;
    mStrict = strict;
    ostrel_status_t const status = validateSettingsAgainstDescriptor();
    if (status != OSTREL_OK)
        return status;
    /* One pass over the `settings` entries in file order; an iterator would
     * re-walk the container for every candidate. */
    auto const range = static_cast<GraphConfigNode const*>(mSettings)->items().equal_range(OSTREL_KEY_SETTINGS);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->type == ITEM_NODE)
            matchCandidate(items, static_cast<GraphConfigNode*>(it->second), results);
    return finishSearch(results);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphQueryManager::queryGraphs(std::map<ItemUID, std::string> const& items,
                                               std::vector<IGraphConfig*> const& candidates,
                                               std::vector<IGraphConfig*>& results, bool strict)
try {
    common::Entry const entryScope;
    mStrict = strict;
    ostrel_status_t const status = validateSettingsAgainstDescriptor();
    if (status != OSTREL_OK)
        return status;
    /* A full-width index: a 16-bit one would never end past 65535. */
    for (std::size_t i = 0; i < candidates.size(); ++i)
        matchCandidate(items, candidates[i], results);
    return finishSearch(results);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
