/* What a camera HAL does at camera open, with both libraries: load the
 * graph descriptor and settings, find the settings of a sensor mode and
 * frame size, build the result graph, size the output buffers, get the ISP
 * kernel records per stream and the sensor frame parameters, and build the
 * module's characterization with its module memory. Every status is
 * checked; objects go in the reverse of the order they came.
 *
 *   camera_open DESCRIPTOR SETTINGS CMC NVM [MODE WIDTH HEIGHT]
 *
 * The files may be plain XML or gzip (".gz"); without MODE the search is
 * for sensor mode 2 at 1920x1080. */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <calvane/calvane.h>
#include <ostrel/ostrel.h>

using namespace Ostrel;

namespace {

/* The library logs what it meets on the way, errors included for parts a
 * graph may well lack (statistics ports have no frame size). A HAL keeps
 * the errors and shows them when a step fails. */
std::vector<std::string> gErrors;

void keepErrors(int level, const char* tag, const char* message)
{
    if (level == VO_LOG_COMMON_ERROR)
        gErrors.push_back(std::string(tag) + " " + message);
}

int failed(const char* what)
{
    for (std::string const& error : gErrors)
        std::fprintf(stderr, "camera_open: %s\n", error.c_str());
    std::fprintf(stderr, "camera_open: %s\n", what);
    return 1;
}

std::unique_ptr<IGraphConfig> load(const char* path)
{
    OstrelParser parser;
    IGraphConfig* root = nullptr;
    parser.parseOstrelXmlFile(path, &root);
    if (!root) {
        LoadFailure const& why = parser.getLastFailure();
        std::fprintf(stderr, "camera_open: %s: %s: %s", path, loadFailureKindName(why.kind), why.reason.c_str());
        if (why.line != 0)
            std::fprintf(stderr, " at line %llu, column %llu", static_cast<unsigned long long>(why.line),
                         static_cast<unsigned long long>(why.column));
        std::fprintf(stderr, "\n");
    }
    return std::unique_ptr<IGraphConfig>(root);
}

struct GraphDeleter {
    void operator()(IGraphConfig* graph) const { GraphQueryManager::destroyGraph(graph); }
};

/* What the HAL allocates per output: the format, the stride and the size
 * the library gives for a frame. */
bool printOutputBuffers(IGraphConfig const& graph, int streamId)
{
    std::vector<IGraphConfig*> ports;
    if (GraphCameraUtil::getOutputPorts(OSTREL_KEY_STREAM_ID, streamId, graph, ports, OSTREL_KEY_PROGRAM_GROUP) !=
        OSTREL_OK)
        return false;
    for (IGraphConfig const* port : ports) {
        std::string const name = GraphCameraUtil::print(port);
        if (GraphCameraUtil::portGetContentType(port) != "pixel_data") {
            std::printf("  %s: %s, no frame buffer\n", name.c_str(), GraphCameraUtil::portGetContentType(port).c_str());
            continue;
        }
        uint32 enabled = 0, uid = 0, width = 0, height = 0, fourcc = 0, bpl = 0, bpp = 0;
        if (GraphCameraUtil::portGetFormat(port, enabled, uid, width, height, fourcc, bpl, bpp) != OSTREL_OK)
            return false;
        vo_format_t format;
        if (!enabled || OstrelFormats::getFormatByFourcc(fourcc, format) != OSTREL_OK) {
            std::printf("  %s: not in use\n", name.c_str());
            continue;
        }
        unsigned const size = OstrelFormats::calculateBufferSize(format, width, height, bpl, nullptr, nullptr);
        std::printf("  %s: %ux%u %s, stride %u, %u bytes a frame\n", name.c_str(), width, height, format.name.c_str(),
                    bpl, size);
    }
    return true;
}

bool printKernelRecords(VornTamsuUtils& tamsu, int streamId)
{
    vo_isp_vorn_program_group records{};
    tamsu.getProgramGroup(streamId, records);
    unsigned enabled = 0;
    for (uint32_t i = 0; i < records.kernel_count; ++i)
        enabled += records.run_kernels[i].enable == VO_ISP_KERNEL_ENABLED ? 1 : 0;
    std::printf("  kernel records: %u, %u enabled\n", records.kernel_count, enabled);
    return records.kernel_count > 0;
}

std::vector<char> readFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/* The characterization is independent of the graphs: the blob and the
 * module memory are only read during the call. */
bool openCharacterization(const char* cmcPath, const char* nvmPath)
{
    std::vector<char> const cmcData = readFile(cmcPath);
    std::vector<char> const nvmData = readFile(nvmPath);
    cmc_blob const cmcBlob = {cmcData.data(), static_cast<uint32_t>(cmcData.size())};
    cmc_blob const nvmBlob = {nvmData.data(), static_cast<uint32_t>(nvmData.size())};
    std::unique_ptr<cmc_t, void (*)(cmc_t*)> cmc(calvane_init_v1(&cmcBlob, &nvmBlob), calvane_deinit);
    if (cmcData.empty() || nvmData.empty() || !cmc) {
        std::fprintf(stderr, "camera_open: %s with %s: no characterization\n", cmcPath, nvmPath);
        return false;
    }
    std::printf("characterization of module \"%s\"\n", cmc->record_1_name ? cmc->record_1_name : "");
    if (cmc->lens_shading4x4)
        std::printf("  lens shading: %u tables of %ux%u\n", cmc->lens_shading4x4->table_count,
                    cmc->lens_shading4x4->width, cmc->lens_shading4x4->height);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 8) {
        std::fprintf(stderr, "usage: camera_open DESCRIPTOR SETTINGS CMC NVM [MODE WIDTH HEIGHT]\n");
        return 2;
    }
    vo_log_common_set_sink(keepErrors);
    std::string const mode = argc == 8 ? argv[5] : "2", width = argc == 8 ? argv[6] : "1920",
                      height = argc == 8 ? argv[7] : "1080";

    /* The trees outlive the manager that searches them and everything built
     * from them. */
    std::unique_ptr<IGraphConfig> const descriptor = load(argv[1]);
    std::unique_ptr<IGraphConfig> const settings = load(argv[2]);
    if (!descriptor || !settings)
        return 1;
    GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor.get());
    manager.setGraphSettings(settings.get());

    std::map<ItemUID, std::string> const wanted = {
        {ItemUID("sensor:mode_id"), mode}, {ItemUID("width"), width}, {ItemUID("height"), height}};
    std::vector<IGraphConfig*> found;
    if (manager.queryGraphs(wanted, found, true) != OSTREL_OK || found.empty())
        return failed(("no settings for sensor mode " + mode + " at " + width + "x" + height).c_str());
    IGraphConfig* built = nullptr;
    ostrel_status_t const status = manager.createGraph(found.front(), &built);
    std::unique_ptr<IGraphConfig, GraphDeleter> const graph(built);
    if (status != OSTREL_OK || !graph)
        return failed(("the result graph failed with status " + std::to_string(status)).c_str());
    int key = -1;
    found.front()->getValue(OSTREL_KEY_KEY, key);
    std::printf("settings key %d for sensor mode %s at %sx%s\n", key, mode.c_str(), width.c_str(), height.c_str());

    /* The records belong to `tamsu`, which must go before the graph. */
    VornTamsuUtils tamsu(true);
    std::vector<int> streams;
    if (tamsu.initTamsuUtils(graph.get()) != OSTREL_OK || tamsu.getStreamIds(streams, true) != OSTREL_OK)
        return failed("no kernel records");
    for (int const stream : streams) {
        std::printf("stream %d\n", stream);
        if (!printOutputBuffers(*graph, stream) || !printKernelRecords(tamsu, stream))
            return failed(("stream " + std::to_string(stream) + " could not be set up").c_str());
    }

    /* The image-quality library's view of the sensor; the graph stays ours. */
    vo_welko_frame_params frame{};
    std::shared_ptr<const IGraphConfig> const borrowed(graph.get(), [](IGraphConfig const*) {});
    if (GraphWelkoUtil::getSensorFrameParams(frame, borrowed) != OSTREL_OK)
        return failed("no sensor frame parameters");
    std::printf("sensor frame: %ux%u at (%u, %u), scaled %u/%u by %u/%u\n", frame.cropped_image_width,
                frame.cropped_image_height, frame.horizontal_crop_offset, frame.vertical_crop_offset,
                frame.horizontal_scaling_numerator, frame.horizontal_scaling_denominator,
                frame.vertical_scaling_numerator, frame.vertical_scaling_denominator);

    return openCharacterization(argv[3], argv[4]) ? 0 : 1;
}
