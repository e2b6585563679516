/* ostrel frame-params: builds the result graph of the first settings node
 * that matches and prints the sensor frame parameters the image-quality
 * library would get for it, or those of one port. */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/graph_query_manager.h>
#include <ostrel/graph_welko_util.h>
#include <ostrel/ostrel_keys.h>

#include "cli.h"
#include "commands.h"
#include "graph_inputs.h"
#include "json_output.h"

namespace ostrel_tool {
namespace {

using Ostrel::IGraphConfig;

// Prints the usage text; it runs only after the arguments have parsed and before any file is
// loaded, so an invalid option still gives a usage error even with -h.
void printFrameParamsHelp()
{
    // The sample directory hint fills the single %s near the end of the text.
    std::printf("Usage: ostrel frame-params [-v] [--json] [--descriptor FILE] [--settings FILE]\n"
                "                           [--port PATH] [FILE...] PATH=VALUE...\n"
                "\n"
                "Build the result graph of the first settings node that satisfies every\n"
                "criterion (PATH=VALUE as in 'ostrel query') and print the sensor frame\n"
                "parameters the image-quality library gets for it: where the delivered part\n"
                "of the pixel array starts, its size in pixel-array pixels, and the\n"
                "horizontal and vertical scaling ratios, from the sensor mode's pixel array,\n"
                "binner and scaler. With --port, the whole frame of that port instead (no\n"
                "offset, its size, ratios 1/1). Values are printed as the 12-byte record\n"
                "holds them: 16-bit offsets and sizes, 8-bit ratio terms. A value that does\n"
                "not fit its field, or a ratio term of 0, is refused by the library with\n"
                "OSTREL_ERR_DATA, each such field named.\n"
                "\n"
                "A FILE (a word without '=') is a graph descriptor or graph settings file,\n"
                "taken as the kind its content is; what no FILE or option gives is the\n"
                "bundled sample's.\n"
                "\n"
                "Options:\n"
                "  --descriptor FILE  graph descriptor (default: the bundled sample's)\n"
                "  --settings FILE    graph settings (default: the bundled sample's)\n"
                "  --port PATH        a port of the result graph, as owner:port\n"
                "  --json             print the header and the record's fields as one JSON\n"
                "                     document instead\n"
                "  -v, --verbose      also print the library's messages on standard error\n"
                "  -h, --help         print this help\n"
                "\n"
                "The bundled sample is in %s.\n"
                "\n"
                "Exit status: 0 when the parameters were printed; 1 when nothing matched, a\n"
                "file could not be loaded, the graph could not be built or the library could\n"
                "not work out the parameters (its errors and warnings are printed, then one\n"
                "line with its status); 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

/* Takes "--port PATH" and "--port=PATH" out of `args`, up to a "--". */
bool takePortOption(std::vector<std::string>& args, std::string& port, bool& given, std::string& error)
{
    // Collects every word that is not a port option, in its original order; it replaces args only
    // on success, so on any error the caller's list is left untouched.
    std::vector<std::string> rest;
    for (size_t index = 0; index < args.size(); ++index) {
        std::string const& arg = args[index];
        // From "--" on, every word including "--" itself is copied unchanged, so a "--port" behind
        // it stays a plain word for parseSearchArguments to handle.
        if (arg == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(index), args.end());
            break;
        }
        std::string value;
        if (arg == "--port") {
            // "--port" as the last word has no value to take.
            if (index + 1 >= args.size()) {
                error = "option '--port' needs a PATH";
                return false;
            }
            // The pre-increment consumes the value, so the loop does not see it again as a word of
            // its own; {"--port", "isp:out", "key=1"} leaves port "isp:out" and rest {"key=1"}.
            value = args[++index];
        } else if (arg.compare(0, 7, "--port=") == 0) {
            value = arg.substr(7);
        } else {
            rest.push_back(arg);
            continue;
        }
        // Both spellings end here, so "--port=" and "--port ''" are refused alike.
        if (value.empty()) {
            error = "option '--port' needs a PATH";
            return false;
        }
        // A repeated option is refused rather than letting the later value win; given is the
        // caller's flag, so an earlier call's port also counts.
        if (given) {
            error = "option '--port' given twice";
            return false;
        }
        port = value;
        given = true;
    }
    // Swapping hands the filtered list back without copying it.
    args.swap(rest);
    return true;
}

// One "name value" line per field, in record order, with each ratio written as
// numerator/denominator.
void printParams(vo_welko_frame_params const& params)
{
    // Each field is cast to unsigned so it matches %u, whatever narrower integer type the record
    // uses.
    std::printf("horizontal_crop_offset %u\n"
                "vertical_crop_offset %u\n"
                "cropped_image_width %u\n"
                "cropped_image_height %u\n"
                "horizontal_scaling %u/%u\n"
                "vertical_scaling %u/%u\n",
                unsigned(params.horizontal_crop_offset), unsigned(params.vertical_crop_offset),
                unsigned(params.cropped_image_width), unsigned(params.cropped_image_height),
                unsigned(params.horizontal_scaling_numerator), unsigned(params.horizontal_scaling_denominator),
                unsigned(params.vertical_scaling_numerator), unsigned(params.vertical_scaling_denominator));
}

/* The record's fields by their names, as the record holds them. */
Json paramsJson(vo_welko_frame_params const& params)
{
    // The keys are the field names of the text print, except that each ratio is split into a
    // numerator field and a denominator field.
    return {{"horizontal_crop_offset", params.horizontal_crop_offset},
            {"vertical_crop_offset", params.vertical_crop_offset},
            {"cropped_image_width", params.cropped_image_width},
            {"cropped_image_height", params.cropped_image_height},
            {"horizontal_scaling_numerator", params.horizontal_scaling_numerator},
            {"horizontal_scaling_denominator", params.horizontal_scaling_denominator},
            {"vertical_scaling_numerator", params.vertical_scaling_numerator},
            {"vertical_scaling_denominator", params.vertical_scaling_denominator}};
}

} // namespace

int runFrameParams(std::vector<std::string> const& args, CommonOptions const& global)
{
    // Copied because args is const and takePortOption removes the port words in place.
    std::vector<std::string> words = args;
    std::string port, error;
    bool portGiven = false;
    SearchOptions options;
    // The port option is removed first, so parseSearchArguments, called with no command flags,
    // only sees the words it parses; either failure exits with the usage status.
    if (!takePortOption(words, port, portGiven, error) || !parseSearchArguments(words, global, 0, options, error))
        return usageError(error, "ostrel frame-params");
    if (options.common.help) {
        printFrameParamsHelp();
        return kExitOk;
    }

    // Gathers the library's messages at the requested verbosity for the failure reports below.
    LibraryMessages messages(options.common.verbosity);
    GraphInputs inputs;
    std::vector<Criterion> criteria;
    Ostrel::GraphQueryManager manager;
    std::vector<IGraphConfig*> matches;
    // Loads the files, parses the criteria and searches the settings, returning the exit status to
    // pass on; front() is used below, so success must leave at least one match.
    int const found = findFirstSettings(options, messages, "frame-params", inputs, criteria, manager, matches);
    if (found != kExitOk)
        return found;

    // Starts at -1 and the getValue status is ignored, so a node without a key attribute is
    // reported as key -1.
    int key = -1;
    matches.front()->getValue(OSTREL_KEY_KEY, key);
    bool const verbose = options.common.verbosity > 0;
    /* The library reads the graph through a shared owner; it never frees it. */
    std::shared_ptr<const IGraphConfig> const graph(
        buildResultGraph(manager, matches.front(), messages, verbose, "frame-params").release(), GraphDeleter());
    // An empty pointer means the build failed; the command exits with status 1 without printing
    // anything more here.
    if (!graph)
        return kExitFailure;

    // Drops the messages of loading, searching and building, so a failure report shows only those
    // of the frame-parameter call.
    messages.clear();
    // Zero-initialised, so any field the library leaves unset prints as 0.
    vo_welko_frame_params params{};
    // --port selects the per-port call, which works out the whole frame of that port; without it
    // the sensor's crop and scaling are computed.
    int const status = portGiven ? Ostrel::GraphWelkoUtil::getPortFrameParams(params, graph, port)
                                 : Ostrel::GraphWelkoUtil::getSensorFrameParams(params, graph);
    // On failure, the library's messages come first, then one line naming the settings key, the
    // sensor or port, and the status text.
    if (status != OSTREL_OK) {
        printLibraryProblems(messages, verbose);
        reportFailure("frame-params: settings key " + std::to_string(key),
                      std::string("no frame parameters for ") +
                          (portGiven ? "port '" + escapeText(port, false) + "'" : "the sensor") + ": " +
                          statusText(status));
        return kExitFailure;
    }
    // In JSON, "port" is null when --port was not given, and paths appear exactly as given.
    if (options.common.json) {
        printJson({{"settings_key", key},
                   {"matches", matches.size()},
                   {"criteria", criteriaText(criteria)},
                   {"descriptor", inputs.descriptorPath},
                   {"settings", inputs.settingsPath},
                   {"port", portGiven ? Json(port) : Json(nullptr)},
                   {"frame_params", paramsJson(params)}});
        return kExitOk;
    }
    // Header lines start with '#' so they can be told apart from the parameter lines; with three
    // matches the line ends "the first of 3 matches".
    std::printf("# frame parameters of %s, settings key %d: the first of %zu match%s for '%s'\n",
                portGiven ? ("port " + escapeText(port, false)).c_str() : "the sensor", key, matches.size(),
                matches.size() == 1 ? "" : "es", escapeText(criteriaText(criteria), false).c_str());
    // Unlike the graph and kernels commands, the raw paths are printed here, not inputName of
    // them.
    std::printf("# descriptor %s\n# settings %s\n", escapeText(inputs.descriptorPath, false).c_str(),
                escapeText(inputs.settingsPath, false).c_str());
    printParams(params);
    return kExitOk;
}

} // namespace ostrel_tool
