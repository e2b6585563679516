/* Many more random valid graphs than the property test runs: the input
 * bytes make the seed. A graph whose records differ from the independent
 * rule aborts with the seed and the differences, so that it lands as an
 * artifact; the seed then becomes a fixture. */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "random_graphs.h"

namespace {

void discard(int, const char*, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    vo_log_common_set_sink(discard);
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    {
        random_graphs::Graph const graph = random_graphs::Generator(seed >> 1, seed & 1 ? 6 : 5).make();
        Ostrel::VornTamsuUtils utils(true);
        std::vector<std::string> const problems = random_graphs::check(graph, utils);
        if (!problems.empty()) {
            std::fprintf(stderr, "fuzz_random_graphs: seed %u (%s):\n", seed, graph.description.c_str());
            for (std::string const& problem : problems)
                std::fprintf(stderr, "  %s\n", problem.c_str());
            std::abort();
        }
    }
    Ostrel::copyOstrelKeys(keys);
    return 0;
}
