/* Second opinion on a graph file the library refused: the library only
 * reports that its XML parse failed, so the tool reads the file again to
 * say what is wrong and where. */
#ifndef OSTREL_TOOL_XML_DIAGNOSIS_H
#define OSTREL_TOOL_XML_DIAGNOSIS_H

#include <string>

namespace ostrel_tool {

/* Reads `path` the way the library does (plain, or gzip when `gzip`) and
 * describes the first problem, e.g. "malformed XML: mismatched tag at line
 * 3, column 5" or "corrupt gzip data: ...". Empty when it finds none. */
std::string diagnoseGraphFile(std::string const& path, bool gzip);

} // namespace ostrel_tool

#endif
