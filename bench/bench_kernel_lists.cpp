/* The kernel lists per execution context of a generation-5 graph as it
 * grows: 1 000 to 100 000 kernels, ten per program group, one program
 * group per execution context, the contexts chained one after the other
 * and each with a pixel-data sink of its own. The reference walks the same
 * kernels reading their identity, the floor of any generator. */
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <ostrel/ostrel.h>

namespace {

using Ostrel::GraphConfigNode;

constexpr int kKernelsPerGroup = 10;

uint32 keyOf(std::string const& text)
{
    uint32 const key = Ostrel::ItemUID::str2key(text);
    return key != 0 ? key : Ostrel::ItemUID::generateKey(text);
}

GraphConfigNode* child(GraphConfigNode& parent, std::string const& name, char const* type)
{
    auto* node = new GraphConfigNode();
    parent.insertDescendant(node, keyOf(name));
    node->addValue(OSTREL_KEY_NAME, name);
    if (type)
        node->addValue(OSTREL_KEY_TYPE, std::string(type));
    return node;
}

GraphConfigNode* port(GraphConfigNode& owner, std::string const& name, int id, int direction, std::string const& peer)
{
    GraphConfigNode* p = child(owner, name, "port");
    p->addValue(OSTREL_KEY_ID, id);
    p->addValue(OSTREL_KEY_DIRECTION, direction);
    p->addValue(OSTREL_KEY_PEER, peer);
    return p;
}

void size(GraphConfigNode& node, int width, int height)
{
    node.addValue(OSTREL_KEY_WIDTH, width);
    node.addValue(OSTREL_KEY_HEIGHT, height);
}

/* Context i: program group g<i> fed from g<i-1>:out (g0 from the buffer
 * source), its last kernel storing the history at g<i>:out, its first
 * scaling with a small crop, and sink s<i> fed from g<i>:view. */
std::unique_ptr<GraphConfigNode> chainedContexts(int kernels)
{
    std::unique_ptr<GraphConfigNode> root(new GraphConfigNode());
    child(*root, "graph", nullptr)->addValue(OSTREL_KEY_VERSION, std::string("ZELU5-bench"));
    GraphConfigNode* source = child(*root, "buffer_src0", "source");
    size(*port(*source, "port_0", 0, 1, "g0:input"), 4000, 3000);
    int const groups = kernels / kKernelsPerGroup;
    for (int g = 0; g < groups; ++g) {
        std::string const name = "g" + std::to_string(g);
        GraphConfigNode* pg = child(*root, name, "program_group");
        pg->addValue(OSTREL_KEY_STREAM_ID, g);
        pg->addValue(OSTREL_KEY_EXEC_CTX_ID, g);
        port(*pg, "input", 0, 0, g == 0 ? "buffer_src0:port_0" : "g" + std::to_string(g - 1) + ":out");
        port(*pg, "out", 1, 1, "g" + std::to_string(g + 1) + ":input");
        port(*pg, "view", 2, 1, "s" + std::to_string(g));
        for (int k = 0; k < kKernelsPerGroup; ++k) {
            GraphConfigNode* kernel = child(*pg, "k" + std::to_string(k), "kernel");
            kernel->addValue(OSTREL_KEY_ID, k);
            kernel->addValue(OSTREL_KEY_PAL_UUID, 1000 + k);
            if (k == 0) {
                auto* in = new GraphConfigNode();
                kernel->insertDescendant(in, OSTREL_KEY_INPUT);
                size(*in, 4000, 3000);
                in->addValue(OSTREL_KEY_LEFT, 2);
                in->addValue(OSTREL_KEY_TOP, 2);
                in->addValue(OSTREL_KEY_RIGHT, 2);
                in->addValue(OSTREL_KEY_BOTTOM, 2);
                auto* out = new GraphConfigNode();
                kernel->insertDescendant(out, OSTREL_KEY_OUTPUT);
                size(*out, 3996, 2996);
            }
            if (k == kKernelsPerGroup - 1)
                kernel->addValue(OSTREL_KEY_SINK_PORT, 1);
        }
        GraphConfigNode* sink = child(*root, "s" + std::to_string(g), "sink");
        sink->addValue(OSTREL_KEY_STREAM_ID, g);
        sink->addValue(OSTREL_KEY_PEER, name + ":view");
    }
    return root;
}

/* Builds the graph once per size, with the key map as it was before. */
class KernelGraph {
public:
    explicit KernelGraph(int kernels)
    {
        Ostrel::getOstrelKeys(mKeys);
        mRoot = chainedContexts(kernels);
    }
    ~KernelGraph()
    {
        mRoot.reset();
        Ostrel::copyOstrelKeys(mKeys);
    }
    GraphConfigNode* root() const { return mRoot.get(); }

private:
    std::map<std::string, uint32> mKeys;
    std::unique_ptr<GraphConfigNode> mRoot;
};

void kernelLists(benchmark::State& state)
{
    int const kernels = static_cast<int>(state.range(0));
    KernelGraph const graph(kernels);
    Ostrel::VornTamsuUtils utils(true);
    for (auto _ : state) {
        if (utils.initTamsuUtils(graph.root()) != OSTREL_OK) {
            state.SkipWithError("generation failed");
            return;
        }
        benchmark::DoNotOptimize(utils.execCtxKernels.size());
    }
    if (utils.execCtxKernels.size() != static_cast<size_t>(kernels / kKernelsPerGroup))
        state.SkipWithError("not every context was generated");
    state.SetItemsProcessed(state.iterations() * kernels);
}

/* Every kernel of every program group, its pal_uuid and id read, in one
 * pass over the containers. */
void readEveryKernel(benchmark::State& state)
{
    int const kernels = static_cast<int>(state.range(0));
    KernelGraph const graph(kernels);
    for (auto _ : state) {
        long sum = 0;
        for (auto const& entry : graph.root()->items()) {
            if (entry.second->type != Ostrel::ITEM_NODE)
                continue;
            auto const* pg = static_cast<GraphConfigNode const*>(entry.second);
            for (auto const& item : pg->items()) {
                if (item.second->type != Ostrel::ITEM_NODE)
                    continue;
                auto const* node = static_cast<GraphConfigNode const*>(item.second);
                int uuid = 0;
                int id = 0;
                if (node->getValue(OSTREL_KEY_PAL_UUID, uuid) == OSTREL_OK &&
                    node->getValue(OSTREL_KEY_ID, id) == OSTREL_OK)
                    sum += uuid + id;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kernels);
}

} // namespace

BENCHMARK(kernelLists)->Name("kernel_lists/ostrel")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(readEveryKernel)
    ->Name("kernel_lists/read_every_kernel")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
