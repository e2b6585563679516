/* The exceptions of the ostrel module: Error (status, messages), its
 * subclasses LoadError (line, column, kind) and NotFound. */
#ifndef OSTREL_PYTHON_ERRORS_H
#define OSTREL_PYTHON_ERRORS_H

#include <cstdint>
#include <string>

#include <pybind11/pybind11.h>

#include "messages.h"

namespace ostrel_python {

/* Creates the exception classes in `module`; once, at import. */
void bindErrors(pybind11::module_& module);

/* "OSTREL_ERR_DATA" and the like; "status N" for a number without a name. */
std::string statusName(int status);

/* Where a load failed; line and column 1-based, 0 when not known. */
struct LoadPlace {
    std::string kind;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

/* Each sets the Python exception and throws error_already_set, so the
 * caller holds the GIL. */
[[noreturn]] void raiseError(int status, std::string const& what, MessageList const& messages);
[[noreturn]] void raiseNotFound(std::string const& what, MessageList const& messages);
[[noreturn]] void raiseLoadError(int status, std::string const& what, MessageList const& messages,
                                 LoadPlace const& place);

} // namespace ostrel_python

#endif
