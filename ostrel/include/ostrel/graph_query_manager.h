/* Holds a loaded graph descriptor and graph settings, checks that their
 * versions fit, and searches the settings by item paths and values. */
#ifndef OSTREL_GRAPH_QUERY_MANAGER_H
#define OSTREL_GRAPH_QUERY_MANAGER_H

#include <map>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>

namespace Ostrel {

class OSTREL_EXPORT GraphQueryManager {
public:
    GraphQueryManager() = default;

    /* The manager owns neither tree; the host keeps both alive. */
    void setGraphSettings(IGraphConfig const* settings) { mSettings = settings; }
    void setGraphDescriptor(IGraphConfig const* descriptor) { mDescriptor = descriptor; }

    /* OSTREL_ERR_DATA when a root is missing; a version mismatch (the
     * settings version up to its first '.' against the descriptor's) only
     * warns. */
    ostrel_status_t validateSettingsAgainstDescriptor();

    /* Adds to `count` the number of entries of `items` that `candidate`
     * satisfies (integers compare through their decimal text). */
    void goThroughSearchItems(std::map<ItemUID, std::string> const& items, IGraphConfig const* candidate,
                              unsigned short& count);

    /* Appends the matching `settings` nodes in file order. Strict: every
     * entry must match; otherwise at least one. */
    ostrel_status_t queryGraphs(std::map<ItemUID, std::string> const& items, std::vector<IGraphConfig*>& results,
                                bool strict = false);
    /* The same over given candidates, in their order. */
    ostrel_status_t queryGraphs(std::map<ItemUID, std::string> const& items,
                                std::vector<IGraphConfig*> const& candidates, std::vector<IGraphConfig*>& results,
                                bool strict = false);

private:
    /* Appends `candidate` to `results` when it satisfies the search. */
    void matchCandidate(std::map<ItemUID, std::string> const& items, IGraphConfig* candidate,
                        std::vector<IGraphConfig*>& results);
    ostrel_status_t finishSearch(std::vector<IGraphConfig*> const& results) const;

    bool mStrict = false;
    IGraphConfig const* mSettings = nullptr;
    IGraphConfig const* mDescriptor = nullptr;
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_QUERY_MANAGER_H */
