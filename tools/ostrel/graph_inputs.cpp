/*
 * Turns command-line words into search options and PATH=VALUE criteria, loads a graph descriptor
 * and a graph settings file, and queries settings through GraphQueryManager. findFirstSettings
 * shows the order the steps need: placeGraphFiles moves file words into the option paths,
 * parseCriteria splits and de-duplicates criteria, loadGraphInputs loads both files (falling back
 * to the bundled samples), resolveCriteria turns key texts into ItemUIDs, and searchSettings runs
 * the query. Failures are printed on stderr and signalled by false or an exit code.
 * LibraryMessages is cleared before each library call, so only that call's messages are reported.
 * Library calls that may throw are wrapped so that an exception becomes a reported failure.
 */
#include "graph_inputs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>

#include <ostrel/isp_utils.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/vo_log_common.h>

#include "tree_read.h"

namespace ostrel_tool {

using Ostrel::IGraphConfig;
using Ostrel::ItemUID;

namespace {

// Pairs a flag bit with its option text; parseSearchArguments accepts a flag only when its bit is
// in `allowed`.
struct FlagName {
    SearchFlag flag;
    const char* name;
};
FlagName const kFlagNames[] = {{kFlagStrict, "--strict"},
                               {kFlagDot, "--dot"},
                               {kFlagTree, "--tree"},
                               {kFlagPg, "--pg"},
                               {kFlagImaging, "--imaging"}};

/* Takes the value of a file option given as "--opt=FILE" or "--opt FILE". */
bool takeFileOption(std::string const& option, std::vector<std::string> const& args, size_t& index, std::string& target,
                    std::string& error, bool& matched)
{
    // Returns true with matched false when the word is neither form. In the two-word form, index
    // advances past the value: for {"--settings", "s.xml"} index goes from 0 to 1, and target
    // becomes "s.xml".
    std::string const& arg = args[index];
    matched = false;
    std::string value;
    if (arg == option) {
        if (index + 1 >= args.size()) {
            error = "option '" + option + "' needs a FILE";
            return false;
        }
        value = args[++index];
    } else if (arg.compare(0, option.size() + 1, option + "=") == 0) {
        value = arg.substr(option.size() + 1);
    } else {
        return true;
    }
    matched = true;
    // "--settings=" and a following empty word both leave value empty.
    if (value.empty()) {
        error = "option '" + option + "' needs a FILE";
        return false;
    }
    // A non-empty target means an earlier word already set this option.
    if (!target.empty()) {
        error = "option '" + option + "' given twice";
        return false;
    }
    target = value;
    return true;
}

} // namespace

bool parseSearchArguments(std::vector<std::string> const& args, CommonOptions const& global, unsigned allowed,
                          SearchOptions& options, std::string& error)
{
    // The global options are copied first; parseArguments may then change them from the remaining
    // words.
    options.common = global;
    std::vector<std::string> rest;
    for (size_t index = 0; index < args.size(); ++index) {
        std::string const& arg = args[index];
        // The "--" itself is kept in rest because the insert starts at index, so parseArguments
        // sees it too.
        if (arg == "--") {
            /* Everything after it is a criterion, even when it looks like an option. */
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(index), args.end());
            break;
        }
        bool matched = false;
        if (!takeFileOption("--descriptor", args, index, options.descriptorPath, error, matched))
            return false;
        if (!matched && !takeFileOption("--settings", args, index, options.settingsPath, error, matched))
            return false;
        for (FlagName const& flag : kFlagNames) {
            // A flag whose bit is not allowed is not matched here, so it falls through to rest as
            // an ordinary word.
            if (!matched && (allowed & flag.flag) && arg == flag.name) {
                options.flags |= flag.flag;
                matched = true;
            }
        }
        if (!matched)
            rest.push_back(arg);
    }
    return parseArguments(rest, options.common, options.criteria, error);
}

bool parseCriteria(std::vector<std::string> const& words, std::vector<Criterion>& criteria, std::string& error)
{
    for (std::string const& word : words) {
        // The split is at the first '=', so the value may contain more: "a:b=c=d" gives path
        // "a:b", value "c=d" and segments "a" and "b".
        size_t const equals = word.find('=');
        if (equals == std::string::npos) {
            error = "'" + escapeText(word, false) + "' is not PATH=VALUE";
            return false;
        }
        Criterion criterion;
        criterion.text = word;
        criterion.path = word.substr(0, equals);
        criterion.value = word.substr(equals + 1);
        /* Split by hand: the library's split turns an empty segment into key
         * 0, which would then match nothing without a word of warning. */
        size_t start = 0;
        for (;;) {
            size_t const colon = criterion.path.find(':', start);
            // When no colon is left, colon is npos, and the substring runs to the end of the path.
            std::string const segment = criterion.path.substr(start, colon - start);
            // Catches a leading, trailing or doubled colon such as "a::b", and an empty path such
            // as "=1".
            if (segment.empty()) {
                error = "empty key text in the path of '" + escapeText(word, false) + "'";
                return false;
            }
            criterion.segments.push_back(segment);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        // Duplicates are checked against every criterion already in the vector, including any that
        // were there before this call.
        auto const earlier = std::find_if(criteria.begin(), criteria.end(),
                                          [&](Criterion const& other) { return other.path == criterion.path; });
        if (earlier != criteria.end() && earlier->value == criterion.value)
            continue; /* the same criterion twice is one criterion */
        if (earlier != criteria.end()) {
            /* The library takes one value per path. */
            error = "path '" + escapeText(criterion.path, false) + "' given twice, with different values";
            return false;
        }
        criteria.push_back(std::move(criterion));
    }
    return true;
}

bool resolveCriteria(std::vector<Criterion>& criteria, std::string& error)
{
    for (Criterion& criterion : criteria) {
        // The uid is reset so that resolving the criteria again does not append to old keys.
        criterion.uid = ItemUID();
        for (std::string const& segment : criterion.segments) {
            uint32 const key = ItemUID::str2key(segment);
            /* Key 0 ("na") is also what every unknown text maps to, so it
             * can never name an item reliably. */
            if (key == 0 && segment == "na") {
                error = "key 'na' in '" + escapeText(criterion.text, false) +
                        "' cannot be searched: every unknown attribute name is stored under it";
                return false;
            }
            if (key == 0) {
                error = "unknown key '" + escapeText(segment, false) + "' in '" + escapeText(criterion.text, false) +
                        "': nothing in the loaded files is called that";
                // The hint is added only when the lower-case form differs and resolves: "Width"
                // suggests "width" when that name is known.
                std::string lower = segment;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (lower != segment && ItemUID::str2key(lower) != 0)
                    error += " (names are stored in lower case: '" + escapeText(lower, false) + "')";
                return false;
            }
            criterion.uid.push_back(key);
        }
    }
    return true;
}

namespace {

/* Loads one input; prints the cause and returns false when it fails. */
bool loadOne(std::string const& path, LibraryMessages& messages, LoadedGraph& graph)
{
    graph = loadGraph(path, messages);
    if (!graph.root) {
        reportFailure(inputName(path), graph.cause.empty() ? "the graph parser returned no tree" : graph.cause);
        return false;
    }
    return true;
}

} // namespace

GraphKind graphKind(IGraphConfig const& root)
{
    // Descriptor keys are checked first, so a file with 'graphs' or 'nodes' and also 'settings'
    // counts as a descriptor.
    if (root.getDescendant(OSTREL_KEY_GRAPHS) || root.getDescendant(OSTREL_KEY_NODES))
        return GraphKind::kDescriptor;
    if (root.getDescendant(OSTREL_KEY_SETTINGS))
        return GraphKind::kSettings;
    return GraphKind::kNeither;
}

namespace {

/* Loads the one of the pair that no FILE gave: the option's, else the
 * bundled sample's; checks that it is of its kind. */
bool loadMissing(GraphKind kind, std::string const& optionPath, LibraryMessages& messages, std::string& path,
                 LoadedGraph& graph)
{
    // A slot already filled from a FILE word is kept as it is.
    if (graph.root)
        return true;
    path = optionPath;
    if (path.empty()) {
        std::string error;
        std::string const directory = sampleDirectory(error);
        if (directory.empty()) {
            std::fprintf(stderr, "ostrel: %s\n", error.c_str());
            return false;
        }
        // Sample index 0 is the descriptor and index 1 the settings file.
        path = directory + "/" + sampleFileNames().at(kind == GraphKind::kDescriptor ? 0 : 1);
    }
    if (!loadOne(path, messages, graph))
        return false;
    /* Both kinds load the same way, so a swapped pair would otherwise only
     * show as an empty search. */
    if (kind == GraphKind::kDescriptor && graphKind(*graph.root) != GraphKind::kDescriptor) {
        reportFailure(inputName(path), "not a graph descriptor (it has neither 'graphs' nor 'nodes')");
        return false;
    }
    // The settings element is checked directly, so a file that also has 'graphs' or 'nodes' is
    // still accepted as settings here.
    if (kind == GraphKind::kSettings && !graph.root->getDescendant(OSTREL_KEY_SETTINGS)) {
        reportFailure(inputName(path), "not a graph settings file (it has no 'settings' element)");
        return false;
    }
    return true;
}

} // namespace

bool loadGraphPair(SearchOptions const& options, std::vector<std::string> const& files, LibraryMessages& messages,
                   GraphInputs& inputs)
{
    for (std::string const& file : files) {
        LoadedGraph graph;
        if (!loadOne(file, messages, graph))
            return false;
        GraphKind const kind = graphKind(*graph.root);
        if (kind == GraphKind::kNeither) {
            reportFailure(inputName(file), "neither a graph descriptor (no 'graphs' or 'nodes') nor graph settings "
                                           "(no 'settings' element)");
            return false;
        }
        bool const descriptor = kind == GraphKind::kDescriptor;
        LoadedGraph& slot = descriptor ? inputs.descriptor : inputs.settings;
        bool const optionGiven = !(descriptor ? options.descriptorPath : options.settingsPath).empty();
        // A file clashes with an earlier file of the same kind, and also with that kind's option
        // path.
        if (slot.root || optionGiven) {
            reportFailure(inputName(file), std::string("a second graph ") +
                                               (descriptor ? "descriptor" : "settings file") + "; give one of each");
            return false;
        }
        (descriptor ? inputs.descriptorPath : inputs.settingsPath) = file;
        slot = std::move(graph);
    }
    // The && stops early: the settings file is not loaded when the descriptor fails.
    return loadMissing(GraphKind::kDescriptor, options.descriptorPath, messages, inputs.descriptorPath,
                       inputs.descriptor) &&
           loadMissing(GraphKind::kSettings, options.settingsPath, messages, inputs.settingsPath, inputs.settings);
}

bool loadGraphInputs(SearchOptions const& options, LibraryMessages& messages, GraphInputs& inputs)
{
    // With no file words, both inputs come from the option paths or the bundled samples.
    return loadGraphPair(options, {}, messages, inputs);
}

bool searchSettings(GraphInputs const& inputs, std::vector<Criterion> const& criteria, bool strict,
                    Ostrel::GraphQueryManager& manager, LibraryMessages& messages, std::vector<IGraphConfig*>& matches)
{
    // emplace keeps the first value for a uid; parseCriteria has already rejected one path given
    // with two values.
    std::map<ItemUID, std::string> items;
    for (Criterion const& criterion : criteria)
        items.emplace(criterion.uid, criterion.value);

    // The manager receives raw pointers, so `inputs` must outlive its use of them.
    manager.setGraphDescriptor(inputs.descriptor.root.get());
    manager.setGraphSettings(inputs.settings.root.get());
    messages.clear();
    ostrel_status_t const status = manager.queryGraphs(items, matches, strict);
    // An OK status with no matches still counts as a failed search.
    if (status == OSTREL_OK && !matches.empty())
        return true;

    /* The library's own words for an empty search; the line says so already. */
    static char const kNoMatchText[] = "No settings matching the query found";
    std::string reason;
    // Error-level messages other than the no-match one are joined with "; " to form the reason.
    for (auto const& message : messages.messages()) {
        if (message.level == VO_LOG_COMMON_ERROR && message.text != kNoMatchText)
            reason += (reason.empty() ? "" : "; ") + escapeText(message.text, false);
    }
    // OSTREL_ERR_GENERAL with no other message adds no reason; any other non-OK status is named.
    if (reason.empty() && status != OSTREL_OK && status != OSTREL_ERR_GENERAL)
        reason = "the search returned " + statusText(status);
    reportFailure(inputName(inputs.settingsPath), "no settings match '" + escapeText(criteriaText(criteria), false) +
                                                      "'" + (strict ? " (strict)" : "") +
                                                      (reason.empty() ? "" : ": " + reason));
    return false;
}

bool readCriterionValue(IGraphConfig const& candidate, Criterion const& criterion, std::string& value, bool& isInteger)
{
    if (criterion.uid.empty())
        return false;
    // A one-key path reads the key on the candidate itself. A longer path looks up the descendant
    // for the whole uid and reads the last key from it.
    IGraphConfig const* const holder = criterion.uid.size() == 1 ? &candidate : candidate.getDescendant(criterion.uid);
    if (!holder)
        return false;
    int number = 0;
    // An integer is tried first and becomes decimal text with isInteger set; otherwise the value
    // is read as a string.
    if (holder->getValue(criterion.uid.back(), number) == OSTREL_OK) {
        value = std::to_string(number);
        isInteger = true;
        return true;
    }
    isInteger = false;
    return holder->getValue(criterion.uid.back(), value) == OSTREL_OK;
}

std::string criteriaText(std::vector<Criterion> const& criteria)
{
    std::string text;
    for (Criterion const& criterion : criteria)
        text += (text.empty() ? "" : " ") + criterion.text;
    return text;
}

std::string statusName(int status)
{
    static std::map<int, const char*> const kNames = {
        {OSTREL_OK, "OSTREL_OK"},
        {OSTREL_ERR_GENERAL, "OSTREL_ERR_GENERAL"},
        {OSTREL_ERR_NO_MEMORY, "OSTREL_ERR_NO_MEMORY"},
        {OSTREL_ERR_DATA, "OSTREL_ERR_DATA"},
        {OSTREL_ERR_INTERNAL, "OSTREL_ERR_INTERNAL"},
        {OSTREL_ERR_ARGUMENT, "OSTREL_ERR_ARGUMENT"},
        {OSTREL_ERR_NO_ENTRY, "OSTREL_ERR_NO_ENTRY"},
        {OSTREL_ERR_END, "OSTREL_ERR_END"},
        {OSTREL_ERR_EXISTS, "OSTREL_ERR_EXISTS"},
        {OSTREL_ERR_NOT_READY, "OSTREL_ERR_NOT_READY"},
        {OSTREL_ERR_NOT_IMPLEMENTED, "OSTREL_ERR_NOT_IMPLEMENTED"},
    };
    auto const found = kNames.find(status);
    // A code not in the table gives "status", so statusText shows it as "status (N)".
    return found == kNames.end() ? "status" : found->second;
}

std::string statusText(int status) { return statusName(status) + " (" + std::to_string(status) + ")"; }

void printLibraryProblems(LibraryMessages const& messages, bool verbose)
{
    if (verbose)
        return;
    for (auto const& message : messages.messages()) {
        // Only errors and warnings are printed, and only when verbose is not set.
        if (message.level == VO_LOG_COMMON_ERROR || message.level == VO_LOG_COMMON_WARNING)
            std::fprintf(stderr, "%s\n", libraryMessageLine(message).c_str());
    }
}

ResultGraph buildResultGraph(Ostrel::GraphQueryManager& manager, Ostrel::IGraphConfig* settings,
                             LibraryMessages& messages, bool verbose, std::string const& command)
{
    int const key = intOf(*settings, OSTREL_KEY_KEY, -1);
    std::string const subject = command + ": settings key " + std::to_string(key);
    messages.clear();
    Ostrel::IGraphConfig* raw = nullptr;
    ostrel_status_t status = OSTREL_OK;
    std::string exceptionText;
    // createGraph may throw; the exception text is kept and reported below instead of escaping.
    try {
        status = manager.createGraph(settings, &raw);
    } catch (std::exception const& error) {
        /* A malformed number in an override or a kernel list. */
        exceptionText = error.what();
    }
    ResultGraph graph(raw);
    // Success needs no exception, an OK status and a non-empty graph; anything else returns an
    // empty ResultGraph.
    if (exceptionText.empty() && status == OSTREL_OK && graph)
        return graph;

    printLibraryProblems(messages, verbose);
    if (!exceptionText.empty())
        reportFailure(subject, "building the result graph failed: a value is not a number (" +
                                   escapeText(exceptionText, false) + ")");
    else
        reportFailure(subject, "building the result graph failed: " + statusText(status));
    return ResultGraph();
}

/* Moves the words without '=' out of the criteria: they are files, placed
 * as descriptor or settings by what they hold. */
bool placeGraphFiles(SearchOptions& options, LibraryMessages& messages, std::string& usage)
{
    std::vector<std::string> criteria;
    for (std::string const& word : options.criteria) {
        if (word.find('=') != std::string::npos) {
            criteria.push_back(word);
            continue;
        }
        // Each word without '=' is loaded to peek at its kind; a word placed as settings is
        // checked for a 'settings' element only later, in loadMissing.
        LoadedGraph const peek = loadGraph(word, messages);
        if (!peek.root) {
            // usage stays empty here, so findFirstSettings exits with kExitFailure instead of
            // printing a usage error.
            reportFailure(word, peek.cause);
            return false;
        }
        bool const isDescriptor =
            peek.root->getDescendant(OSTREL_KEY_GRAPHS) || peek.root->getDescendant(OSTREL_KEY_NODES);
        std::string& slot = isDescriptor ? options.descriptorPath : options.settingsPath;
        // The slot may already hold a path given by --descriptor or --settings, and that also
        // counts as more than one.
        if (!slot.empty()) {
            usage = std::string("more than one ") + (isDescriptor ? "graph descriptor" : "graph settings file") +
                    " given ('" + escapeText(slot, false) + "' and '" + escapeText(word, false) + "')";
            return false;
        }
        slot = word;
    }
    // Only the PATH=VALUE words remain as criteria.
    options.criteria.swap(criteria);
    return true;
}

int findFirstSettings(SearchOptions& options, LibraryMessages& messages, char const* command, GraphInputs& inputs,
                      std::vector<Criterion>& criteria, Ostrel::GraphQueryManager& manager,
                      std::vector<Ostrel::IGraphConfig*>& matches)
{
    std::string const help = std::string("ostrel ") + command;
    std::string error;
    if (!placeGraphFiles(options, messages, error))
        return error.empty() ? kExitFailure : usageError(error, help);
    if (!parseCriteria(options.criteria, criteria, error))
        return usageError(error, help);
    if (criteria.empty())
        return usageError("no PATH=VALUE given", help);
    if (!loadGraphInputs(options, messages, inputs))
        return kExitFailure;
    if (!resolveCriteria(criteria, error)) {
        std::fprintf(stderr, "ostrel: %s: %s\n", command, error.c_str());
        return kExitFailure;
    }
    // This path always searches in strict mode.
    return searchSettings(inputs, criteria, true, manager, messages, matches) ? kExitOk : kExitFailure;
}

namespace {

/* Runs `init` and reports its failure: a status, or a graph text that is
 * not a number (the one exception the generators let through). */
template <typename Init>
bool reportedGeneration(Init const& init, LibraryMessages& messages, bool verbose, std::string const& subject)
{
    // The messages are cleared so that only those from this init call are printed on failure.
    messages.clear();
    int status = OSTREL_OK;
    try {
        status = init();
    } catch (std::exception const& failure) {
        printLibraryProblems(messages, verbose);
        reportFailure(subject,
                      "the kernel records failed: a value is not a number (" + escapeText(failure.what(), false) + ")");
        return false;
    }
    if (status == OSTREL_OK)
        return true;
    printLibraryProblems(messages, verbose);
    reportFailure(subject, "the kernel records failed: " + statusText(status));
    return false;
}

} // namespace

bool runKernelGenerator(Ostrel::GraphUtil& util, Ostrel::IGraphConfig const* graph, LibraryMessages& messages,
                        bool verbose, std::string const& subject)
{
    auto const init = [&] {
        std::shared_ptr<Ostrel::IspUtils> const isp = Ostrel::IspUtils::Factory(graph);
        // When the factory returns null, the generator is given GDF_VERSION_UNSUPPORTED.
        Ostrel::GdfVersion const version = isp ? isp->getZeluVersion() : Ostrel::GDF_VERSION_UNSUPPORTED;
        return static_cast<int>(util.init(OSTREL_KEY_STREAM_ID, graph, version));
    };
    return reportedGeneration(init, messages, verbose, subject);
}

bool runKernelGenerator(Ostrel::VornTamsuUtils& tamsu, Ostrel::IGraphConfig const* graph, LibraryMessages& messages,
                        bool verbose, std::string const& subject)
{
    auto const init = [&] { return static_cast<int>(tamsu.initTamsuUtils(graph)); };
    return reportedGeneration(init, messages, verbose, subject);
}

} // namespace ostrel_tool
