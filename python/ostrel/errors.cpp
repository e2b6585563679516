/*
 * Creates the module's three exception classes by running Python source at import, and lets the
 * C++ side raise them. bindErrors must run first: it stores borrowed handles to the bound classes.
 * raiseError, raiseNotFound and raiseLoadError each call one of those classes with the message,
 * status and the call's collected messages. They then set the instance as the pending Python
 * exception and throw error_already_set. statusName turns a library status into the name used in
 * those messages.
 */
#include "errors.h"

#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <ostrel/ostrel_types.h>

namespace py = pybind11;

namespace ostrel_python {
namespace {

/* Owned by the module object once bound; the module lives as long as the
 * interpreter, so plain handles suffice. */
PyObject* gError = nullptr;
PyObject* gLoadError = nullptr;
PyObject* gNotFound = nullptr;

/* Exception classes written in Python keep attribute handling, pickling
 * and the constructor signature ordinary. */
char const* const kClasses = R"(
class Error(Exception):
    """A failed library call. .status: the library's status code (negative;
    ostrel.OK is 0), .messages: what that call logged on its own thread,
    each "[level] TAG: text"."""
    def __init__(self, message, status=-2, messages=()):
        super().__init__(message)
        self.status = status
        self.messages = list(messages)

class LoadError(Error):
    """A graph file that could not be loaded. .kind names the kind of
    failure ("no file", "malformed XML", ...); .line and .column (1-based)
    name the place when the load knows it, else None."""
    def __init__(self, message, status=-8, messages=(), line=None, column=None, kind=None):
        super().__init__(message, status, messages)
        self.line = line
        self.column = column
        self.kind = kind

class NotFound(Error):
    """Nothing matched: no settings for the criteria, no item at a path."""
    def __init__(self, message, status=-64, messages=()):
        super().__init__(message, status, messages)
)";

// Passing the constructed instance keeps its status, messages and place attributes; pybind11 hands
// the pending exception back to Python when error_already_set reaches the binding boundary.
[[noreturn]] void raise(PyObject* type, py::object const& instance)
{
    PyErr_SetObject(type, instance.ptr());
    throw py::error_already_set();
}

} // namespace

void bindErrors(py::module_& module)
{
    // A fresh dict serves as the globals of the class source. __builtins__ is needed for Exception
    // and super. __name__ makes each class take the module's name as its __module__, which repr
    // and pickling use.
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    scope["__name__"] = module.attr("__name__");
    py::exec(kClasses, scope);
    for (char const* name : {"Error", "LoadError", "NotFound"})
        module.attr(name) = scope[name];
    // The handles are read back from the module attributes after binding, so they are the same
    // objects Python code catches.
    gError = module.attr("Error").ptr();
    gLoadError = module.attr("LoadError").ptr();
    gNotFound = module.attr("NotFound").ptr();
}

std::string statusName(int status)
{
    switch (status) {
    case OSTREL_OK: return "OSTREL_OK";
    case OSTREL_ERR_GENERAL: return "OSTREL_ERR_GENERAL";
    case OSTREL_ERR_NO_MEMORY: return "OSTREL_ERR_NO_MEMORY";
    case OSTREL_ERR_DATA: return "OSTREL_ERR_DATA";
    case OSTREL_ERR_INTERNAL: return "OSTREL_ERR_INTERNAL";
    case OSTREL_ERR_ARGUMENT: return "OSTREL_ERR_ARGUMENT";
    case OSTREL_ERR_NO_ENTRY: return "OSTREL_ERR_NO_ENTRY";
    case OSTREL_ERR_END: return "OSTREL_ERR_END";
    case OSTREL_ERR_EXISTS: return "OSTREL_ERR_EXISTS";
    case OSTREL_ERR_NOT_READY: return "OSTREL_ERR_NOT_READY";
    case OSTREL_ERR_NOT_IMPLEMENTED: return "OSTREL_ERR_NOT_IMPLEMENTED";
    // A status with no case here, say 7, yields "status 7".
    default: return "status " + std::to_string(status);
    }
}

void raiseError(int status, std::string const& what, MessageList const& messages)
{
    // The positional order what, status, messages matches the Python constructor's message,
    // status, messages.
    raise(gError, py::reinterpret_borrow<py::object>(gError)(what, status, py::cast(messages)));
}

void raiseNotFound(std::string const& what, MessageList const& messages)
{
    raise(gNotFound, py::reinterpret_borrow<py::object>(gNotFound)(what, OSTREL_ERR_NO_ENTRY, py::cast(messages)));
}

void raiseLoadError(int status, std::string const& what, MessageList const& messages, LoadPlace const& place)
{
    // A zero line or column and an empty kind become None, the value the Python class keeps for an
    // unknown place.
    py::object const line = place.line ? py::object(py::int_(place.line)) : py::object(py::none());
    py::object const column = place.column ? py::object(py::int_(place.column)) : py::object(py::none());
    py::object const kind = place.kind.empty() ? py::object(py::none()) : py::object(py::str(place.kind));
    raise(gLoadError,
          py::reinterpret_borrow<py::object>(gLoadError)(what, status, py::cast(messages), line, column, kind));
}

} // namespace ostrel_python
