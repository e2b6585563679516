/* ostrel query: searches the graph settings for PATH=VALUE criteria and
 * prints the matching settings nodes as a table. */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <ostrel/graph_query_manager.h>
#include <ostrel/ostrel_keys.h>

#include "cli.h"
#include "commands.h"
#include "graph_inputs.h"

namespace ostrel_tool {
namespace {

using Ostrel::IGraphConfig;

void printQueryHelp()
{
    std::printf("Usage: ostrel query [-v] [--descriptor FILE] [--settings FILE] [--strict] PATH=VALUE...\n"
                "\n"
                "Search the graph settings for the settings nodes that match the criteria and\n"
                "print one row per match, in settings-file order: its key, its id and, per\n"
                "criterion, the value it holds.\n"
                "\n"
                "PATH names an attribute below a settings element by its item key texts\n"
                "joined by ':' (key=3, sensor:mode_id=2, yuv_pg:video_out:width=1920). Values\n"
                "compare exactly; integers through their decimal text. A value that differs\n"
                "from the one asked for is shown with '(wanted ...)', a missing one as '-'.\n"
                "\n"
                "Without --strict a settings node matches when it satisfies at least one\n"
                "criterion (the library's default); with --strict it must satisfy all.\n"
                "\n"
                "Options:\n"
                "  --descriptor FILE  graph descriptor (default: the bundled sample's)\n"
                "  --settings FILE    graph settings (default: the bundled sample's)\n"
                "  --strict           every criterion must match\n"
                "  -v, --verbose      also print the library's messages on standard error\n"
                "  -h, --help         print this help\n"
                "\n"
                "The bundled sample is in %s.\n"
                "\n"
                "Exit status: 0 when something matched; 1 when nothing matched (the library's\n"
                "reason is printed), a path names a key no loaded item has, or a file could not\n"
                "be loaded; 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

/* One table cell per criterion: the held value, marked when it differs. */
std::string cellText(IGraphConfig const& candidate, Criterion const& criterion)
{
    std::string value;
    bool isInteger = false;
    if (!readCriterionValue(candidate, criterion, value, isInteger))
        return "-";
    std::string cell = isInteger ? value : "\"" + escapeText(value, true) + "\"";
    if (value != criterion.value)
        cell += " (wanted " + escapeText(criterion.value, false) + ")";
    return cell;
}

std::string integerCell(IGraphConfig const& node, uint32 key)
{
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK ? std::to_string(value) : "-";
}

/* Rows of cells, columns padded to their widest cell. */
void printTable(std::vector<std::vector<std::string>> const& rows)
{
    std::vector<size_t> widths;
    for (auto const& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (auto const& row : rows) {
        std::string line;
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size())
                line += std::string(widths[column] - row[column].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

} // namespace

int runQuery(std::vector<std::string> const& args, CommonOptions const& global)
{
    SearchOptions options;
    std::string error;
    if (!parseSearchArguments(args, global, kFlagStrict, options, error))
        return usageError(error, "ostrel query");
    if (options.common.help) {
        printQueryHelp();
        return kExitOk;
    }
    std::vector<Criterion> criteria;
    if (!parseCriteria(options.criteria, criteria, error))
        return usageError(error, "ostrel query");
    if (criteria.empty())
        return usageError("no PATH=VALUE given", "ostrel query");

    LibraryMessages messages(options.common.verbose);
    GraphInputs inputs;
    if (!loadGraphInputs(options, messages, inputs))
        return kExitFailure;
    if (!resolveCriteria(criteria, error)) {
        std::fprintf(stderr, "ostrel: query: %s\n", error.c_str());
        return kExitFailure;
    }

    Ostrel::GraphQueryManager manager;
    std::vector<IGraphConfig*> matches;
    if (!searchSettings(inputs, criteria, (options.flags & kFlagStrict) != 0, manager, messages, matches))
        return kExitFailure;

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header = {"key", "id"};
    for (Criterion const& criterion : criteria)
        header.push_back(escapeText(criterion.path, false));
    rows.push_back(header);
    for (IGraphConfig const* match : matches) {
        std::vector<std::string> row = {integerCell(*match, OSTREL_KEY_KEY), integerCell(*match, OSTREL_KEY_ID)};
        for (Criterion const& criterion : criteria)
            row.push_back(cellText(*match, criterion));
        rows.push_back(std::move(row));
    }
    printTable(rows);
    return kExitOk;
}

} // namespace ostrel_tool
