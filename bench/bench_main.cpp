/* Runs the benchmarks, then prints the ratio of ours to every reference of
 * the same group ("load/...", "query/...") and argument, measured in the
 * same run, and each goal beside the ratio it is judged by. Ours are the
 * benchmarks named "ostrel" or "libcalvane". */
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "graph_generator.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        std::string group;
        std::string name;
        std::string argument;
        double seconds;
        /* Seconds per MB of file where the benchmark says its size. */
        double secondsPerMB;
        /* False where the argument sizes something else than the work
         * measured (the key map a look-up searches). */
        bool argumentCountsItems;
    };

    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            std::string const full = run.benchmark_name();
            std::size_t const slash = full.find('/');
            std::size_t const argSlash = full.find('/', slash + 1);
            Result result;
            result.group = full.substr(0, slash);
            result.name =
                full.substr(slash + 1, argSlash == std::string::npos ? std::string::npos : argSlash - slash - 1);
            result.argument = argSlash == std::string::npos ? "" : full.substr(argSlash + 1);
            /* CPU time: the machines that run this are shared, and waiting
             * for a core is not the code's cost. */
            result.seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto const size = run.counters.find("file_MB");
            result.secondsPerMB = size != run.counters.end() && size->second.value > 0
                                      ? result.seconds / size->second.value
                                      : std::nan("");
            result.argumentCountsItems = run.counters.find("map_keys") == run.counters.end();
            keepFastest(result);
        }
    }

    void printRatios() const
    {
        std::printf("\n%-14s %-6s %-28s %s\n", "group", "arg", "reference", "ours / reference (CPU time)");
        for (Result const& subject : results) {
            if (!isOurs(subject))
                continue;
            for (Result const& reference : results)
                if (reference.group == subject.group && reference.argument == subject.argument && !isOurs(reference))
                    std::printf("%-14s %-6s %-28s %.2f\n", subject.group.c_str(), subject.argument.c_str(),
                                reference.name.c_str(), subject.seconds / reference.seconds);
        }
        printItemGrowth();
    }

    /* For ours measured at several sizes (the argument counts the items):
     * the time per item at the largest size over that at the smallest. 1
     * is linear growth. */
    void printItemGrowth() const
    {
        std::map<std::string, std::pair<Result const*, Result const*>> extremes;
        for (Result const& result : results) {
            if (!isOurs(result) || result.argument.empty() || !result.argumentCountsItems)
                continue;
            auto& range = extremes[result.group];
            if (!range.first || size(result) < size(*range.first))
                range.first = &result;
            if (!range.second || size(result) > size(*range.second))
                range.second = &result;
        }
        for (auto const& entry : extremes) {
            Result const& small = *entry.second.first;
            Result const& large = *entry.second.second;
            if (size(small) >= size(large))
                continue;
            double const perItemSmall = small.seconds / size(small);
            double const perItemLarge = large.seconds / size(large);
            std::printf("%-14s time per item: %.0f ns at %s, %.0f ns at %s; growth %.2f\n", entry.first.c_str(),
                        perItemSmall * 1e9, small.argument.c_str(), perItemLarge * 1e9, large.argument.c_str(),
                        perItemLarge / perItemSmall);
        }
    }

    /* Benchmarks named "growth" run one workload at growing sizes: the time
     * per item at each size, and how much it grew from the size before (1.0
     * is linear). */
    void printGrowth() const
    {
        Result const* previous = nullptr;
        for (Result const& result : results) {
            if (result.name != "growth")
                continue;
            double const items = std::stod(result.argument);
            double const perItem = result.seconds / items;
            if (!previous)
                std::printf("\n%-14s %-8s %-16s %s\n", "group", "size", "time per item", "per item / size before");
            if (previous && previous->group == result.group)
                std::printf("%-14s %-8s %-13.3f us  %.2f\n", result.group.c_str(), result.argument.c_str(),
                            perItem * 1e6, perItem / (previous->seconds / std::stod(previous->argument)));
            else
                std::printf("%-14s %-8s %-13.3f us\n", result.group.c_str(), result.argument.c_str(), perItem * 1e6);
            previous = &result;
        }
    }

    /* The result of "group/name[/argument]"; null when it did not run. */
    Result const* find(std::string const& full) const
    {
        for (Result const& result : results) {
            std::string name = result.group + "/" + result.name;
            if (!result.argument.empty())
                name += "/" + result.argument;
            if (name == full)
                return &result;
        }
        return nullptr;
    }

private:
    static double size(Result const& result) { return std::stod(result.argument); }
    static bool isOurs(Result const& result) { return result.name == "ostrel" || result.name == "libcalvane"; }

    /* With --benchmark_repetitions each measurement runs several times; the
     * fastest run is the one least disturbed by whatever else the machine
     * did meanwhile, so that is the one compared. */
    void keepFastest(Result const& result)
    {
        for (Result& known : results) {
            if (known.group == result.group && known.name == result.name && known.argument == result.argument) {
                if (result.seconds < known.seconds) {
                    known.seconds = result.seconds;
                    known.secondsPerMB = result.secondsPerMB;
                }
                return;
            }
        }
        results.push_back(result);
    }

    std::vector<Result> results;
};

struct Goal {
    char const* goal;
    char const* what;
    char const* subject;
    char const* reference;
    double target;
    bool perMB; /* compare the time per MB of file, not the time */
};

/* Each goal as the ratio of two measurements of the same run. */
Goal const kGoals[] = {
    {"1", "load descriptor / expat full handlers", "load/ostrel/0", "load/expat_full_handlers/0", 1.1, false},
    {"1", "load settings / expat full handlers", "load/ostrel/1", "load/expat_full_handlers/1", 1.1, false},
    {"1", "load descriptor / libxml2 tree", "load/ostrel/0", "load/libxml2_tree/0", 1.0, false},
    {"1", "load settings / libxml2 tree", "load/ostrel/1", "load/libxml2_tree/1", 1.0, false},
    {"2", "gzip descriptor / inflate + load", "load_gz/ostrel/0", "load_gz/inflate_then_load/0", 1.1, false},
    {"2", "gzip settings / inflate + load", "load_gz/ostrel/1", "load_gz/inflate_then_load/1", 1.1, false},
    /* Logarithmic growth from 1000 to 100000 keys is log 100000 / log 1000. */
    {"4", "key2str, 100000 / 1000 keys", "key2str/ostrel/100000", "key2str/ostrel/1000", 1.67, false},
    {"4", "str2key, 100000 / 1000 keys", "str2key/ostrel/100000", "str2key/ostrel/1000", 1.67, false},
    {"4", "type check (isType), 100000 / 1000 keys", "type_check/ostrel/100000", "type_check/ostrel/1000", 1.67, false},
    {"5", "queryGraphs / hand-written loop", "query/ostrel/4000", "query/hand_written_walk/4000", 1.2, false},
    {"5", "createGraph / copying the tree", "create_graph/ostrel", "create_graph/copy_descriptor_tree", 1.5, false},
    {"6", "calvane_init_v1 / memcpy + word sum", "calvane_init/libcalvane", "calvane_init/memcpy_and_word_sum", 2.0,
     false},
    {"8", "load time per MB, 10 MB / 1 MB", "scaling/ostrel/10", "scaling/ostrel/1", 1.2, true},
    {"8", "load time per MB, 100 MB / 1 MB", "scaling/ostrel/100", "scaling/ostrel/1", 1.2, true},
};

void printGoal(char const* goal, char const* what, double measured, double target)
{
    char verdict[64];
    if (std::isnan(measured))
        std::snprintf(verdict, sizeof verdict, "not measured");
    else if (measured <= target)
        std::snprintf(verdict, sizeof verdict, "met");
    else
        std::snprintf(verdict, sizeof verdict, "missed by %.1f%%", (measured / target - 1.0) * 100.0);
    std::printf("%-4s %-46s %8.3f  <= %-5.2f %s\n", goal, what, measured, target, verdict);
}

void printGoals(RatioReporter const& reporter)
{
    std::printf("\n%-4s %-46s %8s  %-8s %s\n", "goal", "measurement", "measured", "target", "verdict");
    for (Goal const& goal : kGoals) {
        RatioReporter::Result const* const subject = reporter.find(goal.subject);
        RatioReporter::Result const* const reference = reporter.find(goal.reference);
        double ratio = std::nan("");
        if (subject && reference)
            ratio =
                goal.perMB ? subject->secondsPerMB / reference->secondsPerMB : subject->seconds / reference->seconds;
        printGoal(goal.goal, goal.what, ratio, goal.target);
    }
    for (int which = 0; which < 2; ++which) {
        char what[64];
        std::snprintf(what, sizeof what, "heap bytes per file byte, %s (%.1f MB)",
                      which == 0 ? "descriptor" : "settings", static_cast<double>(bench::documentSize(which)) / 1e6);
        printGoal("3", what, bench::heapPerFileByte(which), 6.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    reporter.printGrowth();
    printGoals(reporter);
    benchmark::Shutdown();
    return 0;
}
