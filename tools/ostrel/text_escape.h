/* Text made safe for one line of output, shared by the tool's prints and
 * by what the Python module prints the same way. */
#ifndef OSTREL_TOOL_TEXT_ESCAPE_H
#define OSTREL_TOOL_TEXT_ESCAPE_H

#include <string>

namespace ostrel_tool {

/* Control bytes escaped, and '"' and '\\' too when `quoted`. */
std::string escapeText(std::string const& text, bool quoted);

} // namespace ostrel_tool

#endif
