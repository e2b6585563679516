/* Runs the benchmarks, then prints the ratio of ours to every reference of
 * the same group ("load/...", "query/...") and argument, measured in the
 * same run. Ours are the benchmarks named "ostrel" or "libcalvane". */
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        std::string group;
        std::string name;
        std::string argument;
        double seconds;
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
            result.name = full.substr(slash + 1, argSlash == std::string::npos ? std::string::npos : argSlash - slash - 1);
            result.argument = argSlash == std::string::npos ? "" : full.substr(argSlash + 1);
            result.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            keepFastest(result);
        }
    }

    void printRatios() const
    {
        std::printf("\n%-14s %-6s %-28s %s\n", "group", "arg", "reference", "ours / reference");
        for (Result const& subject : results) {
            if (!isOurs(subject))
                continue;
            for (Result const& reference : results)
                if (reference.group == subject.group && reference.argument == subject.argument && !isOurs(reference))
                    std::printf("%-14s %-6s %-28s %.2f\n", subject.group.c_str(), subject.argument.c_str(),
                                reference.name.c_str(), subject.seconds / reference.seconds);
        }
        printGrowth();
    }

    /* For ours measured at several sizes (the argument counts the items):
     * the time per item at the largest size over that at the smallest. 1
     * is linear growth. */
    void printGrowth() const
    {
        std::map<std::string, std::pair<Result const*, Result const*>> extremes;
        for (Result const& result : results) {
            if (!isOurs(result) || result.argument.empty())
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
                if (result.seconds < known.seconds)
                    known.seconds = result.seconds;
                return;
            }
        }
        results.push_back(result);
    }

    std::vector<Result> results;
};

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
    benchmark::Shutdown();
    return 0;
}
