/* ostrel kernels: builds the result graph of the first settings node that
 * matches, runs the kernel configuration generator it calls for, and
 * prints the run-kernel records of every stream, or of every program group
 * with --pg. */
#include <cstdio>
#include <string>
#include <vector>

#include <ostrel/graph_query_manager.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "cli.h"
#include "commands.h"
#include "graph_inputs.h"
#include "json_output.h"
#include "kernel_groups.h"
#include "kernel_records_view.h"
#include "tree_read.h"

namespace ostrel_tool {
namespace {

using Ostrel::IGraphConfig;

// Prints the usage text for -h/--help, before any file is loaded.
void printKernelsHelp()
{
    // The sample directory hint fills the single %s.
    std::printf("Usage: ostrel kernels [-v] [--json] [--pg] [--descriptor FILE] [--settings FILE]\n"
                "                      [FILE...] PATH=VALUE...\n"
                "\n"
                "Build the result graph of the first settings node that satisfies every\n"
                "criterion (PATH=VALUE as in 'ostrel query'), run the kernel configuration\n"
                "generator the graph calls for (subgraphs by stream for generation 6 and\n"
                "graphs with kernel links, kernel lists per execution context otherwise) and\n"
                "print the run-kernel records the image processor's configuration\n"
                "library would get for each stream: per kernel its uuid, enable state,\n"
                "stream, metadata, bits per pixel, resolution infos (sizes as WxH, crops as\n"
                "(left, top, right, bottom)) and the resolution history at its input (the\n"
                "source frame, what was cropped of it on the way, the frame that arrives).\n"
                "A stream that holds its own source only gets the source's history, so its\n"
                "records stay empty.\n"
                "\n"
                "A FILE (a word without '=') is a graph descriptor or graph settings file,\n"
                "taken as the kind its content is; what no FILE or option gives is the\n"
                "bundled sample's.\n"
                "\n"
                "Options:\n"
                "  --descriptor FILE  graph descriptor (default: the bundled sample's)\n"
                "  --settings FILE    graph settings (default: the bundled sample's)\n"
                "  --pg               per program group instead of per stream\n"
                "  --json             print the records as JSON: {\"settings_key\", \"matches\",\n"
                "                     \"criteria\", \"descriptor\", \"settings\", \"groups\": [{\"stream\"\n"
                "                     or \"program_group\", \"kernel_count\", \"tuning_mode\",\n"
                "                     \"kernels\": [...]}]}\n"
                "  -v, --verbose      also print the library's messages on standard error\n"
                "  -h, --help         print this help\n"
                "\n"
                "The bundled sample is in %s.\n"
                "\n"
                "Exit status: 0 when the records were printed; 1 when nothing matched, a file\n"
                "could not be loaded, the graph could not be built or the generator failed\n"
                "(its errors and warnings are printed, then one line with its status); 2 on a\n"
                "usage error.\n",
                sampleDirectoryHint().c_str());
}

} // namespace

int runKernels(std::vector<std::string> const& args, CommonOptions const& global)
{
    // --pg is the only flag this command accepts beyond the shared search options.
    SearchOptions options;
    std::string error;
    if (!parseSearchArguments(args, global, kFlagPg, options, error))
        return usageError(error, "ostrel kernels");
    if (options.common.help) {
        printKernelsHelp();
        return kExitOk;
    }
    if (options.common.version)
        return printVersion();

    LibraryMessages messages(options.common.verbosity);
    GraphInputs inputs;
    std::vector<Criterion> criteria;
    Ostrel::GraphQueryManager manager;
    std::vector<IGraphConfig*> matches;
    // Loads the files, parses the criteria and searches the settings; any status other than
    // kExitOk is returned unchanged, and success is relied on to leave at least one match for
    // front().
    int const found = findFirstSettings(options, messages, "kernels", inputs, criteria, manager, matches);
    if (found != kExitOk)
        return found;
    bool const verbose = options.common.verbosity > 0;
    // A failed build gives an empty graph and exit status 1.
    ResultGraph const graph = buildResultGraph(manager, matches.front(), messages, verbose, "kernels");
    if (!graph)
        return kExitFailure;

    // A settings node without a key attribute is reported as key -1.
    int const key = intOf(*matches.front(), OSTREL_KEY_KEY, -1);
    std::string const subject = "kernels: settings key " + std::to_string(key);
    // tamsu keeps the generator's output, which collectGroups reads after the run.
    Ostrel::VornTamsuUtils tamsu(true);
    // Exits with status 1 when the generator run fails.
    if (!runKernelGenerator(tamsu, graph.get(), messages, verbose, subject))
        return kExitFailure;
    std::vector<RecordGroup> groups;
    // --pg switches the grouping from streams to program groups; if the records cannot be read,
    // the library's messages are printed and then one failure line.
    if (!collectGroups(tamsu, (options.flags & kFlagPg) != 0, groups)) {
        printLibraryProblems(messages, verbose);
        reportFailure(subject, "the kernel records could not be read");
        return kExitFailure;
    }

    if (options.common.json) {
        Json document = {{"settings_key", key},
                         {"matches", matches.size()},
                         {"criteria", criteriaText(criteria)},
                         {"descriptor", inputs.descriptorPath},
                         {"settings", inputs.settingsPath}};
        Json list = Json::array();
        for (RecordGroup const& group : groups) {
            // Each entry is keyed by its group's kind; a stream's name is turned into a JSON
            // number, while any other group's name stays text.
            Json entry = {{group.kind, group.kind == "stream" ? Json(std::stoi(group.name)) : Json(group.name)},
                          {"source_stream", group.sourceStream}};
            // update merges the record fields from kernelRecordsJson into the same object, beside
            // the kind and source_stream keys.
            entry.update(kernelRecordsJson(group.records));
            list.push_back(entry);
        }
        document["groups"] = list;
        printJson(document);
        return kExitOk;
    }
    std::printf("# kernel records of settings key %d: the first of %zu match%s for '%s'\n", key, matches.size(),
                matches.size() == 1 ? "" : "es", escapeText(criteriaText(criteria), false).c_str());
    std::printf("# descriptor %s\n# settings %s\n", escapeText(inputName(inputs.descriptorPath), false).c_str(),
                escapeText(inputName(inputs.settingsPath), false).c_str());
    for (RecordGroup const& group : groups) {
        std::string const title = (group.kind == "stream" ? "stream " : "program group ") + group.name;
        // A source stream gets only a count line, because its records stay unconfigured; a count
        // of 3 prints "stream 0: source stream, its 3 records are not configured".
        if (group.sourceStream)
            std::printf("%s: source stream, its %u record%s not configured\n", title.c_str(),
                        group.records.kernel_count, group.records.kernel_count == 1 ? " is" : "s are");
        else
            printKernelRecords(title, group.records);
    }
    return kExitOk;
}

} // namespace ostrel_tool
