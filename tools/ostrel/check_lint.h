/* What `ostrel check` finds in a result graph that was built: answers the
 * library gives with status OK that cannot be right for a driver or an
 * image-quality library (frame parameters cut to their fields, buffers
 * smaller than the image, port identity codes that collide). */
#ifndef OSTREL_TOOL_CHECK_LINT_H
#define OSTREL_TOOL_CHECK_LINT_H

#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_formats.h>

#include "cli.h"

namespace ostrel_tool {

/* One finding; `kind` is the JSON's warning kind. */
struct LintFinding {
    std::string kind;
    std::string text;
};

/* The bytes one frame of `format` needs at `width` x `height` with rows of
 * `bpl` bytes (wider rows when `bpl` is too short for a row of pixels), in
 * 64 bits. False for the layouts this does not model (compressed, vector,
 * line-interleaved and packed 4:2:0 formats). */
bool neededFrameBytes(Ostrel::vo_format_t const& format, uint64_t width, uint64_t height, uint64_t bpl,
                      uint64_t& needed);

/* Every finding in the result graph `graph`. `messages` collects the
 * library's messages meanwhile; it is cleared first. */
std::vector<LintFinding> lintResultGraph(Ostrel::IGraphConfig const& graph, LibraryMessages& messages);

} // namespace ostrel_tool

#endif
