/* What `ostrel query` and `ostrel graph` share: their command line, the
 * graph descriptor and graph settings they load (the bundled sample unless
 * told otherwise), the PATH=VALUE criteria and the settings search. */
#ifndef OSTREL_TOOL_GRAPH_INPUTS_H
#define OSTREL_TOOL_GRAPH_INPUTS_H

#include <memory>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/graph_query_manager.h>
#include <ostrel/graph_util.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "cli.h"

namespace ostrel_tool {

/* Command-specific flags; a command names the ones it accepts. */
enum SearchFlag : unsigned {
    kFlagStrict = 1u << 0,
    kFlagDot = 1u << 1,
    kFlagTree = 1u << 2,
    kFlagPg = 1u << 3,
    kFlagImaging = 1u << 4,
};

struct SearchOptions {
    CommonOptions common;
    std::string descriptorPath;        /* empty: the bundled sample */
    std::string settingsPath;          /* empty: the bundled sample */
    unsigned flags = 0;                /* SearchFlag bits that were given */
    std::vector<std::string> criteria; /* the PATH=VALUE words */
};

/* Parses `args` of a command that accepts the SearchFlag bits in
 * `allowed`: --descriptor FILE, --settings FILE (also --opt=FILE), the
 * allowed flags, the common options and the criteria. False with `error`
 * set on a usage error. */
bool parseSearchArguments(std::vector<std::string> const& args, CommonOptions const& global, unsigned allowed,
                          SearchOptions& options, std::string& error);

/* One PATH=VALUE criterion: the path as typed, its key texts and value. */
struct Criterion {
    std::string text;
    std::string path;
    std::vector<std::string> segments;
    std::string value;
    Ostrel::ItemUID uid; /* filled by resolveCriteria */
};

/* Splits the words into criteria. False with `error` set for a word
 * without '=', an empty path or key text, or a path given twice with
 * different values (given twice alike, it counts once). */
bool parseCriteria(std::vector<std::string> const& words, std::vector<Criterion>& criteria, std::string& error);

/* Turns every key text into its item key. Must run after the files are
 * loaded, since loading names new keys. False with `error` naming the
 * first key text that no loaded item is called. */
bool resolveCriteria(std::vector<Criterion>& criteria, std::string& error);

/* A result graph, freed the way the library wants. */
struct GraphDeleter {
    void operator()(Ostrel::IGraphConfig* graph) const { Ostrel::GraphQueryManager::destroyGraph(graph); }
};
using ResultGraph = std::unique_ptr<Ostrel::IGraphConfig, GraphDeleter>;

/* The two loaded files, kept alive for the manager that searches them. */
struct GraphInputs {
    std::string descriptorPath;
    std::string settingsPath;
    LoadedGraph descriptor;
    LoadedGraph settings;
};

/* Loads both files and checks that each is of its kind. On failure prints
 * the one line naming the file and the cause, and returns false. */
bool loadGraphInputs(SearchOptions const& options, LibraryMessages& messages, GraphInputs& inputs);

/* What a loaded tree holds: a descriptor has 'graphs' or 'nodes', settings
 * have 'settings' elements. */
enum class GraphKind { kDescriptor, kSettings, kNeither };
GraphKind graphKind(Ostrel::IGraphConfig const& root);

/* loadGraphInputs with FILES too, each taken as the kind its content is;
 * what neither FILES nor the options give is the bundled sample's. */
bool loadGraphPair(SearchOptions const& options, std::vector<std::string> const& files, LibraryMessages& messages,
                   GraphInputs& inputs);

/* Searches the settings for `criteria` with the library, in file order.
 * When nothing matches, prints the library's reason and returns false. */
bool searchSettings(GraphInputs const& inputs, std::vector<Criterion> const& criteria, bool strict,
                    Ostrel::GraphQueryManager& manager, LibraryMessages& messages,
                    std::vector<Ostrel::IGraphConfig*>& matches);

/* What a command that works on the first matching settings node does
 * before its own work: places its FILE words, reads its PATH=VALUE
 * criteria (at least one), loads both files and searches. `command` names
 * it in messages ("kernels"). kExitOk with `inputs`, `criteria` and
 * `matches` filled; otherwise the exit status to end with, after printing
 * why. */
int findFirstSettings(SearchOptions& options, LibraryMessages& messages, char const* command, GraphInputs& inputs,
                      std::vector<Criterion>& criteria, Ostrel::GraphQueryManager& manager,
                      std::vector<Ostrel::IGraphConfig*>& matches);

/* The value the search compares for `criterion` in `candidate`: true with
 * the integer's decimal text or the text, as the library reads it. */
bool readCriterionValue(Ostrel::IGraphConfig const& candidate, Criterion const& criterion, std::string& value,
                        bool& isInteger);

/* The criteria as typed, joined by blanks, for messages. */
std::string criteriaText(std::vector<Criterion> const& criteria);

/* "OSTREL_ERR_DATA" and the like; "status" for a number without a name. */
std::string statusName(int status);
/* "OSTREL_ERR_DATA (-8)" and the like. */
std::string statusText(int status);

/* Prints the library's errors and warnings collected so far on stderr,
 * one "ostrel: [level] tag: text" line each, unless they were already
 * echoed (verbose). */
void printLibraryProblems(LibraryMessages const& messages, bool verbose);

/* Builds the result graph of `settings`. On failure prints what the
 * library said and one line "<command>: settings key N: building the
 * result graph failed: ...", and returns null. */
ResultGraph buildResultGraph(Ostrel::GraphQueryManager& manager, Ostrel::IGraphConfig* settings,
                             LibraryMessages& messages, bool verbose, std::string const& command);

/* Moves the words without '=' out of options.criteria: each is a graph
 * file, placed as the descriptor or the settings by what it holds. False
 * when one cannot be loaded (reported) or two of a kind are given (`usage`
 * set). */
bool placeGraphFiles(SearchOptions& options, LibraryMessages& messages, std::string& usage);

/* Runs the subgraph kernel configuration generator on `graph`, grouped by
 * stream, at the hardware generation the graph names. On failure prints
 * what the library said and "<subject>: the kernel records failed: ...",
 * and returns false. */
bool runKernelGenerator(Ostrel::GraphUtil& util, Ostrel::IGraphConfig const* graph, LibraryMessages& messages,
                        bool verbose, std::string const& subject);
/* The same through the generator the graph calls for: the subgraph
 * generator for generation 6 and kernel links, kernel lists per execution
 * context otherwise. */
bool runKernelGenerator(Ostrel::VornTamsuUtils& tamsu, Ostrel::IGraphConfig const* graph, LibraryMessages& messages,
                        bool verbose, std::string const& subject);

} // namespace ostrel_tool

#endif
