/* The frame size the library answers is 32-bit arithmetic, as hosts
 * compute it; past 32 bits it wraps and still looks like an answer. The
 * tools put the size the frame really takes beside it, and warn when the
 * two differ. */
#ifndef OSTREL_TOOL_FRAME_SIZE_H
#define OSTREL_TOOL_FRAME_SIZE_H

#include <cstdint>
#include <string>

#include <ostrel/ostrel_formats.h>

namespace ostrel_tool {

/* What a frame of `height` rows of `stride` bytes really takes, by the
 * same rule as the library's buffer size but without 32-bit arithmetic.
 * For compressed layouts only a floor is known (the rows alone);
 * `atLeast` says so. */
__extension__ typedef unsigned __int128 WideSize; /* 2^32 rows of 2^32 bytes, times 1.5 */
struct TrueFrameSize {
    WideSize bytes = 0;
    bool atLeast = false;
};

/* The decimal text of a size. */
std::string sizeText(WideSize bytes);

/* `compressedLayout`: the library sized the frame with its compressed
 * layout (it wrote tile-status planes). */
TrueFrameSize trueFrameSize(Ostrel::vo_format_t const& format, uint64_t height, uint64_t stride, bool compressedLayout);

/* The warning for a library answer of `answered` bytes, empty when it is
 * the true size (or, for a floor, when the floor fits 32 bits). `frame`
 * names the frame ("NV12 1920x1080", "sensor:port_0"). */
std::string frameSizeWarning(std::string const& frame, unsigned answered, TrueFrameSize const& size);

} // namespace ostrel_tool

#endif
