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
#include "frame_size.h"

namespace ostrel_tool {

/* One finding; `kind` is the JSON's warning kind. */
struct LintFinding {
    std::string kind;
    std::string text;
};

/* The bytes one frame of `format` needs at `width` x `height` with rows of
 * `bpl` bytes (wider rows when `bpl` is too short for a row of pixels),
 * without the roundings down and the 32-bit arithmetic of the library's
 * buffer size. Compressed frames take the compression block's layout with
 * chroma rows and strides rounded up; packed 4:2:0 frames take a luma row
 * and half a chroma row per line, chroma rows rounded up. False for the
 * layouts this does not model (the vector and line-interleaved Bayer
 * formats, and a compressed format the block has no layout for). */
bool neededFrameBytes(Ostrel::vo_format_t const& format, uint64_t width, uint64_t height, uint64_t bpl,
                      WideSize& needed);

/* Every finding in the result graph `graph`. `messages` collects the
 * library's messages meanwhile; it is cleared first. */
std::vector<LintFinding> lintResultGraph(Ostrel::IGraphConfig const& graph, LibraryMessages& messages);

} // namespace ostrel_tool

#endif
