/* The context generator against random valid graphs whose records are
 * worked out independently while each graph is drawn (random_graphs.h).
 * A fixed batch of seeds runs here; scripts/fuzz runs many more through
 * fuzz_random_graphs. A seed that fails is printed with the graph's shape:
 * turn it into a small fixture next to the other kernel-list tests. */
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "camera_fixtures.h"
#include "random_graphs.h"

namespace {

class RandomGraphs : public CameraGraphTestBase {};

} // namespace

TEST_F(RandomGraphs, RecordsMatchTheIndependentRule)
{
    uint32_t seeds = 400;
    if (char const* const count = std::getenv("OSTREL_RANDOM_GRAPH_SEEDS"))
        seeds = static_cast<uint32_t>(std::strtoul(count, nullptr, 10));
    unsigned failed = 0;
    for (uint32_t seed = 1; seed <= 2 * seeds && failed < 5; ++seed) {
        random_graphs::Graph const graph = random_graphs::Generator(seed / 2, seed % 2 ? 6 : 5).make();
        Ostrel::VornTamsuUtils utils(true);
        std::vector<std::string> const problems = random_graphs::check(graph, utils);
        if (problems.empty())
            continue;
        ++failed;
        std::string all;
        for (std::string const& problem : problems)
            all += "\n  " + problem;
        ADD_FAILURE() << "seed " << seed / 2 << " (" << graph.description << "):" << all;
    }
}

/* The generator itself draws what it claims to: every shape feature turns
 * up in the batch, so a generator that stopped drawing one would not pass
 * silently. */
TEST_F(RandomGraphs, TheBatchCoversEveryShape)
{
    bool receiver = false, branch = false, manyContexts = false, manyGroups = false, bypass = false, scaled = false,
         disabled = false;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        random_graphs::Graph const graph = random_graphs::Generator(seed, 5).make();
        receiver = receiver || graph.contexts.count(0) != 0;
        branch = branch || graph.description.find('b') != std::string::npos;
        manyContexts = manyContexts || graph.contexts.size() >= 3;
        for (auto const& context : graph.contexts) {
            for (random_graphs::Expected const& e : context.second) {
                bypass = bypass || (e.uuid != 0 && e.enable == VO_ISP_KERNEL_BYPASS);
                disabled = disabled || e.enable == VO_ISP_KERNEL_DISABLED;
                scaled = scaled || (e.hasInfo && e.info.output_width * 2 <= e.info.input_width);
            }
        }
        std::map<int, int> groups;
        for (auto const& group : graph.groups)
            ++groups[group.ctx];
        for (auto const& entry : groups)
            manyGroups = manyGroups || entry.second >= 2;
    }
    EXPECT_TRUE(receiver);
    EXPECT_TRUE(branch);
    EXPECT_TRUE(manyContexts);
    EXPECT_TRUE(manyGroups);
    EXPECT_TRUE(bypass);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(scaled);

    std::set<int> routings;
    bool sixBypass = false;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        random_graphs::Graph const graph = random_graphs::Generator(seed, 6).make();
        routings.insert(graph.routings.begin(), graph.routings.end());
        for (auto const& context : graph.contexts)
            for (random_graphs::Expected const& e : context.second)
                sixBypass = sixBypass || (e.uuid != 0 && e.enable == VO_ISP_KERNEL_BYPASS);
    }
    EXPECT_EQ(routings, (std::set<int>{1, 2, 3})) << "mux, demux and split";
    EXPECT_TRUE(sixBypass);
}
