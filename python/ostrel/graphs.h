/* Graphs (a descriptor and settings pair, searched and built from),
 * ResultGraph and Port. */
#ifndef OSTREL_PYTHON_GRAPHS_H
#define OSTREL_PYTHON_GRAPHS_H

#include <pybind11/pybind11.h>

namespace ostrel_python {

void bindGraphs(pybind11::module_& module);

/* The pixel-format catalogue as a list of dicts. */
void bindFormats(pybind11::module_& module);

} // namespace ostrel_python

#endif
