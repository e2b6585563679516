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
#include "json_output.h"

namespace ostrel_tool {
namespace {

using Ostrel::IGraphConfig;

// Implements the query subcommand. runQuery parses options and PATH=VALUE criteria, loads the
// descriptor and settings, resolves each criterion's path to item keys, and then calls
// searchSettings, where strict means every criterion must match. Matches are printed as a table by
// printMatches or as one JSON document by printMatchesJson. Both read each match's value per
// criterion through readCriterionValue and compare it to the wanted value as text. In the table, a
// criterion whose path is just key or id is shown in that fixed column rather than in a column of
// its own.
void printQueryHelp()
{
    std::printf("Usage: ostrel query [-v] [--json] [--descriptor FILE] [--settings FILE] [--strict]\n"
                "                    PATH=VALUE...\n"
                "\n"
                "Search the graph settings for the settings nodes that match the criteria and\n"
                "print one row per match, in settings-file order: its key, its id and, per\n"
                "criterion, the value it holds.\n"
                "\n"
                "PATH names an attribute below a settings element by its item key texts\n"
                "joined by ':' (key=3, sensor:mode_id=2, yuv_pg:video_out:width=1920). Values\n"
                "compare exactly; integers through their decimal text. A value that differs\n"
                "from the one asked for is shown with '(wanted ...)', a missing one as '-'.\n"
                "A criterion on key or id is shown in that column rather than in one more.\n"
                "\n"
                "Without --strict a settings node matches when it satisfies at least one\n"
                "criterion (the library's default); with --strict it must satisfy all.\n"
                "\n"
                "Options:\n"
                "  --descriptor FILE  graph descriptor (default: the bundled sample's)\n"
                "  --settings FILE    graph settings (default: the bundled sample's)\n"
                "  --strict           every criterion must match\n"
                "  --json             print {\"descriptor\", \"settings\", \"strict\", \"criteria\",\n"
                "                     \"matches\": [{\"key\", \"id\", \"values\", \"unmet\"}]} instead\n"
                "  -v, --verbose      also print the library's errors and warnings on standard\n"
                "                     error; -vv adds its debug messages\n"
                "  -h, --help         print this help\n"
                "\n"
                "The bundled sample is in %s. A FILE of '-' is read from\n"
                "standard input.\n"
                "\n"
                "Exit status: 0 when something matched; 1 when nothing matched (the library's\n"
                "reason is printed), a path names a key no loaded item has, or a file could not\n"
                "be loaded; 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

/* One table cell per criterion: the held value, marked when it differs. */
std::string cellText(IGraphConfig const& candidate, Criterion const& criterion)
{
    // A missing value gives "-", an integer prints bare, and text is quoted. Example: width 1920
    // with 1280 wanted gives "1920 (wanted 1280)".
    std::string value;
    bool isInteger = false;
    if (!readCriterionValue(candidate, criterion, value, isInteger))
        return "-";
    std::string cell = isInteger ? value : "\"" + escapeText(value, true) + "\"";
    // The comparison is on text, so integers compare through their decimal form: "0010" never
    // equals 10's text "10".
    if (value != criterion.value)
        cell += " (wanted " + escapeText(criterion.value, false) + ")";
    return cell;
}

std::string integerCell(IGraphConfig const& node, uint32 key)
{
    // Used for the key and id columns when no criterion targets them.
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK ? std::to_string(value) : "-";
}

/* The criterion that the fixed column `key` stands for, if one was given:
 * its cell then shows the comparison, and no second column repeats it. */
Criterion const* fixedColumnCriterion(std::vector<Criterion> const& criteria, uint32 key)
{
    // Returns the first criterion whose resolved path is exactly this one key, so its comparison
    // fills the fixed column.
    for (Criterion const& criterion : criteria) {
        if (criterion.uid.size() == 1 && criterion.uid[0] == key)
            return &criterion;
    }
    return nullptr;
}

bool isFixedColumn(Criterion const& criterion)
{
    // Uses the same single-key test as fixedColumnCriterion, so every criterion left out of the
    // extra columns has its value shown in key or id.
    return criterion.uid.size() == 1 && (criterion.uid[0] == OSTREL_KEY_KEY || criterion.uid[0] == OSTREL_KEY_ID);
}

void printMatches(std::vector<Criterion> const& criteria, std::vector<IGraphConfig*> const& matches)
{
    std::vector<std::vector<std::string>> rows;
    // Header and rows are built with the same isFixedColumn filter, so their column counts agree.
    std::vector<std::string> header = {"key", "id"};
    for (Criterion const& criterion : criteria) {
        if (!isFixedColumn(criterion))
            header.push_back(escapeText(criterion.path, false));
    }
    rows.push_back(header);
    Criterion const* const keyCriterion = fixedColumnCriterion(criteria, OSTREL_KEY_KEY);
    Criterion const* const idCriterion = fixedColumnCriterion(criteria, OSTREL_KEY_ID);
    // Rows follow the order searchSettings returned the matches in.
    for (IGraphConfig const* match : matches) {
        std::vector<std::string> row = {
            keyCriterion ? cellText(*match, *keyCriterion) : integerCell(*match, OSTREL_KEY_KEY),
            idCriterion ? cellText(*match, *idCriterion) : integerCell(*match, OSTREL_KEY_ID)};
        for (Criterion const& criterion : criteria) {
            if (!isFixedColumn(criterion))
                row.push_back(cellText(*match, criterion));
        }
        rows.push_back(std::move(row));
    }
    printTable(rows);
}

Json integerJson(IGraphConfig const& node, uint32 key)
{
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK ? Json(value) : Json(nullptr);
}

/* The documented shape: every criterion, every match with the value it
 * holds per path (null when missing) and the paths it does not satisfy. */
void printMatchesJson(GraphInputs const& inputs, bool strict, std::vector<Criterion> const& criteria,
                      std::vector<IGraphConfig*> const& matches)
{
    Json document = {{"descriptor", inputs.descriptorPath}, {"settings", inputs.settingsPath}, {"strict", strict}};
    Json& criteriaJson = document["criteria"] = Json::array();
    for (Criterion const& criterion : criteria)
        criteriaJson.push_back({{"path", criterion.path}, {"value", criterion.value}});
    Json& matchesJson = document["matches"] = Json::array();
    for (IGraphConfig const* match : matches) {
        Json values = Json::object();
        Json unmet = Json::array();
        for (Criterion const& criterion : criteria) {
            std::string value;
            bool isInteger = false;
            // operator[] creates the entry for this path; two criteria with the same path share
            // and overwrite one entry.
            Json& held = values[criterion.path];
            if (!readCriterionValue(*match, criterion, value, isInteger))
                held = nullptr;
            else if (isInteger)
                held = std::stoll(value);
            else
                held = value;
            // A path counts as unmet when it is missing or its text differs, which can happen for
            // matches found without --strict.
            if (held.is_null() || value != criterion.value)
                unmet.push_back(criterion.path);
        }
        matchesJson.push_back({{"key", integerJson(*match, OSTREL_KEY_KEY)},
                               {"id", integerJson(*match, OSTREL_KEY_ID)},
                               {"values", std::move(values)},
                               {"unmet", std::move(unmet)}});
    }
    printJson(document);
}

} // namespace

int runQuery(std::vector<std::string> const& args, CommonOptions const& global)
{
    SearchOptions options;
    std::string error;
    // kFlagStrict tells the shared parser that this command accepts --strict.
    if (!parseSearchArguments(args, global, kFlagStrict, options, error))
        return usageError(error, "ostrel query");
    if (options.common.help) {
        printQueryHelp();
        return kExitOk;
    }
    if (options.common.version)
        return printVersion();
    std::vector<Criterion> criteria;
    if (!parseCriteria(options.criteria, criteria, error))
        return usageError(error, "ostrel query");
    if (criteria.empty())
        return usageError("no PATH=VALUE given", "ostrel query");

    LibraryMessages messages(options.common.verbosity);
    GraphInputs inputs;
    if (!loadGraphInputs(options, messages, inputs))
        return kExitFailure;
    // Resolving runs after the inputs load, and an unknown key fails with exit 1 rather than a
    // usage error.
    if (!resolveCriteria(criteria, error)) {
        std::fprintf(stderr, "ostrel: query: %s\n", error.c_str());
        return kExitFailure;
    }

    Ostrel::GraphQueryManager manager;
    std::vector<IGraphConfig*> matches;
    bool const strict = (options.flags & kFlagStrict) != 0;
    bool const found = searchSettings(inputs, criteria, strict, manager, messages, matches);
    /* A script reads an empty search as an empty list; the status says it too. */
    if (options.common.json)
        printMatchesJson(inputs, strict, criteria, found ? matches : std::vector<IGraphConfig*>());
    else if (found)
        printMatches(criteria, matches);
    return found ? kExitOk : kExitFailure;
}

} // namespace ostrel_tool
