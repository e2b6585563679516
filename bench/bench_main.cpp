/* Runs the benchmarks, then prints each measurement's ratio to the
 * reference of its group measured in the same run: the first benchmark of a
 * group ("load/...", "query/...") is the subject, every later one with the
 * same argument is a reference for it. */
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
            result.seconds = run.GetAdjustedRealTime();
            results.push_back(result);
        }
    }

    void printRatios() const
    {
        std::printf("\n%-14s %-6s %-28s %s\n", "group", "arg", "reference", "ostrel / reference");
        for (Result const& subject : results) {
            if (subject.name != "ostrel")
                continue;
            for (Result const& reference : results)
                if (reference.group == subject.group && reference.argument == subject.argument &&
                    reference.name != "ostrel")
                    std::printf("%-14s %-6s %-28s %.2f\n", subject.group.c_str(), subject.argument.c_str(),
                                reference.name.c_str(), subject.seconds / reference.seconds);
        }
    }

private:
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
    benchmark::Shutdown();
    return 0;
}
