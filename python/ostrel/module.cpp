/* The ostrel Python module: graph files, settings searches and result
 * graphs of libostrel. */
#include <pybind11/pybind11.h>

#include <ostrel/ostrel_types.h>
#include <ostrel/vo_log_common.h>

#include "errors.h"
#include "graphs.h"
#include "messages.h"
#include "tree.h"

namespace py = pybind11;

namespace {

/* "error" echoes errors, "warning" errors and warnings, "debug" every
 * message; None or "off" nothing. */
void setLogLevel(py::object const& level)
{
    int mask = 0;
    // None becomes "off" before any comparison, so both give mask 0. A value that is neither None
    // nor a str fails the cast and raises before the mask changes.
    std::string const name = level.is_none() ? std::string("off") : level.cast<std::string>();
    if (name == "off")
        mask = 0;
    else if (name == "error")
        mask = VO_LOG_COMMON_ERROR;
    else if (name == "warning")
        mask = VO_LOG_COMMON_ERROR | VO_LOG_COMMON_WARNING;
    else if (name == "debug")
        mask = ~0;
    else
        throw py::value_error("log level is None, 'off', 'error', 'warning' or 'debug', not '" + name + "'");
    // Reached only for a known name, because the last branch throws ValueError; an unknown level
    // leaves the previous mask in place. "debug" sets every bit, so every level is echoed.
    ostrel_python::setEchoMask(mask);
}

} // namespace

PYBIND11_MODULE(ostrel, module)
{
    module.doc() = R"(Graph descriptor and graph settings files from Python.

load() reads one file into a Tree of Nodes; Graphs searches a settings file
and builds ResultGraphs, whose ports, frame parameters, kernel records and
drawing it hands out; formats() lists the pixel formats. Failures raise
ostrel.Error (LoadError, NotFound) carrying the library's status and the
messages of that call. Nothing is printed unless set_log_level asks.)";
    module.attr("__version__") = OSTREL_PYTHON_VERSION;
    // Each pair becomes a module integer such as ostrel.ERR_NO_ENTRY, so Python code can compare
    // it with the status an ostrel.Error carries.
    for (auto const& status :
         {std::make_pair("OK", OSTREL_OK), std::make_pair("ERR_GENERAL", OSTREL_ERR_GENERAL),
          std::make_pair("ERR_NO_MEMORY", OSTREL_ERR_NO_MEMORY), std::make_pair("ERR_DATA", OSTREL_ERR_DATA),
          std::make_pair("ERR_INTERNAL", OSTREL_ERR_INTERNAL), std::make_pair("ERR_ARGUMENT", OSTREL_ERR_ARGUMENT),
          std::make_pair("ERR_NO_ENTRY", OSTREL_ERR_NO_ENTRY)})
        module.attr(status.first) = status.second;

    // Installed once per import, as messages.h asks, before any function that reaches the library
    // is registered.
    ostrel_python::installMessageSink();
    ostrel_python::bindErrors(module);
    ostrel_python::bindTree(module);
    ostrel_python::bindGraphs(module);
    ostrel_python::bindFormats(module);
    module.def("set_log_level", &setLogLevel, py::arg("level"),
               R"(Echoes the library's messages on standard error from `level` on:
None or "off" (the default), "error", "warning" or "debug" (everything).
Exceptions carry the errors and warnings of their call either way.)");
}
