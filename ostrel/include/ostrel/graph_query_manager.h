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

    /* Builds the result graph for a chosen settings node. `*out` receives
     * the new root whatever the outcome (null only when the root itself
     * could not be made); the caller frees it with destroyGraph. */
    ostrel_status_t createGraph(IGraphConfig* settings, IGraphConfig** out);
    static void destroyGraph(IGraphConfig* graph);

    /* The steps of createGraph, usable on their own. */
    ostrel_status_t getGraph(GraphConfigNode* settings, GraphConfigNode* result);
    ostrel_status_t getConnectionData(std::string const& source, std::string const& sink, GraphConfigNode* settings,
                                      GraphConfigNode* result);
    ostrel_status_t getStaticConnectionData(std::string const& source, std::string const& sink,
                                            GraphConfigNode* result);
    /* The pipeline node `key` of the result, copied from the descriptor's
     * `nodes` (or built from its base node) when not there yet. */
    IGraphConfig* copyNodeToResult(IGraphConfig* nodes, uint32 key, GraphConfigNode* result);
    bool nodeHasBaseNode(IGraphConfig& node, std::string& baseName);
    IGraphConfig* constructNodeFromBase(IGraphConfig* derived, std::string& baseName, IGraphConfig* nodes);
    ostrel_status_t propagateIntAttribute(IGraphConfig* from, IGraphConfig* to, uint32 key);
    ostrel_status_t propagateStrAttribute(IGraphConfig* from, IGraphConfig* to, uint32 key);
    static ostrel_status_t addSensorModeData(GraphConfigNode* sensor, GraphConfigNode* sensorModes,
                                             std::string const& modeId);

    /* The `key` of the settings node of the last result graph. */
    int32_t getKey() const { return mKey; }

private:
    /* Appends `candidate` to `results` when it satisfies the search. */
    void matchCandidate(std::map<ItemUID, std::string> const& items, IGraphConfig* candidate,
                        std::vector<IGraphConfig*>& results);
    ostrel_status_t finishSearch(std::vector<IGraphConfig*> const& results) const;
    /* Merges the chosen sensor mode into the result's sensor, when the
     * first source is one. */
    ostrel_status_t addSensorMode(GraphConfigNode* result);

    bool mStrict = false;
    IGraphConfig const* mSettings = nullptr;
    IGraphConfig const* mDescriptor = nullptr;
    int32_t mKey = 0;
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_QUERY_MANAGER_H */
