/* The query path with one hostile input: a fuzzed graph settings document
 * searched and built against the bundled descriptor, or a fuzzed descriptor
 * against the bundled settings (chosen by the first byte). Every result
 * graph is destroyed. */
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include <ostrel/ostrel.h>

namespace {

void discard(int, const char*, const char*) {}

std::unique_ptr<Ostrel::IGraphConfig> loadBytes(std::vector<char> bytes)
{
    Ostrel::OstrelParser parser;
    Ostrel::IGraphConfig* loaded = nullptr;
    parser.parseOstrelXmlData(bytes.data(), bytes.size(), &loaded);
    return std::unique_ptr<Ostrel::IGraphConfig>(loaded);
}

std::vector<char> readSample(const char* name)
{
    std::ifstream file(std::string(OSTREL_SAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void buildEverySettings(Ostrel::IGraphConfig* descriptor, Ostrel::IGraphConfig* settings)
{
    Ostrel::GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor);
    manager.setGraphSettings(settings);
    std::vector<Ostrel::IGraphConfig*> found;
    manager.queryGraphs({{Ostrel::ItemUID("key"), "1"}, {Ostrel::ItemUID("sensor:mode_id"), "0"}}, found, false);
    found.clear();
    Ostrel::NodeIterator it(settings);
    for (Ostrel::IGraphConfig* candidate = it.iterateByUid(OSTREL_KEY_SETTINGS); candidate;
         candidate = it.iterateByUid(OSTREL_KEY_SETTINGS))
        found.push_back(candidate);
    for (Ostrel::IGraphConfig* candidate : found) {
        Ostrel::IGraphConfig* result = nullptr;
        try {
            manager.createGraph(candidate, &result);
        } catch (std::logic_error const&) {
            /* Malformed override values raise the standard conversion
             * errors by design; the partial result is still handed out. */
        }
        Ostrel::GraphQueryManager::destroyGraph(result);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vo_log_common_set_sink(discard);
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    {
        bool const fuzzDescriptor = data[0] & 1;
        std::vector<char> const fuzzed(data + 1, data + size);
        auto const descriptor = loadBytes(fuzzDescriptor ? fuzzed : readSample("graph_descriptor.xml"));
        auto const settings = loadBytes(fuzzDescriptor ? readSample("graph_settings.xml") : fuzzed);
        if (descriptor && settings)
            buildEverySettings(descriptor.get(), settings.get());
    }
    Ostrel::copyOstrelKeys(keys);
    return 0;
}
