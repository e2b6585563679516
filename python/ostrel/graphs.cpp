/*
 * Binds Graphs, ResultGraph, Port and sample_directory. A Graphs object is a GraphPair: two loaded
 * trees handed to one GraphQueryManager and checked against each other when it is made. query and
 * build turn a criteria dict into item paths and search the settings under the pair's mutex with
 * the GIL released. build then makes a BuiltGraph from the first match, which answers
 * frame_params, kernels, port, dot and dump. Ownership runs by shared_ptr from Port and Node to
 * ResultGraph, to Graphs, to the trees, so any handle Python keeps holds everything beneath it
 * alive.
 */
#include "graphs.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include <ostrel/graph_query_manager.h>
#include <ostrel/graph_welko_util.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "captured_text.h"
#include "errors.h"
#include "graph_dot.h"
#include "kernel_groups.h"
#include "messages.h"
#include "module_files.h"
#include "pipeline_view.h"
#include "port_details.h"
#include "tree.h"

namespace py = pybind11;

using Ostrel::GraphConfigNode;
using Ostrel::GraphQueryManager;
using Ostrel::IGraphConfig;
using Ostrel::ItemUID;

namespace ostrel_python {
namespace {

/* A descriptor and settings pair. Searches and builds of one pair are
 * serialised: they run without the GIL, and the manager is not meant for
 * two callers at once. */
struct GraphPair {
    // The trees are declared before the manager, so the manager, which is given their roots, is
    // destroyed before them.
    std::shared_ptr<LoadedTree> descriptor;
    std::shared_ptr<LoadedTree> settings;
    GraphQueryManager manager;
    std::mutex lock;
};

// Result graphs come from the manager's createGraph and are handed back through its destroyGraph,
// not delete.
struct GraphDeleter {
    void operator()(IGraphConfig* graph) const { GraphQueryManager::destroyGraph(graph); }
};

/* A result graph; it keeps its pair alive too, which costs little and
 * spares a reader the question whether a graph points into its settings. */
struct BuiltGraph {
    std::shared_ptr<GraphPair> pair;
    // Declared after pair, so the graph is destroyed while its pair is still alive.
    std::unique_ptr<IGraphConfig, GraphDeleter> root;
    // Stays -1 until a settings node is chosen, and also when that node has no key item.
    int settingsKey = -1;

    // Requires root to be set and to be a GraphConfigNode; build returns no graph without a root.
    GraphConfigNode const& rootNode() const { return *static_cast<GraphConfigNode const*>(root.get()); }
};

// The buffer values and peer texts are computed once, when portAt makes the Port; ref keeps the
// graph alive.
struct PortRef {
    NodeRef ref;
    ostrel_tool::PortBuffers buffers;
    std::vector<std::string> peers;
};

/* The bundled sample directory: beside the module as the build tree lays
 * it out, or as the install does. */
std::string sampleDirectory()
{
    // Only graph_settings.xml is probed; the directory that holds it is also used for the
    // descriptor.
    return python_common::bundledDirectory({OSTREL_PYTHON_DATA_FROM_BUILD, OSTREL_PYTHON_DATA_FROM_INSTALL},
                                           "graph_settings.xml");
}

std::shared_ptr<LoadedTree> treeFrom(py::object const& source, char const* sampleName)
{
    // None stands for the bundled sample file named by sampleName; it raises when neither layout
    // has the sample.
    if (source.is_none()) {
        std::string const directory = sampleDirectory();
        if (directory.empty())
            raiseError(OSTREL_ERR_NO_ENTRY, "the bundled sample graph files are not installed beside the module", {});
        return loadTree(py::str(directory + "/" + sampleName));
    }
    // A Tree already loaded is shared as it is, not read again; anything else goes to loadTree.
    if (py::isinstance<LoadedTree>(source))
        return source.cast<std::shared_ptr<LoadedTree>>();
    return loadTree(source);
}

/* The criteria dict as the manager takes it. Values are compared as text,
 * integers through their decimal form, as the library does. */
std::map<ItemUID, std::string> criteriaOf(py::dict const& criteria)
{
    std::map<ItemUID, std::string> items;
    for (auto const& entry : criteria) {
        // The key is turned to text first, so a non-str key is read through its str form.
        std::string const path = py::str(entry.first).cast<std::string>();
        ItemUID uid;
        size_t start = 0;
        // Splits the path at each colon, one key per segment: "sensor:mode_id" gives a two-key
        // ItemUID.
        for (;;) {
            size_t const end = path.find(':', start);
            std::string const segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            uint32 const key = ItemUID::str2key(segment);
            // str2key yields 0 for a name that no loaded file defines; that is rejected here,
            // before any search.
            if (key == 0)
                raiseError(OSTREL_ERR_ARGUMENT,
                           "unknown key '" + segment + "' in '" + path + "': nothing loaded is called that", {});
            uid.push_back(key);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        py::handle const value = entry.second;
        // bool is turned away explicitly because Python's bool is an int subclass and would be
        // sent as "True". An int 2 is sent as "2".
        if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::str>(value) || py::isinstance<py::int_>(value)))
            throw py::type_error("criterion values are str or int: " + path);
        // Two keys whose text is the same path map to one ItemUID, and the later value wins.
        items[uid] = py::str(value).cast<std::string>();
    }
    return items;
}

// The fallback is also returned when the item exists but getValue reports a failure for it.
int intOf(IGraphConfig const& node, uint32 key, int fallback)
{
    int value = fallback;
    return node.getValue(key, value) == OSTREL_OK ? value : fallback;
}

/* The matching settings nodes, in file order; the pair's lock is held. */
std::vector<IGraphConfig*> search(GraphPair& pair, std::map<ItemUID, std::string> const& items, bool strict,
                                  int& status)
{
    std::vector<IGraphConfig*> matches;
    // strict is passed through unchanged; the manager decides between matching any criterion and
    // matching all of them.
    status = pair.manager.queryGraphs(items, matches, strict);
    return matches;
}

std::shared_ptr<GraphPair> makePair(py::object const& descriptor, py::object const& settings)
{
    auto pair = std::make_shared<GraphPair>();
    pair->descriptor = treeFrom(descriptor, "graph_descriptor.xml");
    pair->settings = treeFrom(settings, "graph_settings.xml");
    // The manager gets raw roots; the pair's shared_ptrs keep both trees alive as long as the
    // manager.
    pair->manager.setGraphDescriptor(pair->descriptor->root.get());
    pair->manager.setGraphSettings(pair->settings->root.get());
    // The scope gathers what validation logs on this thread, so a raised Error carries it.
    MessageScope scope;
    int const status = pair->manager.validateSettingsAgainstDescriptor();
    if (status != OSTREL_OK)
        raiseError(status, "the graph settings do not fit the graph descriptor", scope.messages());
    return pair;
}

py::list queryKeys(std::shared_ptr<GraphPair> const& pair, py::dict const& criteria, bool strict)
{
    // Criteria are converted while the GIL is still held, since that reads Python objects.
    std::map<ItemUID, std::string> const items = criteriaOf(criteria);
    std::vector<int> keys;
    MessageScope scope;
    {
        // The GIL is released before waiting on the mutex, so a thread blocked here does not stall
        // other Python threads.
        py::gil_scoped_release const release;
        std::lock_guard<std::mutex> const guard(pair->lock);
        int status = OSTREL_OK;
        // A match without a key item is listed as -1.
        for (IGraphConfig* match : search(*pair, items, strict, status))
            keys.push_back(intOf(*match, OSTREL_KEY_KEY, -1));
    }
    // The Python list is built only after the GIL is back.
    py::list result;
    for (int key : keys)
        result.append(key);
    return result;
}

std::shared_ptr<BuiltGraph> build(std::shared_ptr<GraphPair> const& pair, py::dict const& criteria, bool strict)
{
    std::map<ItemUID, std::string> const items = criteriaOf(criteria);
    auto graph = std::make_shared<BuiltGraph>();
    graph->pair = pair;
    MessageScope scope;
    int status = OSTREL_OK;
    // found is kept apart from status so an empty search raises NotFound while a failed build
    // raises Error.
    bool found = false;
    {
        py::gil_scoped_release const release;
        std::lock_guard<std::mutex> const guard(pair->lock);
        std::vector<IGraphConfig*> const matches = search(*pair, items, strict, status);
        if (!matches.empty()) {
            found = true;
            // The key is read before createGraph so a failure message can name the settings node.
            graph->settingsKey = intOf(*matches.front(), OSTREL_KEY_KEY, -1);
            IGraphConfig* root = nullptr;
            // Only the first match in file order is built; any later matches are ignored.
            status = pair->manager.createGraph(matches.front(), &root);
            // Taken into the owner even when status reports failure, so whatever root the manager
            // returned is released through GraphDeleter.
            graph->root.reset(root);
        }
    }
    if (!found)
        raiseNotFound("no graph settings match " + py::repr(criteria).cast<std::string>(), scope.messages());
    // Also raised when createGraph reports success but leaves root null.
    if (status != OSTREL_OK || !graph->root)
        raiseError(status,
                   "settings key " + std::to_string(graph->settingsKey) +
                       ": building the result graph failed: " + statusName(status),
                   scope.messages());
    return graph;
}

/* The text `ostrel graph --dot` prints for this graph. */
std::string dotText(BuiltGraph const& graph)
{
    // printDot writes to a FILE*; capturedText returns that text as a string.
    return python_common::capturedText([&graph](std::FILE* out) {
        ostrel_tool::printDot(ostrel_tool::viewPipeline(graph.rootNode()), ostrel_tool::dotTitle(graph.rootNode()),
                              out);
    });
}

py::dict frameParamsDict(vo_welko_frame_params const& p)
{
    py::dict d;
    d["horizontal_crop_offset"] = p.horizontal_crop_offset;
    d["vertical_crop_offset"] = p.vertical_crop_offset;
    d["cropped_image_width"] = p.cropped_image_width;
    d["cropped_image_height"] = p.cropped_image_height;
    d["horizontal_scaling_numerator"] = p.horizontal_scaling_numerator;
    d["horizontal_scaling_denominator"] = p.horizontal_scaling_denominator;
    d["vertical_scaling_numerator"] = p.vertical_scaling_numerator;
    d["vertical_scaling_denominator"] = p.vertical_scaling_denominator;
    return d;
}

py::dict frameParams(std::shared_ptr<BuiltGraph> const& graph, py::object const& port)
{
    /* The library takes a shared owner; this one borrows the graph, which
     * the BuiltGraph owner keeps alive for the call. */
    std::shared_ptr<IGraphConfig const> const view(graph, graph->root.get());
    // Zero-initialised, so any field the library leaves unset reads 0.
    vo_welko_frame_params params{};
    MessageScope scope;
    int status = OSTREL_OK;
    // Without a port, the sensor's frame is requested; with one, that port's frame is requested by
    // its path.
    if (port.is_none()) {
        status = Ostrel::GraphWelkoUtil::getSensorFrameParams(params, view);
    } else {
        std::string const path = port.cast<std::string>();
        status = Ostrel::GraphWelkoUtil::getPortFrameParams(params, view, path);
    }
    if (status != OSTREL_OK)
        raiseError(status, "frame parameters: " + statusName(status), scope.messages());
    return frameParamsDict(params);
}

py::dict rectangleDict(vo_rectangle const& r)
{
    py::dict d;
    d["left"] = r.left;
    d["top"] = r.top;
    d["right"] = r.right;
    d["bottom"] = r.bottom;
    return d;
}

py::dict resolutionDict(vo_isp_vorn_resolution_info const& r)
{
    py::dict d;
    d["input_width"] = r.input_width;
    d["input_height"] = r.input_height;
    d["input_crop"] = rectangleDict(r.input_crop);
    d["output_width"] = r.output_width;
    d["output_height"] = r.output_height;
    d["output_crop"] = rectangleDict(r.output_crop);
    return d;
}

/* One run-kernel record with the C field names. resolution_info is a list
 * (one entry per kernel output) or None when the record has none. */
py::dict recordDict(vo_isp_vorn_run_kernels const& k)
{
    py::dict d;
    d["stream_id"] = k.stream_id;
    d["kernel_uuid"] = k.kernel_uuid;
    d["enable"] = k.enable;
    py::list metadata;
    for (uint32_t word : k.metadata)
        metadata.append(word);
    d["metadata"] = metadata;
    py::dict bpp;
    bpp["input_bpp"] = k.bpp_info.input_bpp;
    bpp["output_bpp"] = k.bpp_info.output_bpp;
    d["bpp_info"] = bpp;
    d["resolution_info_count"] = k.resolution_info_count;
    // A null pointer means no entries, and a non-null one with count 0 is read as one entry.
    // Otherwise count entries are read: count 3 gives three dicts, and count 0 with a pointer
    // gives one.
    uint32_t const infos = !k.resolution_info ? 0 : k.resolution_info_count == 0 ? 1 : k.resolution_info_count;
    if (infos == 0) {
        d["resolution_info"] = py::none();
    } else {
        py::list list;
        for (uint32_t n = 0; n < infos; ++n)
            list.append(resolutionDict(k.resolution_info[n]));
        d["resolution_info"] = list;
    }
    d["resolution_history"] =
        k.resolution_history ? py::object(resolutionDict(*k.resolution_history)) : py::object(py::none());
    return d;
}

py::dict kernels(std::shared_ptr<BuiltGraph> const& graph, std::string const& by)
{
    // Checked first, with the GIL held, so a bad value raises ValueError before any library work.
    if (by != "stream" && by != "program_group")
        throw py::value_error("by is 'stream' or 'program_group', not '" + by + "'");
    MessageScope scope;
    Ostrel::VornTamsuUtils tamsu(true);
    std::vector<ostrel_tool::RecordGroup> groups;
    int status = OSTREL_OK;
    std::string failure;
    {
        py::gil_scoped_release const release;
        // Exceptions are turned into a status and text here, so the Python exception is raised
        // below, once the GIL is back, together with the collected messages.
        try {
            status = tamsu.initTamsuUtils(graph->root.get());
            // collectGroups groups by program group when by is "program_group", else by stream.
            if (status == OSTREL_OK && !ostrel_tool::collectGroups(tamsu, by == "program_group", groups))
                failure = "the kernel records could not be read";
        } catch (std::exception const& e) {
            /* A graph text that is not a number escapes the generator. */
            status = OSTREL_ERR_DATA;
            failure = e.what();
        }
    }
    // A failure text with an OK status is reported as OSTREL_ERR_GENERAL; when there is a text, it
    // replaces the status name.
    if (status != OSTREL_OK || !failure.empty())
        raiseError(status != OSTREL_OK ? status : OSTREL_ERR_GENERAL,
                   "settings key " + std::to_string(graph->settingsKey) +
                       ": the kernel records failed: " + (failure.empty() ? statusName(status) : failure),
                   scope.messages());
    py::dict result;
    for (ostrel_tool::RecordGroup const& group : groups) {
        py::list records;
        // A group with a null record array contributes an empty list.
        for (uint32_t i = 0; group.records.run_kernels && i < group.records.kernel_count; ++i)
            records.append(recordDict(group.records.run_kernels[i]));
        // Stream groups are keyed by int, parsed from the group name with stoi; program groups are
        // keyed by their name.
        if (group.kind == "stream")
            result[py::int_(std::stoi(group.name))] = records;
        else
            result[py::str(group.name)] = records;
    }
    return result;
}

PortRef portAt(std::shared_ptr<BuiltGraph> const& graph, std::string const& path)
{
    // The path, "owner:port", is looked up from the graph's root.
    IGraphConfig* const port = graph->rootNode().getDescendantByString(path);
    if (!port)
        raiseNotFound("no port at '" + path + "'", {});
    auto const* node = static_cast<GraphConfigNode const*>(port);
    // Buffers and peers are read now, so later reads of the Port's properties do not call into the
    // library.
    return PortRef{NodeRef{graph, node}, ostrel_tool::portBuffers(*node), ostrel_tool::peerTexts(*node)};
}

// Absent values become None rather than 0, so Python can tell a missing value from a zero.
py::object optionalInt(bool has, long long value) { return has ? py::object(py::int_(value)) : py::object(py::none()); }

} // namespace

void bindGraphs(py::module_& module)
{
    py::class_<PortRef>(module, "Port", R"(A port of a result graph and what its buffers need.

.width, .height, .bpp: the port's own values (None when absent);
.format: the format the library resolves for the buffers (through the peer
and the default), else the port's own `format`, else None; .stride and
.frame_size: bytes per line and per frame of the resolved format, None
when the library cannot resolve it or the port is off; .peer: the first
`peer` text (.peers: all of them); .node: the port's Node.)")
        .def_property_readonly("width",
                               [](PortRef const& p) { return optionalInt(p.buffers.hasWidth, p.buffers.width); })
        .def_property_readonly("height",
                               [](PortRef const& p) { return optionalInt(p.buffers.hasHeight, p.buffers.height); })
        .def_property_readonly("bpp", [](PortRef const& p) { return optionalInt(p.buffers.hasBpp, p.buffers.bpp); })
        .def_property_readonly("format",
                               [](PortRef const& p) -> py::object {
                                   // The resolved format wins; then the port's own format text; an
                                   // empty text means None.
                                   if (p.buffers.resolved)
                                       return py::str(p.buffers.resolvedFormat);
                                   return p.buffers.format.empty() ? py::object(py::none()) : py::str(p.buffers.format);
                               })
        .def_property_readonly("stride",
                               [](PortRef const& p) { return optionalInt(p.buffers.resolved, p.buffers.stride); })
        .def_property_readonly("frame_size",
                               [](PortRef const& p) { return optionalInt(p.buffers.resolved, p.buffers.frameSize); })
        .def_property_readonly(
            "tile_status",
            [](PortRef const& p) {
                py::list planes;
                for (auto const& ts : p.buffers.tileStatus)
                    planes.append(py::dict(py::arg("plane") = ts.plane, py::arg("offset") = ts.offset,
                                           py::arg("size") = ts.size));
                return planes;
            },
            "Tile-status planes of a compressed format: [{plane, offset, size}].")
        .def_property_readonly("peer",
                               [](PortRef const& p) -> py::object {
                                   return p.peers.empty() ? py::object(py::none()) : py::str(p.peers.front());
                               })
        .def_readonly("peers", &PortRef::peers)
        .def_readonly("node", &PortRef::ref)
        .def("__repr__",
             [](PortRef const& p) { return "<ostrel.Port " + ostrel_tool::endpointText(*p.ref.node) + ">"; });

    py::class_<BuiltGraph, std::shared_ptr<BuiltGraph>>(module, "ResultGraph",
                                                        "The result graph built for one settings node.")
        .def_readonly("settings_key", &BuiltGraph::settingsKey, "The `key` of the settings node it was built for.")
        .def_property_readonly(
            "root",
            [](std::shared_ptr<BuiltGraph> const& self) {
                // NodeRef holds the shared_ptr, so a root Node kept by Python keeps its
                // ResultGraph alive.
                return NodeRef{self, &self->rootNode()};
            },
            "The root node of the graph.")
        .def("port", &portAt, py::arg("path"),
             "The port at `path` (\"owner:port\"); ostrel.NotFound when there is none.")
        .def("frame_params", &frameParams, py::arg("port") = py::none(),
             R"(The sensor frame parameters as a dict of the C fields.

With `port` ("owner:port"), the whole frame of that port instead.
Raises ostrel.Error with the library's status when they cannot be made.)")
        .def("kernels", &kernels, py::arg("by") = "stream",
             R"(The run-kernel records: {stream id: [record, ...]}, or with
by="program_group" {program group name: [record, ...]}. A record is a dict
of the C fields: stream_id, kernel_uuid, enable, metadata (4 words),
bpp_info {input_bpp, output_bpp}, resolution_info_count, resolution_info
(a list, one per output, or None) and resolution_history (or None); sizes
are input_/output_width/height, crops {left, top, right, bottom}.)")
        .def(
            "dot", [](BuiltGraph const& self) { return dotText(self); },
            "The graph as the Graphviz text `ostrel graph --dot` prints.")
        .def(
            "dump", [](BuiltGraph const& self) { return dumpText(self.rootNode()); },
            "The whole tree of the graph, one line per item.")
        .def("__repr__", [](BuiltGraph const& self) {
            return "<ostrel.ResultGraph settings key " + std::to_string(self.settingsKey) + ">";
        });

    py::class_<GraphPair, std::shared_ptr<GraphPair>>(module, "Graphs", R"(A graph descriptor and graph settings pair.

Graphs() takes the bundled sample; Graphs(descriptor=..., settings=...)
takes each as a path, bytes or an ostrel.Tree (what is not given is the
sample's). Raises ostrel.LoadError for a file that cannot be loaded and
ostrel.Error when the settings do not fit the descriptor.

Criteria are dicts of item path -> value, e.g. {"sensor:mode_id": "2"};
values are compared as text (integers through their decimal form).
Searches and builds release the GIL.)")
        .def(py::init(&makePair), py::arg("descriptor") = py::none(), py::arg("settings") = py::none())
        .def_readonly("descriptor", &GraphPair::descriptor, "The graph descriptor's Tree.")
        .def_readonly("settings", &GraphPair::settings, "The graph settings' Tree.")
        .def("query", &queryKeys, py::arg("criteria"), py::arg("strict") = false,
             R"(The `key` of every matching settings node, in file order.

strict=False (the library's default) takes a node that satisfies at least
one criterion; strict=True one that satisfies all.)")
        .def("build", &build, py::arg("criteria"), py::arg("strict") = true,
             R"(The ResultGraph of the first settings node that satisfies the criteria
(all of them unless strict=False); ostrel.NotFound when none does.)")
        .def("__repr__", [](GraphPair const& self) {
            // The sources go through Python repr, so they appear quoted and escaped.
            return "<ostrel.Graphs descriptor=" + py::repr(py::str(self.descriptor->source)).cast<std::string>() +
                   " settings=" + py::repr(py::str(self.settings->source)).cast<std::string>() + ">";
        });

    module.def(
        "sample_directory",
        []() -> py::object {
            // Reports None instead of raising, unlike Graphs() without arguments when the sample
            // is absent.
            std::string const directory = sampleDirectory();
            return directory.empty() ? py::object(py::none()) : py::str(directory);
        },
        "The directory of the bundled sample graph files, or None when it is not there.");
}

} // namespace ostrel_python
