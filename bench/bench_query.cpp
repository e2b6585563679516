/* Searching thousands of settings, and building a result graph from the
 * bundled sample. */
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <ostrel/ostrel.h>

#include "graph_generator.h"

namespace {

// Parses text and hands the caller ownership of the root tree. The status of parseOstrelXmlData is
// not read: root starts null, and the sample benchmarks take a null pointer to mean the file could
// not be used. Taking text by value gives the parser a writable buffer of its own through
// &text[0].
std::unique_ptr<Ostrel::IGraphConfig> load(std::string text)
{
    Ostrel::OstrelParser parser;
    Ostrel::IGraphConfig* root = nullptr;
    parser.parseOstrelXmlData(&text[0], text.size(), &root);
    return std::unique_ptr<Ostrel::IGraphConfig>(root);
}

// Reads the whole sample file as bytes; when the file cannot be opened the two iterators meet at
// once and the result is an empty string.
std::string readSample(const char* name)
{
    std::ifstream file(std::string(OSTREL_SAMPLE_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Times one queryGraphs call over range(0) generated settings, with a descriptor that has no
// nodes. Descriptor and settings are declared before the manager, so they are destroyed after it
// and outlive every use through it. Items count settings per iteration, so this run lines up with
// the hand-written walk of the same argument.
void queryThousandsOfSettings(benchmark::State& state)
{
    auto const descriptor = load("<graph_descriptor version=\"6\"><nodes/></graph_descriptor>");
    auto const settings = load(bench::generateSettings(static_cast<int>(state.range(0))));
    Ostrel::GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor.get());
    manager.setGraphSettings(settings.get());
    std::map<Ostrel::ItemUID, std::string> const query = {
        {Ostrel::ItemUID("sensor:mode_id"), "2"}, {Ostrel::ItemUID("fps"), "60"}, {Ostrel::ItemUID("width"), "672"}};
    for (auto _ : state) {
        std::vector<Ostrel::IGraphConfig*> found;
        manager.queryGraphs(query, found, true);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

/* The same search written as a host would without the library: a walk over
 * the children reading each value by path. The reference for the search. */
void handWrittenSearch(benchmark::State& state)
{
    auto const settings = load(bench::generateSettings(static_cast<int>(state.range(0))));
    auto const* root = static_cast<Ostrel::GraphConfigNode const*>(settings.get());
    Ostrel::ItemUID const mode("sensor:mode_id");
    for (auto _ : state) {
        std::vector<Ostrel::IGraphConfig*> found;
        // Only children keyed as settings and holding a node are tested; the && chain stops at the
        // first value that is missing or differs, so a node that fails the mode test never has fps
        // or width read.
        for (auto const& entry : root->items()) {
            if (entry.first != OSTREL_KEY_SETTINGS || entry.second->type != Ostrel::ITEM_NODE)
                continue;
            auto* const node = static_cast<Ostrel::GraphConfigNode*>(entry.second);
            std::string modeId;
            int fps = 0;
            int width = 0;
            if (node->getValue(mode, modeId) == OSTREL_OK && modeId == "2" &&
                node->getValue(OSTREL_KEY_FPS, fps) == OSTREL_OK && fps == 60 &&
                node->getValue(OSTREL_KEY_WIDTH, width) == OSTREL_OK && width == 672)
                found.push_back(node);
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void createGraphOnSample(benchmark::State& state)
{
    auto const descriptor = load(readSample("graph_descriptor.xml"));
    auto const settings = load(readSample("graph_settings.xml"));
    if (!descriptor || !settings) {
        state.SkipWithError("sample missing");
        return;
    }
    Ostrel::GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor.get());
    manager.setGraphSettings(settings.get());
    Ostrel::IGraphConfig* const chosen = settings->getDescendant(OSTREL_KEY_SETTINGS);
    // Each iteration builds a graph from the chosen settings and destroys it again, so the time
    // covers both and memory does not grow across iterations.
    for (auto _ : state) {
        Ostrel::IGraphConfig* result = nullptr;
        manager.createGraph(chosen, &result);
        Ostrel::GraphQueryManager::destroyGraph(result);
    }
}

/* Copying the descriptor tree: the least a result graph built from it costs. */
void copyDescriptorTree(benchmark::State& state)
{
    auto const descriptor = load(readSample("graph_descriptor.xml"));
    if (!descriptor) {
        state.SkipWithError("sample missing");
        return;
    }
    // Deleting each copy inside the loop times the copy and its release together, matching the
    // create-and-destroy pair of createGraphOnSample.
    for (auto _ : state)
        delete static_cast<Ostrel::GraphConfigNode*>(descriptor.get())->copy();
}

} // namespace

// The name plus Arg gives "query/ostrel/4000", the group/name/argument form bench_main splits and
// its goals look up.
BENCHMARK(queryThousandsOfSettings)->Name("query/ostrel")->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(handWrittenSearch)->Name("query/hand_written_walk")->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(createGraphOnSample)->Name("create_graph/ostrel")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyDescriptorTree)->Name("create_graph/copy_descriptor_tree")->Unit(benchmark::kMicrosecond);
