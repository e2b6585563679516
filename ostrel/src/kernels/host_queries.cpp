/* The host's questions to an initialised VornTamsuUtils that read the
 * result graph directly: stream ids, routing, MBR limits, the source's
 * characterization tag and DOL settings, and the current input history. */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "kernels/child_walk.h"

namespace Ostrel {

namespace {

// The number of comma-separated values one stream's MBR entry is expected to hold: one per cell of
// the limits table.
constexpr size_t kMbrValues = VO_VIEW_MBR_ROWS * VO_VIEW_MBR_COLUMNS;

uint32 processingNodeType(GdfVersion version)
{
    // Graphs of version GDF_VERSION_ZELU7 or later hold compute blocks where older ones hold
    // program groups.
    return version >= GDF_VERSION_ZELU7 ? OSTREL_KEY_COMPUTE_BLOCK : OSTREL_KEY_PROGRAM_GROUP;
}

/* Each comma ends a piece, an empty one too; the text after the last
 * comma is a piece only when there is some. */
std::vector<std::string> splitMbrValue(std::string const& text)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (std::string::size_type comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        // For "1,2,,3" the pieces are "1", "2", "" and "3". For "1,2," they are only "1" and "2".
        // An empty text gives no pieces.
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

/* Rows in order, eight pieces each; the count is known to be 56 or more,
 * or a whole number of rows, so no row reads past the pieces. */
ostrel_status_t fillMbrRows(std::vector<std::string> const& pieces, vo_view_mbr_limits_t& limits)
{
    for (size_t row = 0; row < VO_VIEW_MBR_ROWS; ++row) {
        for (size_t column = 0; column < VO_VIEW_MBR_COLUMNS; ++column)
            limits.values[row][column] = std::stof(pieces[row * VO_VIEW_MBR_COLUMNS + column]);
        // With eight columns and 16 pieces, the check after row 1 finds 2 * 8 == 16 and answers
        // OSTREL_ERR_DATA, leaving rows 0 and 1 filled. Pieces beyond the table are never read.
        if (row + 1 < VO_VIEW_MBR_ROWS && (row + 1) * VO_VIEW_MBR_COLUMNS == pieces.size())
            return OSTREL_ERR_DATA;
    }
    return OSTREL_OK;
}

/* The source the host's sensor questions are about: the root's `sensor`,
 * else its `buffer_src0`. Logs and answers null before initialisation or
 * without either. */
IGraphConfig const* sensorSource(IGraphConfig const* root)
{
    if (!root) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: VornTamsuUtils not initialized.");
        return nullptr;
    }
    IGraphConfig const* source = root->getDescendant(OSTREL_KEY_SENSOR);
    if (!source)
        source = root->getDescendant(OSTREL_KEY_BUFFER_SRC0);
    if (!source)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't find any source (sensor or buf src). Check your settings.");
    return source;
}

} // namespace

ostrel_status_t VornTamsuUtils::collectNodesIntAttribute(std::vector<int>& values, unsigned attributeKey,
                                                         unsigned nodeType) const
try {
    common::Entry const entryScope;
    // Without a root the list is left as it was, and the answer is still OK.
    if (!root)
        return OSTREL_OK;
    /* A set beside the list, so that a graph of many streams is not
     * searched once per node. */
    std::set<int> held(values.begin(), values.end());
    // Values go out in order of first appearance among the root's nodes of that kind, after
    // whatever values already held. A value already present is not added again.
    for (IGraphConfig const* const node : kernels::childrenOfKind(*root, nodeType)) {
        int value = 0;
        // A node lacking the attribute is skipped.
        if (node->getValue(attributeKey, value) != OSTREL_OK)
            continue;
        if (held.insert(value).second)
            values.push_back(value);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::getStreamIds(std::vector<int>& ids, bool fromSinks) const
try {
    common::Entry const entryScope;
    // Asking from sinks reads stream ids off sink nodes; otherwise they come from the processing
    // nodes of this graph's version.
    return collectNodesIntAttribute(ids, OSTREL_KEY_STREAM_ID,
                                    fromSinks ? OSTREL_KEY_SINK : processingNodeType(version));
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::getRoutingInfo(RoutingInfoMap& routing)
try {
    common::Entry const entryScope;
    // Cleared first, so entries from an earlier call do not remain. The std::bad_alloc handler
    // clears it again, so a partial map is not returned.
    routing.clear();
    if (!root)
        return OSTREL_OK;
    ItemUID const rbmPath{OSTREL_KEY_CIPF, OSTREL_KEY_RBM};
    for (IGraphConfig const* const node : kernels::childrenOfKind(*root, processingNodeType(version))) {
        std::string const name = node->getName();
        int streamId = 0;
        if (node->getValue(OSTREL_KEY_STREAM_ID, streamId) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "PG %s does not have stream id defined default to 0", name.c_str());
            streamId = 0;
        }
        int pgId = 0;
        if (node->getValue(OSTREL_KEY_PG_ID, pgId) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "PG %s does not have PG/CB id defined default to 0", name.c_str());
            pgId = 0;
        }
        std::string rbm;
        if (node->getValue(rbmPath, rbm) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "PG %s does not have RBM defined default 0", name.c_str());
            rbm = "0";
        }
        // Entries are grouped by stream id, each list in the root's child order. A missing stream
        // id or PG id falls back to 0, and a missing RBM to "0".
        routing[streamId].emplace_back(pgId, rbm);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    routing.clear();
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::getMbrData(int streamId, vo_view_mbr_limits_t* limits)
try {
    common::Entry const entryScope;
    if (!root || !limits) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: VornTamsuUtils not initialized.");
        return OSTREL_ERR_INTERNAL;
    }
    // Zeroed before the search, so a failure from here on leaves a zeroed table. The exception is
    // a short value ending at a row boundary, which leaves its whole rows filled.
    std::memset(limits, 0, sizeof *limits);
    IGraphConfig* const mbr = root->getDescendant(OSTREL_KEY_MBR_DATA);
    if (!mbr) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "MBR limits data not found at all");
        return OSTREL_ERR_DATA;
    }
    // The first stream entry without an id ends the search with OSTREL_ERR_DATA, even when a later
    // entry would match. Of several entries with the asked id, only the first is read.
    for (IGraphConfig const* const stream : kernels::childrenUnder(*mbr, OSTREL_KEY_STREAM_ID)) {
        int id = 0;
        if (stream->getValue(OSTREL_KEY_ID, id) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "MBR limits data has no stream id associated - check your settings");
            return OSTREL_ERR_DATA;
        }
        if (id != streamId)
            continue;
        std::string text;
        ostrel_status_t const status = stream->getValue(OSTREL_KEY_VALUE, text);
        if (status != OSTREL_OK)
            return status;
        std::vector<std::string> const pieces = splitMbrValue(text);
        // A count different from the table size is only a warning. Extra values are ignored, and a
        // count of whole rows is read row by row.
        if (pieces.size() != kMbrValues)
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "MBR data size (%zu) does not match expected size (%zu)", pieces.size(),
                       kMbrValues);
        if (pieces.empty())
            return OSTREL_ERR_DATA;
        // With eight columns, 20 values end inside the third row (20 % 8 = 4) and fail here. 16
        // values pass and reach fillMbrRows. 60 values pass, and the last four are ignored.
        if (pieces.size() < kMbrValues && pieces.size() % VO_VIEW_MBR_COLUMNS != 0) {
            /* The end of the pieces is noticed only at a row boundary, so
             * a partial row would be read past its end. */
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "MBR data of %zu values ends inside a row of %zu", pieces.size(),
                       static_cast<size_t>(VO_VIEW_MBR_COLUMNS));
            return OSTREL_ERR_DATA;
        }
        return fillMbrRows(pieces, *limits);
    }
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "MBR limits data not found for stream-id %d", streamId);
    return OSTREL_ERR_DATA;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::getSourceResolutionHistory(vo_isp_vorn_resolution_info& history)
{
    // Once graphUtil holds a root, the history comes from it; otherwise from the stored input
    // history. The answer is OK either way.
    history = graphUtil.root ? graphUtil.sourceHistory : inputHistory;
    return OSTREL_OK;
}

ostrel_status_t VornTamsuUtils::getSensorCmcId(std::string& cmcId)
try {
    common::Entry const entryScope;
    IGraphConfig const* const source = sensorSource(root);
    if (!source)
        return OSTREL_ERR_INTERNAL;
    // Cleared before reading. A tag that is present but empty is answered as OSTREL_ERR_DATA.
    cmcId.clear();
    if (source->getValue(OSTREL_KEY_CMC_TAG, cmcId) != OSTREL_OK || cmcId.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't get cmc tag. Check your settings.");
        return OSTREL_ERR_DATA;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    cmcId.clear();
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::getDolInfo(float& conversionGain, std::string& dolMode)
try {
    common::Entry const entryScope;
    IGraphConfig const* const source = sensorSource(root);
    if (!source)
        return OSTREL_ERR_INTERNAL;
    // Defaults are set first. Without a conversion gain or a DOL mode, the answer is still OK,
    // with gain 1.0 and an empty mode.
    conversionGain = 1.0f;
    dolMode.clear();
    std::string gain;
    // The mode is read only after a non-empty gain, and the gain is parsed only when both values
    // are present and non-empty. std::stof throws on a gain that is not a number, and only
    // std::bad_alloc is caught.
    if (source->getValue(OSTREL_KEY_CONVERSION_GAIN, gain) == OSTREL_OK && !gain.empty() &&
        source->getValue(OSTREL_KEY_DOL_MODE, dolMode) == OSTREL_OK && !dolMode.empty())
        conversionGain = std::stof(gain);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    conversionGain = 1.0f;
    dolMode.clear();
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
