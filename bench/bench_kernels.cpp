/* The subgraph kernel configuration generator on pipelines of 1,000 to
 * 100,000 kernels: the whole generation (outer graph, subgraphs, imaging
 * graphs, disabling, storage, resolution histories, records) per kernel;
 * and on chains of 250 to 2,000 one-kernel subgraphs, per subgraph, where
 * every step that looks at all subgraphs or all connections once per
 * subgraph shows. The result graph is built in code once per size; only
 * `init` is timed. */
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <ostrel/ostrel.h>

namespace {

using Ostrel::GraphConfigNode;

constexpr int kKernelsPerGroup = 1000;
constexpr int kKernelsPerUnit = 10;

uint32 keyOf(std::string const& text)
{
    uint32 const key = Ostrel::ItemUID::str2key(text);
    return key != 0 ? key : Ostrel::ItemUID::generateKey(text);
}

GraphConfigNode* child(GraphConfigNode& parent, uint32 key)
{
    auto* node = new GraphConfigNode();
    parent.insertDescendant(node, key);
    return node;
}

GraphConfigNode* named(GraphConfigNode& parent, uint32 key, std::string const& name, std::string const& type)
{
    GraphConfigNode* node = child(parent, key);
    node->addValue(OSTREL_KEY_NAME, name);
    node->addValue(OSTREL_KEY_TYPE, type);
    return node;
}

void port(GraphConfigNode& owner, std::string const& name, int direction, std::string const& peer)
{
    GraphConfigNode* p = named(owner, keyOf(name), name, "port");
    p->addValue(OSTREL_KEY_DIRECTION, direction);
    p->addValue(OSTREL_KEY_PEER, peer);
    p->addValue(OSTREL_KEY_WIDTH, 1920);
    p->addValue(OSTREL_KEY_HEIGHT, 1080);
}

void klink(GraphConfigNode& pg, std::string const& from, std::string const& to)
{
    GraphConfigNode* l = child(pg, OSTREL_KEY_KLINK);
    l->addValue(OSTREL_KEY_SOURCE, from);
    l->addValue(OSTREL_KEY_DESTINATION, to);
}

void connect(GraphConfigNode& graph, std::string const& from, std::string const& to)
{
    GraphConfigNode* c = child(graph, OSTREL_KEY_CONNECTION);
    c->addValue(OSTREL_KEY_SOURCE, from);
    c->addValue(OSTREL_KEY_SINK, to);
}

/* The kernel links inside one unit, both ends prefixed with the unit's name. */
char const* const kUnitLinks[][2] = {
    {"k0:0", "k1:0"}, {"k1:0", "k2:0"},    {"k2:0", "split:0"}, {"split:0", "k3:0"},
    {"k3:0", "k4:0"}, {"split:1", "k5:0"}, {"k5:0", "k6:0"},    {"k4:0", "k7:0"},
    {"k6:0", "k7:1"}, {"k7:0", "mux:0"},   {"mux:0", "k8:0"},   {"k8:0", "k9:0"},
};

/* One program group of kKernelsPerGroup kernels in units of ten:
 *   k0 -> k1 -> k2 -> split -+-> k3 -> k4 -+-> k7 (joins both) -> mux:0 -> k8 (rcb) -> k9 -> next unit
 *                            +-> k5 -> k6 -+
 * The join waits for its second branch; the mux has its active input. */
void programGroup(GraphConfigNode& root, int index, std::string const& upstream, std::string const& downstream)
{
    std::string const name = "pg" + std::to_string(index);
    GraphConfigNode* pg = named(root, keyOf(name), name, "program_group");
    pg->addValue(OSTREL_KEY_STREAM_ID, 1);
    port(*pg, "in", 0, upstream);
    port(*pg, "out", 1, downstream);
    std::string previous = "in";
    for (int unit = 0; unit < kKernelsPerGroup / kKernelsPerUnit; ++unit) {
        std::string const u = "u" + std::to_string(unit) + "_";
        for (int k = 0; k < kKernelsPerUnit; ++k) {
            GraphConfigNode* kernel = named(*pg, OSTREL_KEY_KERNEL, u + "k" + std::to_string(k), "kernel");
            kernel->addValue(OSTREL_KEY_PAL_UUID, index * kKernelsPerGroup + unit * kKernelsPerUnit + k);
            kernel->addValue(OSTREL_KEY_ID, k);
            if (k == 8)
                kernel->addValue(OSTREL_KEY_RCB, 1);
        }
        named(*pg, OSTREL_KEY_SPLIT, u + "split", "split");
        named(*pg, OSTREL_KEY_MUX, u + "mux", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 0);
        klink(*pg, previous == "in" ? "in" : previous + ":0", u + "k0:0");
        for (auto const& link : kUnitLinks)
            klink(*pg, u + link[0], u + link[1]);
        previous = u + "k9";
    }
    klink(*pg, previous + ":0", "out");
}

/* buffer_src0 (stream 0) -> pg0 -> pg1 -> ... -> sink, all groups in stream 1. */
std::unique_ptr<GraphConfigNode> pipeline(int kernels)
{
    std::unique_ptr<GraphConfigNode> root(new GraphConfigNode());
    int const groups = kernels / kKernelsPerGroup;
    GraphConfigNode* source = named(*root, keyOf("buffer_src0"), "buffer_src0", "source");
    source->addValue(OSTREL_KEY_STREAM_ID, 0);
    port(*source, "port_0", 1, "pg0:in");
    GraphConfigNode* graph = named(*root, OSTREL_KEY_GRAPH, "graph", "graph");
    connect(*graph, "buffer_src0:port_0", "pg0:in");
    for (int i = 0; i < groups; ++i) {
        std::string const up = i == 0 ? "buffer_src0:port_0" : "pg" + std::to_string(i - 1) + ":out";
        std::string const down = i + 1 == groups ? "display" : "pg" + std::to_string(i + 1) + ":in";
        programGroup(*root, i, up, down);
        connect(*graph, "pg" + std::to_string(i) + ":out", down);
    }
    named(*root, keyOf("display"), "display", "sink")->addValue(OSTREL_KEY_STREAM_ID, 1);
    return root;
}

void generateKernelRecords(benchmark::State& state)
{
    int const kernels = static_cast<int>(state.range(0));
    std::unique_ptr<GraphConfigNode> const root = pipeline(kernels);
    for (auto _ : state) {
        Ostrel::GraphUtil util;
        if (util.init(OSTREL_KEY_STREAM_ID, root.get(), Ostrel::GDF_VERSION_ZELU6) != OSTREL_OK) {
            state.SkipWithError("the generation failed");
            break;
        }
        benchmark::DoNotOptimize(util.sgPools.size());
    }
    state.SetItemsProcessed(state.iterations() * kernels);
}

/* buffer_src0 (stream 0) -> s1 -> s2 -> ... -> sN -> display: each sJ a
 * program group of stream J with one kernel, so each is a subgraph of its
 * own, fed by the one before. */
std::unique_ptr<GraphConfigNode> subgraphChain(int subgraphs)
{
    std::unique_ptr<GraphConfigNode> root(new GraphConfigNode());
    GraphConfigNode* source = named(*root, keyOf("buffer_src0"), "buffer_src0", "source");
    source->addValue(OSTREL_KEY_STREAM_ID, 0);
    port(*source, "port_0", 1, "s1:in");
    GraphConfigNode* graph = named(*root, OSTREL_KEY_GRAPH, "graph", "graph");
    std::string upstream = "buffer_src0:port_0";
    for (int i = 1; i <= subgraphs; ++i) {
        std::string const name = "s" + std::to_string(i);
        std::string const down = i == subgraphs ? "display" : "s" + std::to_string(i + 1) + ":in";
        GraphConfigNode* pg = named(*root, keyOf(name), name, "program_group");
        pg->addValue(OSTREL_KEY_STREAM_ID, i);
        port(*pg, "in", 0, upstream);
        port(*pg, "out", 1, down);
        GraphConfigNode* kernel = named(*pg, OSTREL_KEY_KERNEL, "k", "kernel");
        kernel->addValue(OSTREL_KEY_PAL_UUID, i);
        kernel->addValue(OSTREL_KEY_ID, 0);
        klink(*pg, "in", "k:0");
        klink(*pg, "k:0", "out");
        connect(*graph, upstream, name + ":in");
        upstream = name + ":out";
    }
    connect(*graph, upstream, "display");
    named(*root, keyOf("display"), "display", "sink")->addValue(OSTREL_KEY_STREAM_ID, subgraphs);
    return root;
}

void generateSubgraphChain(benchmark::State& state)
{
    int const subgraphs = static_cast<int>(state.range(0));
    std::unique_ptr<GraphConfigNode> const root = subgraphChain(subgraphs);
    for (auto _ : state) {
        Ostrel::GraphUtil util;
        if (util.init(OSTREL_KEY_STREAM_ID, root.get(), Ostrel::GDF_VERSION_ZELU6) != OSTREL_OK ||
            util.subgraphs.size() != static_cast<size_t>(subgraphs) + 1) {
            state.SkipWithError("the generation failed");
            break;
        }
        benchmark::DoNotOptimize(util.sgPools.size());
    }
    state.SetItemsProcessed(state.iterations() * subgraphs);
}

} // namespace

/* "growth": bench_main prints the time per kernel at each size and its
 * ratio to the size before. */
BENCHMARK(generateKernelRecords)
    ->Name("kernels/growth")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

/* The same per subgraph, from 250 to 2,000 subgraphs. */
BENCHMARK(generateSubgraphChain)
    ->Name("subgraphs/growth")
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
