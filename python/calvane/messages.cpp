/*
 * Routes vo_log messages. One handler, installed at import, echoes messages up to a global level
 * on standard error and appends them to the innermost MessageScope of the logging thread. Scopes
 * form a per-thread stack through tCurrent and mOuter; closing one passes its lines to the scope
 * around it. The file also builds calvane.Error from Python source at import and raises it with a
 * message, a status and the captured lines.
 */
#include <atomic>
#include <cstdio>

#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <vo_log/vo_log.h>

#include "characterization.h"

namespace py = pybind11;

namespace calvane_python {
namespace {

// Each thread has its own innermost scope, so calls that release the GIL on different threads
// never mix their messages.
thread_local MessageScope* tCurrent = nullptr;
// The value is only ever read or written whole, so relaxed ordering is enough. -1 echoes nothing.
std::atomic<int> gEchoLevel{-1};
// A borrowed pointer; the module's Error attribute holds the reference that keeps it alive.
PyObject* gError = nullptr;

/* Runs on the thread that logged, without the GIL. */
void handler(int level, char const* message, void*)
{
    if (level <= gEchoLevel.load(std::memory_order_relaxed)) {
        std::string text = message ? message : "";
        // Trailing newlines are stripped, because the echo adds exactly one of its own.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        std::fprintf(stderr, "%s\n", CalvaneTool::message_line(level, text).c_str());
    }
    // When no scope is open on this thread the message is only echoed, if at all.
    if (tCurrent) {
        try {
            CalvaneTool::LogCapture::handler(level, message, &tCurrent->log);
        } catch (...) {
            /* A message lost for lack of memory must not take the call down. */
        }
    }
}

char const* const kClasses = R"(
class Error(Exception):
    """A refused blob or a failed routine. .status: the routine's result
    code (None when it gives none), .messages: what that call logged on its
    own thread."""
    def __init__(self, message, status=None, messages=()):
        super().__init__(message)
        self.status = status
        self.messages = list(messages)
)";

} // namespace

// Pushes this scope on the thread's stack. Scopes must close in reverse order on the same thread,
// as stack objects do.
MessageScope::MessageScope() : mOuter(tCurrent) { tCurrent = this; }

MessageScope::~MessageScope()
{
    tCurrent = mOuter;
    // Lines move outward in order, so a scope around a nested call sees that call's messages after
    // its own earlier ones.
    if (mOuter)
        for (std::string& line : log.lines)
            mOuter->log.lines.push_back(std::move(line));
}

void installMessageHandler()
{
    vo_log_set_handler(&handler, nullptr);
    /* Errors and warnings explain a refused blob; the finer levels would
     * only cost formatting time. */
    calvane_set_diagnostics(VO_LOG_LEVEL_WARNING);
}

void setEchoLevel(int level)
{
    gEchoLevel.store(level, std::memory_order_relaxed);
    // Diagnostics never drop below warning, because errors and warnings feed the message of a
    // refused blob. For example, level 3 raises them to 3, while 'error' keeps them at warning.
    calvane_set_diagnostics(level > VO_LOG_LEVEL_WARNING ? level : VO_LOG_LEVEL_WARNING);
}

void bindErrors(py::module_& module)
{
    py::dict scope;
    // Setting __name__ makes the Error class defined here report the module's name as its
    // __module__.
    scope["__builtins__"] = py::module_::import("builtins");
    scope["__name__"] = module.attr("__name__");
    py::exec(kClasses, scope);
    module.attr("Error") = scope["Error"];
    gError = module.attr("Error").ptr();
}

void raiseError(std::string const& what, py::object const& status, std::vector<std::string> const& messages)
{
    // The call needs the GIL, so callers raise only after their release scope has ended.
    py::object const instance = py::reinterpret_borrow<py::object>(gError)(what, status, py::cast(messages));
    PyErr_SetObject(gError, instance.ptr());
    // error_already_set picks up the error just set, and pybind11 hands it back to Python
    // unchanged.
    throw py::error_already_set();
}

} // namespace calvane_python
