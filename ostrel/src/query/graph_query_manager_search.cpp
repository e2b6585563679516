/* GraphQueryManager: version check and settings search. */
#include <ostrel/graph_query_manager.h>

#include "common/log.h"

namespace Ostrel {

ostrel_status_t GraphQueryManager::validateSettingsAgainstDescriptor()
{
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
}

void GraphQueryManager::goThroughSearchItems(std::map<ItemUID, std::string> const& items,
                                             IGraphConfig const* candidate, unsigned short& count)
{
    if (!candidate)
        return;
    for (auto const& entry : items) {
        ItemUID const& path = entry.first;
        /* An empty path names no holder: unsatisfied like any other. */
        IGraphConfig const* const holder = path.size() == 1 ? candidate : candidate->getDescendant(path);
        if (!holder) {
            if (mStrict)
                return;
            continue;
        }
        std::string value;
        int number = 0;
        bool readable = true;
        if (holder->getValue(path.back(), number) == OSTREL_OK)
            value = std::to_string(number);
        else
            readable = holder->getValue(path.back(), value) == OSTREL_OK;
        if (readable && value == entry.second)
            ++count;
        if (mStrict && !readable)
            return;
    }
}

void GraphQueryManager::matchCandidate(std::map<ItemUID, std::string> const& items, IGraphConfig* candidate,
                                       std::vector<IGraphConfig*>& results)
{
    unsigned short count = 0;
    goThroughSearchItems(items, candidate, count);
    bool const matched = mStrict ? count == items.size() : count >= 1;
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
{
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
}

ostrel_status_t GraphQueryManager::queryGraphs(std::map<ItemUID, std::string> const& items,
                                               std::vector<IGraphConfig*> const& candidates,
                                               std::vector<IGraphConfig*>& results, bool strict)
{
    mStrict = strict;
    ostrel_status_t const status = validateSettingsAgainstDescriptor();
    if (status != OSTREL_OK)
        return status;
    /* A full-width index: a 16-bit one would never end past 65535. */
    for (std::size_t i = 0; i < candidates.size(); ++i)
        matchCandidate(items, candidates[i], results);
    return finishSearch(results);
}

} // namespace Ostrel
