/* Node queries: sizes and crops, sensor factors and type, kernel values,
 * and the subtree dump. */
#include <array>
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

/* One integer read into an optional output; a failure is logged with
 * `message` and answered with `failure` (or the read's status when
 * `failure` is OSTREL_OK). */
struct IntRead {
    uint32 key;
    // A null `out` means the caller does not want this value; the read is skipped, not failed.
    int* out;
    char const* message;
};

// Reads in array order and stops at the first failure, so outputs before it are already written
// and those after it are untouched.
ostrel_status_t readInts(IGraphConfig const& node, IntRead const* reads, std::size_t count, ostrel_status_t failure)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!reads[i].out)
            continue;
        ostrel_status_t const status = node.getValue(reads[i].key, *reads[i].out);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", reads[i].message);
            // Passing OSTREL_OK as `failure` makes the read's own status reach the caller
            // unchanged.
            return failure != OSTREL_OK ? failure : status;
        }
    }
    return OSTREL_OK;
}

/* Converts the comma-separated `list` into `metadata`. Every piece, the one
 * after the last comma included, goes through std::stoi, whose
 * std::invalid_argument or std::out_of_range reaches the caller. The values
 * are gathered first so that a throw or a refusal leaves `metadata` as it
 * was. */
ostrel_status_t parseMetadata(IGraphConfig const& kernel, std::string const& list, uint32* metadata)
{
    // Zero-initialised and filled before `metadata` is touched; a caller's array keeps its old
    // contents past `count`.
    std::array<uint32, GraphCameraUtil::KERNEL_METADATA_COUNT> values{};
    std::size_t count = 0;
    std::size_t begin = 0;
    for (;;) {
        std::size_t const comma = list.find(',', begin);
        std::size_t const length = comma == std::string::npos ? std::string::npos : comma - begin;
        // An empty piece, as in "1,,2" or a trailing comma, makes std::stoi throw
        // std::invalid_argument. A negative value wraps on the cast, so "-1" becomes 4294967295.
        // For "3,5,7" the values are 3, 5 and 7 and the count is 3.
        int const value = std::stoi(list.substr(begin, length));
        if (count < values.size())
            values[count] = static_cast<uint32>(value);
        // Counting goes on past the array's capacity so that the real count can be reported below.
        ++count;
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    if (count > values.size()) {
        /* Cutting the list would hand the ISP a configuration nobody wrote. */
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Kernel %s has %zu metadata values, a kernel record holds %zu",
                   GraphCameraUtil::print(&kernel).c_str(), count, values.size());
        return OSTREL_ERR_DATA;
    }
    for (std::size_t i = 0; i < count; ++i)
        metadata[i] = values[i];
    return OSTREL_OK;
}

} // namespace

ostrel_status_t GraphCameraUtil::getDimensions(IGraphConfig const* node, int* width, int* height, int* left, int* top,
                                               int* right, int* bottom)
{
    if (!node)
        return OSTREL_ERR_ARGUMENT;
    IntRead const reads[] = {
        {OSTREL_KEY_WIDTH, width, "Error: Couldn't get width"},
        {OSTREL_KEY_HEIGHT, height, "Error: Couldn't get height"},
        {OSTREL_KEY_LEFT, left, "Error: Couldn't get left crop"},
        {OSTREL_KEY_TOP, top, "Error: Couldn't get top crop"},
        {OSTREL_KEY_RIGHT, right, "Error: Couldn't get right crop"},
        {OSTREL_KEY_BOTTOM, bottom, "Error: Couldn't get bottom crop"},
    };
    // Any missing dimension or crop is reported as OSTREL_ERR_NO_ENTRY, whatever the read
    // returned.
    return readInts(*node, reads, sizeof reads / sizeof reads[0], OSTREL_ERR_NO_ENTRY);
}

ostrel_status_t GraphCameraUtil::sensorGetBinningFactor(IGraphConfig const* node, int& h, int& v)
{
    if (!node)
        return OSTREL_ERR_ARGUMENT;
    IntRead const reads[] = {
        {OSTREL_KEY_H_FACTOR, &h, "Error: Couldn't get horizontal binning factor"},
        {OSTREL_KEY_V_FACTOR, &v, "Error: Couldn't get vertical binning factor"},
    };
    // A missing factor passes the read's own status back.
    return readInts(*node, reads, sizeof reads / sizeof reads[0], OSTREL_OK);
}

ostrel_status_t GraphCameraUtil::sensorGetScalingFactor(IGraphConfig const* node, int& num, int& denom)
{
    if (!node)
        return OSTREL_ERR_ARGUMENT;
    IntRead const reads[] = {
        {OSTREL_KEY_NUM_FACTOR, &num, "Error: Couldn't get width scaling num ratio"},
        {OSTREL_KEY_DENOM_FACTOR, &denom, "Error: Couldn't get width scaling num ratio"},
    };
    return readInts(*node, reads, sizeof reads / sizeof reads[0], OSTREL_OK);
}

ostrel_status_t GraphCameraUtil::getKernelCountInPg(IGraphConfig const* pg, uint32& count)
try {
    common::Entry const entryScope;
    if (!pg)
        return OSTREL_ERR_ARGUMENT;
    // Reset before the walk, so the result counts only the kernels reached under this group.
    count = 0;
    NodeIterator it = tree::readOnlyWalk(*pg);
    while (it.iterateByType(OSTREL_KEY_KERNEL))
        ++count;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::kernelGetValues(IGraphConfig const* kernel, int* palUuid, int* kernelId,
                                                 uint32* metadata, int* enabled, int* rcb, int* branchPoint,
                                                 int* sinkPort)
try {
    common::Entry const entryScope;
    if (!kernel)
        return OSTREL_ERR_ARGUMENT;
    std::string list;
    // A kernel without metadata leaves the caller's array as it was and is not an error; the try
    // block only catches std::bad_alloc, so a std::stoi exception from parsing propagates out of
    // this function.
    if (metadata && kernel->getValue(OSTREL_KEY_METADATA, list) == OSTREL_OK) {
        ostrel_status_t const status = parseMetadata(*kernel, list, metadata);
        if (status != OSTREL_OK)
            return status;
    }
    // The optional values fall back to defaults: rcb 0, branch point 0, enabled 1, and sink port
    // -1 below.
    if (rcb)
        *rcb = tree::readIntOr(*kernel, OSTREL_KEY_RCB, 0);
    if (branchPoint)
        *branchPoint = tree::readIntOr(*kernel, OSTREL_KEY_BRANCH_POINT, 0);
    if (enabled)
        *enabled = tree::readIntOr(*kernel, OSTREL_KEY_ENABLED, 1);
    IntRead const required[] = {
        {OSTREL_KEY_PAL_UUID, palUuid, "ERROR: Couldn't get pal_uuid"},
        {OSTREL_KEY_ID, kernelId, "Couldn't get kernel id"},
    };
    ostrel_status_t const status = readInts(*kernel, required, sizeof required / sizeof required[0], OSTREL_OK);
    if (status != OSTREL_OK)
        return status;
    // The sink port is written only after the pal_uuid and id reads have succeeded.
    if (sinkPort)
        *sinkPort = tree::readIntOr(*kernel, OSTREL_KEY_SINK_PORT, -1);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::sensorGetType(IGraphConfig const* node, std::string& sensorType)
try {
    common::Entry const entryScope;
    // Set before any check, so each failure path below leaves "NONE" unless the read of the type
    // itself wrote something.
    sensorType = "NONE";
    if (!node) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Null pointer given");
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const root = node->getRoot();
    if (!root)
        return OSTREL_ERR_NO_ENTRY;
    NodeIterator it = tree::readOnlyWalk(*root);
    // Only the first source in walk order is consulted, even when the graph has several.
    IGraphConfig const* const source = it.iterateByType(OSTREL_KEY_SOURCE);
    if (!source || source->getValue(OSTREL_KEY_SENSOR_TYPE, sensorType) != OSTREL_OK)
        return OSTREL_ERR_NO_ENTRY;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

void GraphCameraUtil::dumpNodeTree(IGraphConfig const* node, int depth)
try {
    common::Entry const entryScope;
    /* The dump walks the container, which only the node class exposes; a
     * host's own IGraphConfig has nothing to dump. */
    GraphConfigNode::dumpNodeTree(dynamic_cast<GraphConfigNode const*>(node), depth);
} catch (std::bad_alloc const&) {
    // The same catch for an allocation failure, here with nothing to return.
    common::noMemory(__func__);
}

} // namespace Ostrel
