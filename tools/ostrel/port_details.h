/* What `ostrel graph` says about one port (or virtual sink) below its
 * name, in the text print and in the DOT labels alike. */
#ifndef OSTREL_TOOL_PORT_DETAILS_H
#define OSTREL_TOOL_PORT_DETAILS_H

#include <string>
#include <vector>

#include <ostrel/graph_config.h>

#include "frame_size.h"

namespace ostrel_tool {

/* What the port says of its buffers, and what the library resolves for it. */
struct PortBuffers {
    bool hasWidth = false;
    bool hasHeight = false;
    bool hasBpp = false;
    int width = 0;
    int height = 0;
    int bpp = 0;
    std::string format; /* the port's own `format`, empty without */

    /* The allocation: the format the library resolves (through the peer and
     * the default when the port names none), stride and frame size, with
     * the tile-status planes of compressed formats. False for ports the
     * library cannot resolve or that are switched off. */
    bool resolved = false;
    std::string resolvedFormat;
    unsigned stride = 0;
    unsigned frameSize = 0;
    struct TileStatus {
        int plane;
        unsigned offset;
        unsigned size;
    };
    std::vector<TileStatus> tileStatus;
    TrueFrameSize trueFrameSize; /* what the frame takes, beside frameSize */
};

PortBuffers portBuffers(Ostrel::IGraphConfig const& port);

/* The warning when the resolved frame size is not what the frame takes
 * (see frame_size.h), naming the port as `frame`; empty otherwise. */
std::string bufferSizeWarning(std::string const& frame, PortBuffers const& buffers);

/* One line per fact about the port's buffers, plain text (not escaped),
 * none when the port holds none of them. A new kind of detail (such as the
 * resolved format with its stride and buffer size) is one more line here,
 * and both prints show it. */
std::vector<std::string> portDetailLines(Ostrel::IGraphConfig const& port);
std::vector<std::string> portDetailLines(PortBuffers const& buffers);

} // namespace ostrel_tool

#endif
