/* Loaded trees and the nodes Python holds into them. A node keeps the
 * owner of its tree alive (a loaded file, or a result graph), so a node
 * stays usable whatever the order in which Python drops things. Trees are
 * never changed once handed to Python. */
#ifndef OSTREL_PYTHON_TREE_H
#define OSTREL_PYTHON_TREE_H

#include <memory>
#include <string>

#include <pybind11/pybind11.h>

#include <ostrel/graph_config.h>

namespace ostrel_python {

/* A loaded graph file. */
struct LoadedTree {
    std::unique_ptr<Ostrel::IGraphConfig> root;
    std::string source; /* the path, or "<bytes>" */
};

/* A node of a tree that `owner` keeps alive. */
struct NodeRef {
    std::shared_ptr<void const> owner;
    Ostrel::GraphConfigNode const* node = nullptr;
};

/* Loads `source`: a str or os.PathLike names a file, bytes-like objects
 * are the document. Raises ostrel.LoadError. The GIL is released while
 * the library reads. */
std::shared_ptr<LoadedTree> loadTree(pybind11::object const& source);

/* The text `ostrel dump` prints for the items below `node`. */
std::string dumpText(Ostrel::GraphConfigNode const& node);

void bindTree(pybind11::module_& module);

} // namespace ostrel_python

#endif
