/*
 * Reads what a port states about its buffers (width, height, bpp and format) and asks the library
 * to resolve its allocation. The port's fourcc comes through GraphCameraUtil and its entry in the
 * format table through OstrelFormats, from which the buffer size, the tile-status planes and the
 * true frame size are worked out. portBuffers fills a PortBuffers once; portDetailLines and
 * bufferSizeWarning then only read that struct.
 */
#include "port_details.h"

#include <ostrel/graph_camera_util.h>
#include <ostrel/ostrel_formats.h>
#include <ostrel/ostrel_keys.h>

namespace ostrel_tool {

namespace {

// Any failure leaves `resolved` false and the allocation fields at their defaults, so a port
// switched off or with no fourcc looks the same as one the library cannot resolve.
void readAllocation(Ostrel::IGraphConfig const& port, PortBuffers& buffers)
{
    uint32 enabled = 1;
    uint32 uid = 0;
    uint32 width = 0;
    uint32 height = 0;
    uint32 fourcc = 0;
    uint32 bpl = 0;
    uint32 bpp = 0;
    if (Ostrel::GraphCameraUtil::portGetFormat(&port, enabled, uid, width, height, fourcc, bpl, bpp) != OSTREL_OK ||
        enabled == 0 || fourcc == 0)
        return;
    Ostrel::vo_format_t format;
    if (Ostrel::OstrelFormats::getFormatByFourcc(fourcc, format) != OSTREL_OK)
        return;
    /* The size rules leave the arrays alone for codes without a compressed
     * layout; a marker that survives the call shows there is none. */
    unsigned constexpr kNotWritten = 0xFFFFFFFFu;
    unsigned offsets[3] = {kNotWritten, kNotWritten, kNotWritten};
    unsigned sizes[3] = {kNotWritten, kNotWritten, kNotWritten};
    buffers.resolved = true;
    buffers.resolvedFormat = format.name;
    buffers.stride = bpl;
    buffers.frameSize = Ostrel::OstrelFormats::calculateBufferSize(format, width, height, bpl, offsets, sizes);
    // Only the first offset is checked: if it was written the format has a compressed layout, and
    // planes whose size is 0 are then left out of tileStatus.
    bool const compressedLayout = offsets[0] != kNotWritten;
    for (int plane = 0; compressedLayout && plane < 3; ++plane)
        if (sizes[plane] != 0)
            buffers.tileStatus.push_back({plane, offsets[plane], sizes[plane]});
    // A bpl of 0 means the port gave no stride, so the stride the format implies for the width is
    // used for the true size, while buffers.stride keeps the 0.
    unsigned const stride = bpl != 0 ? bpl : Ostrel::OstrelFormats::getBpl(format, width);
    buffers.trueFrameSize = trueFrameSize(format, height, stride, compressedLayout);
}

} // namespace

PortBuffers portBuffers(Ostrel::IGraphConfig const& port)
{
    PortBuffers buffers;
    // Each flag records whether its key was read, so a port may report a height without a width; a
    // missing value stays 0.
    buffers.hasWidth = port.getValue(OSTREL_KEY_WIDTH, buffers.width) == OSTREL_OK;
    buffers.hasHeight = port.getValue(OSTREL_KEY_HEIGHT, buffers.height) == OSTREL_OK;
    buffers.hasBpp = port.getValue(OSTREL_KEY_BPP, buffers.bpp) == OSTREL_OK;
    if (port.getValue(OSTREL_KEY_FORMAT, buffers.format) != OSTREL_OK)
        buffers.format.clear();
    readAllocation(port, buffers);
    return buffers;
}

std::vector<std::string> portDetailLines(PortBuffers const& buffers)
{
    std::vector<std::string> lines;
    /* "4208x3120, BGGR_10, 10 bpp" with whatever of it the port holds. */
    std::vector<std::string> parts;
    // A missing side prints as "?", so a port that holds only a height of 3120 gives "?x3120".
    if (buffers.hasWidth || buffers.hasHeight)
        parts.push_back((buffers.hasWidth ? std::to_string(buffers.width) : "?") + "x" +
                        (buffers.hasHeight ? std::to_string(buffers.height) : "?"));
    if (!buffers.format.empty())
        parts.push_back(buffers.format);
    if (buffers.hasBpp)
        parts.push_back(std::to_string(buffers.bpp) + " bpp");
    std::string line;
    for (std::string const& part : parts)
        line += (line.empty() ? "" : ", ") + part;
    if (!line.empty())
        lines.push_back(line);

    // For example: "buffer: NV12, stride 4224, frame N bytes", followed by one "tile status" part
    // per compressed plane.
    if (buffers.resolved) {
        line = "buffer: " + buffers.resolvedFormat + ", stride " + std::to_string(buffers.stride) + ", frame " +
               std::to_string(buffers.frameSize) + " bytes";
        for (PortBuffers::TileStatus const& tile : buffers.tileStatus)
            line += ", tile status " + std::to_string(tile.plane) + " at " + std::to_string(tile.offset) + " (" +
                    std::to_string(tile.size) + ")";
        lines.push_back(line);
    }
    return lines;
}

std::string bufferSizeWarning(std::string const& frame, PortBuffers const& buffers)
{
    // Without a resolved allocation there are no sizes to compare, so there is no warning.
    return buffers.resolved ? frameSizeWarning(frame, buffers.frameSize, buffers.trueFrameSize) : std::string();
}

std::vector<std::string> portDetailLines(Ostrel::IGraphConfig const& port)
{
    return portDetailLines(portBuffers(port));
}

} // namespace ostrel_tool
