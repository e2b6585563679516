/*
 * Gives Python read-only access to parsed graph files. loadTree copies a bytes-like document or
 * resolves a path while holding the GIL, parses with the GIL released inside a MessageScope, and
 * turns a failure into a LoadError that carries a status, a place and that call's messages. Every
 * node handed out is a NodeRef that shares its tree's owner, so results of children, parent,
 * find_all and lookups keep the tree alive. Paths "a:b:c" become item keys through pathKeys;
 * collect walks items by key depth first, and lookup tries nodes before the attribute under the
 * last key.
 */
#include "tree.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <pybind11/stl.h>

#include <ostrel/ostrel_keys.h>
#include <ostrel/ostrel_parser.h>

#include "captured_text.h"
#include "errors.h"
#include "messages.h"
#include "tree_print.h"

namespace py = pybind11;

using Ostrel::GraphConfigItem;
using Ostrel::GraphConfigNode;
using Ostrel::IGraphConfig;
using Ostrel::ItemUID;

namespace ostrel_python {
namespace {

/* The key of every segment of "a:b:c"; false when a segment names no key
 * the process has seen, so that nothing can match it. */
bool pathKeys(std::string const& path, std::vector<uint32>& keys)
{
    // Cleared first so the vector ends up holding only this path's keys.
    keys.clear();
    size_t start = 0;
    for (;;) {
        size_t const end = path.find(':', start);
        // A length of npos takes the rest of the text. For "sensor_modes:sensor_mode" the first
        // ':' is at index 12, giving "sensor_modes"; the next search from 13 finds none, giving
        // "sensor_mode". An empty path, or a leading, trailing or doubled ':', yields an empty
        // segment, which is looked up like any other text.
        std::string const segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        uint32 const key = ItemUID::str2key(segment);
        /* Key 0 also stands for every unknown text, so it names nothing. */
        if (key == 0)
            return false;
        keys.push_back(key);
        if (end == std::string::npos)
            return true;
        // Skips the ':' so the next segment starts after it.
        start = end + 1;
    }
}

GraphConfigNode const* asNode(GraphConfigItem const* item)
{
    // Null items and attributes both give nullptr, so callers skip both with one test.
    return item && item->type == Ostrel::ITEM_NODE ? static_cast<GraphConfigNode const*>(item) : nullptr;
}

/* Every node at `keys` below `node`, in tree order; stops after `limit`. */
void collect(GraphConfigNode const& node, std::vector<uint32> const& keys, size_t depth, size_t limit,
             std::vector<GraphConfigNode const*>& found)
{
    // Several items may share a key, so every item under it is visited in stored order. keys is
    // never empty here because pathKeys pushes at least one key before it returns true.
    auto const range = node.items().equal_range(keys[depth]);
    // The limit is checked before each item at every depth, so once `found` is full the inner
    // calls stop as well; with limit 1 the walk ends at the first match.
    for (auto it = range.first; it != range.second && found.size() < limit; ++it) {
        GraphConfigNode const* const child = asNode(it->second);
        if (!child)
            continue;
        // On the last segment the child is a result; on earlier ones it is searched further. For
        // keys {a, b}, nodes under a are searched at depth 1 and the nodes under b inside them are
        // collected. Attributes on the way are skipped.
        if (depth + 1 == keys.size())
            found.push_back(child);
        else
            collect(*child, keys, depth + 1, limit, found);
    }
}

std::vector<NodeRef> findNodes(NodeRef const& self, std::string const& path, size_t limit)
{
    std::vector<uint32> keys;
    std::vector<GraphConfigNode const*> found;
    // When a segment has no key, nothing is searched, so an unknown path gives an empty list
    // rather than an error.
    if (pathKeys(path, keys))
        collect(*self.node, keys, 0, limit, found);
    std::vector<NodeRef> refs;
    // Each result shares self.owner, so it keeps the same tree or graph alive as the node it came
    // from.
    for (GraphConfigNode const* node : found)
        refs.push_back({self.owner, node});
    return refs;
}

/* An attribute's value as int or str; None for anything else. */
py::object attributeValue(GraphConfigItem& item)
{
    // If getValue fails, control falls through to the None at the end.
    if (item.type == Ostrel::ITEM_INT_ATTRIBUTE) {
        int value = 0;
        if (item.getValue(value) == OSTREL_OK)
            return py::int_(value);
    } else if (item.type == Ostrel::ITEM_STR_ATTRIBUTE) {
        // Text is decoded as UTF-8 with "replace", so bytes that are not valid UTF-8 become U+FFFD
        // instead of raising.
        std::string value;
        if (item.getValue(value) == OSTREL_OK)
            return py::str(PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace"));
    }
    // Reached for item types other than int and str, and whenever reading the value fails.
    return py::none();
}

/* Text values may hold any byte a document held; undecodable ones become
 * U+FFFD rather than failing the read. */
py::object textOrNone(IGraphConfig const& node, uint32 key)
{
    std::string value;
    // A missing key or any non-OK status gives None.
    if (node.getValue(key, value) != OSTREL_OK)
        return py::none();
    // PyUnicode_DecodeUTF8 returns a new reference, and reinterpret_steal takes it over without
    // adding another.
    return py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace"));
}

/* The value at `path` below `node`: the first node, else the attribute. */
py::object lookup(NodeRef const& self, std::string const& path, bool& found)
{
    // Starts true and is cleared only at the end, so every earlier return counts as found.
    found = true;
    // Only the first node is needed, and a node at the path wins over an attribute stored under
    // the same key.
    std::vector<NodeRef> nodes = findNodes(self, path, 1);
    if (!nodes.empty())
        return py::cast(nodes.front());
    std::vector<uint32> keys;
    if (pathKeys(path, keys)) {
        // A single-segment path names an attribute of this node itself.
        GraphConfigNode const* owner = self.node;
        if (keys.size() > 1) {
            // The owner path is every key but the last. For "a:b:c", only the first node at "a:b"
            // is searched for a "c" attribute; a "c" on a later "a:b" node is not seen.
            std::vector<uint32> const ownerKeys(keys.begin(), keys.end() - 1);
            std::vector<GraphConfigNode const*> owners;
            collect(*self.node, ownerKeys, 0, 1, owners);
            owner = owners.empty() ? nullptr : owners.front();
        }
        if (owner) {
            auto const it = owner->items().find(keys.back());
            // found stays true even when attributeValue gives None for a value of another type, so
            // such an attribute is present and reads as None.
            if (it != owner->items().end() && it->second && it->second->type != Ostrel::ITEM_NODE)
                return attributeValue(*it->second);
        }
    }
    // No node matched and no attribute was there: an unknown segment, no owner node, or a node or
    // nothing under the last key.
    found = false;
    return py::none();
}

/* The status a host would see for each kind of failure. */
int statusOf(Ostrel::LoadFailureKind kind)
{
    // Missing files map to ERR_NO_ENTRY, bad paths and unusable inputs to ERR_ARGUMENT, and
    // allocation to ERR_NO_MEMORY. Every other kind falls to ERR_DATA.
    switch (kind) {
    case Ostrel::LoadFailureKind::NoFile: return OSTREL_ERR_NO_ENTRY;
    case Ostrel::LoadFailureKind::NotRegular:
    case Ostrel::LoadFailureKind::Unreadable:
    case Ostrel::LoadFailureKind::UnsupportedType: return OSTREL_ERR_ARGUMENT;
    case Ostrel::LoadFailureKind::Allocation: return OSTREL_ERR_NO_MEMORY;
    default: return OSTREL_ERR_DATA;
    }
}

std::string fsPath(py::object const& source)
{
    // os.fspath accepts str and os.PathLike and raises TypeError for anything else. It is called
    // here, while the GIL is held.
    return py::str(py::module_::import("os").attr("fspath")(source)).cast<std::string>();
}

} // namespace

std::shared_ptr<LoadedTree> loadTree(py::object const& source)
{
    auto tree = std::make_shared<LoadedTree>();
    // Only these three types are documents; any other object is treated as a path.
    bool const inMemory = py::isinstance<py::bytes>(source) || py::isinstance<py::bytearray>(source) ||
                          py::isinstance<py::memoryview>(source);
    std::vector<char> data;
    std::string path;
    if (inMemory) {
        // The bytes are copied while the GIL is held, so the parse does not depend on the Python
        // object once the GIL is released. The byte count is size times itemsize; a memoryview of
        // three 4-byte items gives 12 bytes.
        py::buffer_info const info = py::buffer(source).request();
        char const* const bytes = static_cast<char const*>(info.ptr);
        data.assign(bytes, bytes + info.size * info.itemsize);
        tree->source = "<bytes>";
    } else {
        path = fsPath(source);
        tree->source = path;
    }

    // Opened before the parse and kept until the function returns, so whatever this thread logs
    // while parsing is still held when the error is raised.
    MessageScope scope;
    IGraphConfig* root = nullptr;
    Ostrel::LoadFailure failure;
    {
        // The release lives in an inner block, so the GIL is held again before any Python object
        // is made for the error or the result.
        py::gil_scoped_release const release;
        // The parser lives only inside the block, so its last failure is read there, and only when
        // no root came back.
        Ostrel::OstrelParser parser;
        if (inMemory)
            parser.parseOstrelXmlData(data.data(), data.size(), &root);
        else
            parser.parseOstrelXmlFile(path.c_str(), &root);
        if (!root)
            failure = parser.getLastFailure();
    }
    if (!root) {
        LoadPlace place;
        place.kind = Ostrel::loadFailureKindName(failure.kind);
        place.line = failure.line;
        place.column = failure.line ? failure.column : 0;
        std::string what = tree->source + ": " + place.kind;
        if (!failure.reason.empty())
            what += ": " + failure.reason;
        if (place.line)
            what += " (line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ")";
        // The messages collected by the scope travel with the error, beside the status and the
        // place.
        raiseLoadError(statusOf(failure.kind), what, scope.messages(), place);
    }
    // From here the tree owns the root, which is freed when the last Tree or Node sharing it is
    // dropped.
    tree->root.reset(root);
    return tree;
}

std::string dumpText(GraphConfigNode const& node)
{
    return python_common::capturedText([&node](std::FILE* out) { ostrel_tool::printTree(node, out); });
}

void bindTree(py::module_& module)
{
    // Every property reads through self.node; self.owner is never read here and serves only to
    // keep the tree or result graph alive.
    py::class_<NodeRef>(module, "Node", R"(A node of a loaded graph file or of a result graph.

It keeps what it points into alive, so it stays usable after the tree or
graph it came from is dropped. Paths are key texts joined by ':'
("sensor_modes:sensor_mode").)")
        .def_property_readonly(
            "name", [](NodeRef const& self) { return textOrNone(*self.node, OSTREL_KEY_NAME); },
            "The node's `name` attribute; None when it has none.")
        .def_property_readonly(
            "type", [](NodeRef const& self) { return textOrNone(*self.node, OSTREL_KEY_TYPE); },
            "The node's `type` attribute; None when it has none.")
        .def_property_readonly(
            "key", [](NodeRef const& self) { return self.node->getUid(); }, "The item key the node is stored under.")
        .def_property_readonly(
            "key_text", [](NodeRef const& self) { return std::string(ItemUID::key2str(self.node->getUid())); },
            "The text of the key the node is stored under (its element name).")
        .def_property_readonly(
            "attributes",
            [](NodeRef const& self) {
                py::dict attributes;
                for (auto const& entry : self.node->items()) {
                    // Child nodes and null items are skipped, so only attributes appear.
                    if (!entry.second || entry.second->type == Ostrel::ITEM_NODE)
                        continue;
                    // Keys are shown by their text, so two keys with the same text share one dict
                    // entry.
                    py::str const key(ItemUID::key2str(entry.first));
                    if (!attributes.contains(key))
                        attributes[key] = attributeValue(*entry.second);
                }
                return attributes;
            },
            "dict of attribute text -> int | str, in tree order; a key held twice gives its first value.")
        .def_property_readonly(
            "children",
            [](NodeRef const& self) {
                std::vector<NodeRef> children;
                // asNode drops attributes and null items, leaving only the child nodes.
                for (auto const& entry : self.node->items())
                    if (GraphConfigNode const* child = asNode(entry.second))
                        children.push_back({self.owner, child});
                return children;
            },
            "The child nodes, in tree order.")
        .def_property_readonly(
            "parent",
            [](NodeRef const& self) -> py::object {
                // The parent shares the same owner, so walking upward keeps the tree alive as
                // well.
                auto const* parent = static_cast<GraphConfigNode const*>(self.node->getAncestor());
                return parent ? py::cast(NodeRef{self.owner, parent}) : py::object(py::none());
            },
            "The node above; None at the root.")
        .def(
            "find_all", [](NodeRef const& self, std::string const& path) { return findNodes(self, path, SIZE_MAX); },
            py::arg("path"), "Every node at `path` below this one, in tree order.")
        .def(
            "__getitem__",
            [](NodeRef const& self, std::string const& path) {
                bool found = false;
                py::object value = lookup(self, path, found);
                // Only a path with no node and no attribute raises KeyError; an attribute whose
                // value is None is returned.
                if (!found)
                    throw py::key_error(path);
                return value;
            },
            py::arg("path"), "The first node at `path`, else the attribute there; KeyError when neither exists.")
        .def(
            "get",
            [](NodeRef const& self, std::string const& path, py::object fallback) {
                bool found = false;
                py::object value = lookup(self, path, found);
                // The default is used only when nothing is there, not when the value found is
                // None.
                return found ? value : fallback;
            },
            py::arg("path"), py::arg("default") = py::none(), "As node[path], with `default` when nothing is there.")
        .def(
            "__contains__",
            [](NodeRef const& self, std::string const& path) {
                bool found = false;
                // The value is discarded; only whether something was found matters.
                lookup(self, path, found);
                return found;
            },
            py::arg("path"))
        .def(
            "dump", [](NodeRef const& self) { return dumpText(*self.node); },
            "The items below this node as `ostrel dump` prints them.")
        .def("__eq__",
             [](NodeRef const& self, py::object const& other) {
                 // Equality compares node pointers only, so two Node objects for the same node are
                 // equal whichever owner they hold, and a non-Node gives False.
                 return py::isinstance<NodeRef>(other) && other.cast<NodeRef const&>().node == self.node;
             })
        .def("__hash__", [](NodeRef const& self) { return std::hash<void const*>()(self.node); })
        .def("__repr__", [](NodeRef const& self) {
            // The repr shows the key text, and " name=..." is added only when the node has a name.
            std::string text = "<ostrel.Node " + std::string(ItemUID::key2str(self.node->getUid()));
            std::string value;
            if (self.node->getValue(OSTREL_KEY_NAME, value) == OSTREL_OK)
                text += " name=" + py::repr(py::str(value)).cast<std::string>();
            return text + ">";
        });

    // The Tree is held by shared_ptr so that each Node can share that pointer as its owner.
    py::class_<LoadedTree, std::shared_ptr<LoadedTree>>(module, "Tree",
                                                        "A loaded graph descriptor or graph settings file.")
        .def_property_readonly(
            "root",
            [](std::shared_ptr<LoadedTree> const& self) {
                // The root Node shares the Tree's own pointer, so it stays usable after the Tree
                // object is dropped.
                return NodeRef{self, static_cast<GraphConfigNode const*>(self->root.get())};
            },
            "The root node.")
        .def_readonly("source", &LoadedTree::source, "The path it was loaded from, or '<bytes>'.")
        .def(
            "dump",
            [](std::shared_ptr<LoadedTree> const& self) {
                return dumpText(*static_cast<GraphConfigNode const*>(self->root.get()));
            },
            "The tree as `ostrel dump` prints it, without the '# FILE' line.")
        .def("__repr__", [](LoadedTree const& self) {
            return "<ostrel.Tree " + py::repr(py::str(self.source)).cast<std::string>() + ">";
        });

    /* The benchmark's reference: the same load in C++ alone, `repeat` times,
     * each tree freed at once; no Python object is made. */
    module.def(
        "_load_in_cpp",
        [](py::object const& source, int repeat) {
            // Unlike load, only bytes is read as a document here; any other object goes through
            // os.fspath.
            bool const inMemory = py::isinstance<py::bytes>(source);
            // The document is copied once before the loop, so the repeated work is just the parse
            // and the release of each tree.
            std::string const text = inMemory ? source.cast<std::string>() : fsPath(source);
            std::vector<char> buffer(text.begin(), text.end());
            // A repeat of 0 or less parses nothing. The GIL stays held throughout, and no messages
            // are collected.
            for (int i = 0; i < repeat; ++i) {
                Ostrel::OstrelParser parser;
                IGraphConfig* root = nullptr;
                if (inMemory)
                    parser.parseOstrelXmlData(buffer.data(), buffer.size(), &root);
                else
                    parser.parseOstrelXmlFile(text.c_str(), &root);
                // A failure raises a plain runtime error with no status and no messages.
                if (!root)
                    throw std::runtime_error("the reference load failed");
                delete root;
            }
        },
        py::arg("source"), py::arg("repeat"));

    // loadTree returns the shared_ptr holder declared for Tree, so the loaded tree goes to Python
    // under that holder.
    module.def("load", &loadTree, py::arg("source"),
               R"(Loads a graph descriptor or graph settings document.

`source` is a path (str or os.PathLike; plain XML or gzip, like the
library) or the document itself as bytes. Raises ostrel.LoadError.
The GIL is released while the file is read.)");
}

} // namespace ostrel_python
