/* The calvane Python module: characterization blobs, their lens-shading
 * tables as numpy planes, and the library's resampling routines. */
#include <pybind11/pybind11.h>

#include "characterization.h"

namespace py = pybind11;

PYBIND11_MODULE(calvane, module)
{
    module.doc() = R"(Camera-module characterization data from Python.

parse() builds the characterization of a blob (with module memory, the
lens-shading tables come out corrected); its tables hand out read-only
numpy planes. resize() runs the library's resampling routines on 2-d
arrays. Failures raise calvane.Error. Nothing is printed unless
set_log_level asks.)";
    module.attr("__version__") = CALVANE_PYTHON_VERSION;
    // raiseError uses the class stored by bindErrors, so that call has to stay ahead of any path
    // that can raise.
    calvane_python::installMessageHandler();
    calvane_python::bindErrors(module);
    calvane_python::bindCharacterization(module);
    calvane_python::bindResize(module);
    module.def(
        "set_log_level",
        [](py::object const& level) {
            // None counts as 'off'; any other non-string makes the cast throw.
            std::string const name = level.is_none() ? std::string("off") : level.cast<std::string>();
            // -1 lies below 'error' (0), and the handler echoes only levels at or under the stored
            // value, so 'off' echoes nothing.
            int value = -1;
            if (name == "error")
                value = 0;
            else if (name == "warning")
                value = 1;
            else if (name == "info")
                value = 2;
            else if (name == "debug")
                value = 3;
            else if (name != "off")
                throw py::value_error("log level is None, 'off', 'error', 'warning', 'info' or 'debug'");
            calvane_python::setEchoLevel(value);
        },
        py::arg("level"),
        R"(Echoes the library's messages on standard error up to `level`: None or
"off" (the default), "error", "warning", "info" or "debug".)");
}
