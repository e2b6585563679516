/* What a host does after building a result graph, on graphs built from one
 * hostile document: the kernel records of both generators, the stream,
 * routing and source queries, the frame parameters and the port formats.
 *
 * The first byte picks the mode: bit 0 fuzzes the descriptor (else the
 * settings), bit 1 takes the generation-5 sample as the other document
 * (else the generation-6 one). OSTREL_FUZZ_MODE=0..3 in the environment
 * fixes the mode instead, so that each mode can be given its own run and
 * corpus. At most twelve settings are built.
 *
 * A crash is not the only fault looked for: records handed out with a
 * success status are checked against what the graph says, and a wrong
 * answer aborts like a crash does, so that it lands as an artifact. */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostrel/ostrel.h>

namespace {

using Ostrel::IGraphConfig;

constexpr size_t kMaxSettings = 12;

int gFixedMode = -1; /* OSTREL_FUZZ_MODE, or -1: the first byte decides */

void discard(int, const char*, const char*) {}

[[noreturn]] void wrongAnswer(char const* what, long a, long b)
{
    std::fprintf(stderr, "fuzz_kernel_records: %s (%ld, %ld)\n", what, a, b);
    std::abort();
}

std::unique_ptr<IGraphConfig> loadBytes(std::vector<char> bytes)
{
    Ostrel::OstrelParser parser;
    IGraphConfig* loaded = nullptr;
    parser.parseOstrelXmlData(bytes.data(), bytes.size(), &loaded);
    return std::unique_ptr<IGraphConfig>(loaded);
}

std::vector<char> readSample(std::string const& name)
{
    std::ifstream file(std::string(OSTREL_SAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<IGraphConfig*> childrenOfType(IGraphConfig* node, uint32 type)
{
    std::vector<IGraphConfig*> children;
    Ostrel::NodeIterator it(node);
    for (IGraphConfig* child = it.iterateByType(type); child; child = it.iterateByType(type))
        children.push_back(child);
    return children;
}

std::vector<IGraphConfig*> allChildren(IGraphConfig* node)
{
    std::vector<IGraphConfig*> children;
    Ostrel::NodeIterator it(node);
    for (IGraphConfig* child = it.iterateDescendants(); child; child = it.iterateDescendants())
        children.push_back(child);
    return children;
}

int intOr(IGraphConfig const& node, uint32 key, int fallback)
{
    int value = fallback;
    return node.getValue(key, value) == OSTREL_OK ? value : fallback;
}

bool cropFits(vo_rectangle const& crop, int width, int height)
{
    return crop.left >= 0 && crop.top >= 0 && crop.right >= 0 && crop.bottom >= 0 &&
           static_cast<int64_t>(crop.left) + crop.right < width &&
           static_cast<int64_t>(crop.top) + crop.bottom < height;
}

/* A history that a consistent graph can produce: sizes positive, crops
 * non-negative and inside the frame they are counted in. */
bool saneHistory(vo_isp_vorn_resolution_info const& h)
{
    return h.input_width > 0 && h.input_height > 0 && h.output_width > 0 && h.output_height > 0 &&
           cropFits(h.input_crop, h.input_width, h.input_height);
}

/* The graph's own sizes agree along the context: every kernel expects the
 * frame that arrives, its crop fits it and it delivers a frame. */
bool consistentContext(vo_isp_vorn_program_group const& pg)
{
    for (uint32_t i = 0; i < pg.kernel_count; ++i) {
        vo_isp_vorn_run_kernels const& r = pg.run_kernels[i];
        if (!r.resolution_history)
            continue;
        if (i == 0 && !saneHistory(*r.resolution_history))
            return false;
        if (!r.resolution_info)
            continue;
        vo_isp_vorn_resolution_info const& info = *r.resolution_info;
        if (info.input_width != r.resolution_history->output_width ||
            info.input_height != r.resolution_history->output_height ||
            !cropFits(info.input_crop, info.input_width, info.input_height) || info.output_width <= 0 ||
            info.output_height <= 0)
            return false;
    }
    return true;
}

/* The records of the context generator: every kernel's uuid at offset + id
 * of its context, the records no kernel owns left as trailing bypass
 * records, every group's copy at the kernel's id, and sane histories where
 * the graph is consistent. */
void checkContextRecords(Ostrel::VornTamsuUtils& utils, IGraphConfig* root)
{
    Ostrel::StreamChainMap chains;
    if (utils.getStreamChains(chains) != OSTREL_OK)
        return;
    std::set<int> populated;
    for (auto const& chain : chains)
        for (auto const& link : chain.second)
            populated.insert(link.first);
    std::vector<IGraphConfig*> const groups = childrenOfType(root, OSTREL_KEY_PROGRAM_GROUP);
    for (int const ctx : populated) {
        vo_isp_vorn_program_group records{};
        utils.getProgramGroup(ctx, records);
        std::vector<bool> owned(records.kernel_count, false);
        uint64_t offset = 0;
        for (IGraphConfig* const group : groups) {
            if (intOr(*group, OSTREL_KEY_STREAM_ID, -1) != ctx)
                continue;
            std::vector<IGraphConfig*> const kernels = childrenOfType(group, OSTREL_KEY_KERNEL);
            for (IGraphConfig* const kernel : kernels) {
                int const id = intOr(*kernel, OSTREL_KEY_ID, -1);
                int const uuid = intOr(*kernel, OSTREL_KEY_PAL_UUID, 0);
                uint64_t const index = offset + static_cast<uint64_t>(id);
                if (id < 0 || index >= records.kernel_count)
                    wrongAnswer("kernel id outside its context accepted", ctx, id);
                if (owned[index])
                    wrongAnswer("two kernels in one record", ctx, static_cast<long>(index));
                owned[index] = true;
                if (records.run_kernels[index].kernel_uuid != static_cast<uint32_t>(uuid))
                    wrongAnswer("record does not hold its kernel", static_cast<long>(index),
                                records.run_kernels[index].kernel_uuid);
            }
            vo_isp_vorn_program_group copy{};
            if (utils.getProgramGroup(group, copy) == OSTREL_OK) {
                for (IGraphConfig* const kernel : kernels) {
                    int const id = intOr(*kernel, OSTREL_KEY_ID, -1);
                    if (id < 0 || static_cast<uint32_t>(id) >= copy.kernel_count)
                        wrongAnswer("group copy accepted an id outside it", ctx, id);
                    uint32_t const uuid = static_cast<uint32_t>(intOr(*kernel, OSTREL_KEY_PAL_UUID, 0));
                    if (copy.run_kernels[id].kernel_uuid != uuid)
                        wrongAnswer("group copy does not hold its kernel", id, copy.run_kernels[id].kernel_uuid);
                }
            }
            offset += kernels.size();
        }
        for (uint32_t i = 0; i < records.kernel_count; ++i) {
            vo_isp_vorn_run_kernels const& r = records.run_kernels[i];
            if (!owned[i] && (r.kernel_uuid != 0 || r.enable != VO_ISP_KERNEL_BYPASS || r.resolution_history))
                wrongAnswer("record of no kernel is not a bypass record", ctx, i);
        }
        if (!consistentContext(records))
            continue;
        for (uint32_t i = 0; i < records.kernel_count; ++i) {
            vo_isp_vorn_resolution_info const* const h = records.run_kernels[i].resolution_history;
            if (h && (h->output_width <= 0 || h->output_height <= 0 ||
                      !cropFits(h->input_crop, h->input_width + 1, h->input_height + 1)))
                wrongAnswer("history of a consistent graph out of its frame", ctx, i);
        }
    }
}

/* What the host is told about the context upstream of each stream, read
 * from the graph the way a host would. */
void checkUpstreamStreams(Ostrel::VornTamsuUtils& utils, IGraphConfig* root)
{
    std::set<int> streams;
    for (IGraphConfig* const group : childrenOfType(root, OSTREL_KEY_PROGRAM_GROUP))
        streams.insert(intOr(*group, OSTREL_KEY_STREAM_ID, -1));
    for (int const stream : streams) {
        IGraphConfig* input = nullptr;
        IGraphConfig* peer = nullptr;
        int expected = -1;
        if (Ostrel::GraphCameraUtil::getInputPort(OSTREL_KEY_STREAM_ID, stream, root, &input,
                                                  OSTREL_KEY_PROGRAM_GROUP) == OSTREL_OK &&
            Ostrel::GraphCameraUtil::portGetPeer(input, &peer) == OSTREL_OK && peer && peer->getAncestor())
            expected = intOr(*peer->getAncestor(), OSTREL_KEY_STREAM_ID, -1);
        int const answered = utils.getUpstreamStreamId(stream, nullptr);
        if (answered != expected)
            wrongAnswer("upstream stream differs from the graph's", answered, expected);
    }
}

/* The subgraph generator's copies per program group: kernel k of the group
 * (container order) in record k, except in source subgraphs, whose records
 * are handed out as allocated. */
void checkSubgraphRecords(Ostrel::GraphUtil& util)
{
    for (auto const& entry : util.subgraphs) {
        Ostrel::SubGraphInfo const& subgraph = *entry.second;
        vo_isp_vorn_program_group all{};
        if (util.getTamsuData(entry.first, all) != OSTREL_OK)
            continue;
        if (all.kernel_count != subgraph.kernelCount)
            wrongAnswer("subgraph record count", static_cast<long>(all.kernel_count),
                        static_cast<long>(subgraph.kernelCount));
        bool const source = subgraph.inputPorts.empty();
        for (IGraphConfig* const group : subgraph.programGroups) {
            vo_isp_vorn_program_group copy{};
            if (util.getPgTamsuData(group, copy) != OSTREL_OK)
                continue;
            std::vector<IGraphConfig*> const kernels = childrenOfType(group, OSTREL_KEY_KERNEL);
            for (uint32_t k = 0; k < copy.kernel_count && k < kernels.size(); ++k) {
                uint32_t const uuid = static_cast<uint32_t>(intOr(*kernels[k], OSTREL_KEY_PAL_UUID, 0));
                uint32_t const held = copy.run_kernels[k].kernel_uuid;
                if (held != (source ? 0u : uuid))
                    wrongAnswer("program group record does not hold its kernel", k, held);
            }
        }
    }
}

void askAsAHost(IGraphConfig* graph)
{
    Ostrel::VornTamsuUtils utils(true);
    if (utils.initTamsuUtils(graph) == OSTREL_OK) {
        if (utils.graphUtil.root)
            checkSubgraphRecords(utils.graphUtil);
        else
            checkContextRecords(utils, graph);
    }
    checkUpstreamStreams(utils, graph);
    std::vector<int> ids;
    utils.getStreamIds(ids, true);
    utils.getStreamIds(ids, false);
    for (int const id : ids) {
        vo_isp_vorn_program_group pg{};
        utils.getProgramGroup(id, pg);
        vo_view_mbr_limits_t limits{};
        try {
            utils.getMbrData(id, &limits);
        } catch (std::logic_error const&) {
            /* malformed MBR numbers raise the standard conversion errors */
        }
        utils.dumpKernels(id);
    }
    Ostrel::RoutingInfoMap routing;
    utils.getRoutingInfo(routing);
    vo_isp_vorn_resolution_info history{};
    utils.getSourceResolutionHistory(history);
    std::string cmcId;
    utils.getSensorCmcId(cmcId);
    float gain = 0;
    std::string dolMode;
    try {
        utils.getDolInfo(gain, dolMode);
    } catch (std::logic_error const&) {
    }

    Ostrel::GraphUtil util;
    for (Ostrel::GdfVersion const version : {Ostrel::GDF_VERSION_ZELU6, Ostrel::GDF_VERSION_ZELU7}) {
        if (util.init(OSTREL_KEY_STREAM_ID, graph, version) == OSTREL_OK)
            checkSubgraphRecords(util);
    }

    std::shared_ptr<const IGraphConfig> const shared(graph, [](const IGraphConfig*) {});
    vo_welko_frame_params params{};
    Ostrel::GraphWelkoUtil::getSensorFrameParams(params, shared);
    for (IGraphConfig* const node : allChildren(graph)) {
        for (IGraphConfig* const port : childrenOfType(node, OSTREL_KEY_PORT)) {
            Ostrel::GraphWelkoUtil::getPortFrameParams(params, shared, Ostrel::GraphCameraUtil::getFullName(*port));
            uint32 enabled = 0, uid = 0, width = 0, height = 0, fourcc = 0, bpl = 0, bpp = 0;
            Ostrel::GraphCameraUtil::portGetFormat(port, enabled, uid, width, height, fourcc, bpl, bpp);
            Ostrel::GraphCameraUtil::portGetPeerFormat(port);
        }
    }
}

void buildAndAsk(IGraphConfig* descriptor, IGraphConfig* settings)
{
    Ostrel::GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor);
    manager.setGraphSettings(settings);
    std::vector<IGraphConfig*> found;
    Ostrel::NodeIterator it(settings);
    for (IGraphConfig* candidate = it.iterateByUid(OSTREL_KEY_SETTINGS); candidate && found.size() < kMaxSettings;
         candidate = it.iterateByUid(OSTREL_KEY_SETTINGS))
        found.push_back(candidate);
    for (IGraphConfig* const candidate : found) {
        IGraphConfig* result = nullptr;
        try {
            manager.createGraph(candidate, &result);
            if (result)
                askAsAHost(result);
        } catch (std::logic_error const&) {
            /* Malformed numbers in overrides, metadata, tuning modes and
             * gains raise the standard conversion errors by design. */
        }
        Ostrel::GraphQueryManager::destroyGraph(result);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char const* const mode = std::getenv("OSTREL_FUZZ_MODE");
    if (mode && mode[0] >= '0' && mode[0] <= '3' && mode[1] == '\0')
        gFixedMode = mode[0] - '0';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vo_log_common_set_sink(discard);
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    {
        int const mode = gFixedMode >= 0 ? gFixedMode : data[0] & 3;
        bool const fuzzDescriptor = mode & 1;
        std::string const suffix = (mode & 2) ? "_zelu5.xml" : ".xml";
        std::vector<char> const fuzzed(data + 1, data + size);
        auto const descriptor = loadBytes(fuzzDescriptor ? fuzzed : readSample("graph_descriptor" + suffix));
        auto const settings = loadBytes(fuzzDescriptor ? readSample("graph_settings" + suffix) : fuzzed);
        if (descriptor && settings)
            buildAndAsk(descriptor.get(), settings.get());
    }
    Ostrel::copyOstrelKeys(keys);
    return 0;
}
