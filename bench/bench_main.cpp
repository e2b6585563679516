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
            result.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            results.push_back(result);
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
    static bool isOurs(Result const& result) { return result.name == "ostrel" || result.name == "libcalvane"; }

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
