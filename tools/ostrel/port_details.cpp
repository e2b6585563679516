#include "port_details.h"

#include <ostrel/graph_camera_util.h>
#include <ostrel/ostrel_formats.h>
#include <ostrel/ostrel_keys.h>

namespace ostrel_tool {

namespace {

/* "4208x3120, BGGR_10, 10 bpp" with whatever of it the port holds. */
std::string bufferLine(Ostrel::IGraphConfig const& port)
{
    std::vector<std::string> parts;
    int width = 0;
    int height = 0;
    bool const hasWidth = port.getValue(OSTREL_KEY_WIDTH, width) == OSTREL_OK;
    bool const hasHeight = port.getValue(OSTREL_KEY_HEIGHT, height) == OSTREL_OK;
    if (hasWidth || hasHeight)
        parts.push_back((hasWidth ? std::to_string(width) : "?") + "x" + (hasHeight ? std::to_string(height) : "?"));
    std::string format;
    if (port.getValue(OSTREL_KEY_FORMAT, format) == OSTREL_OK && !format.empty())
        parts.push_back(format);
    int bpp = 0;
    if (port.getValue(OSTREL_KEY_BPP, bpp) == OSTREL_OK)
        parts.push_back(std::to_string(bpp) + " bpp");

    std::string line;
    for (std::string const& part : parts)
        line += (line.empty() ? "" : ", ") + part;
    return line;
}

/* What a HAL allocates for the port: the format the library resolves
 * (through the peer and the default when the port names none), the stride
 * and the frame size, with the tile-status planes of compressed formats.
 * Empty for ports the library cannot resolve or that are switched off. */
std::string allocationLine(Ostrel::IGraphConfig const& port)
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
        return "";
    Ostrel::vo_format_t format;
    if (Ostrel::OstrelFormats::getFormatByFourcc(fourcc, format) != OSTREL_OK)
        return "";
    unsigned offsets[3] = {0, 0, 0};
    unsigned sizes[3] = {0, 0, 0};
    unsigned const frame = Ostrel::OstrelFormats::calculateBufferSize(format, width, height, bpl, offsets, sizes);
    std::string line = "buffer: " + format.name + ", stride " + std::to_string(bpl) + ", frame " +
                       std::to_string(frame) + " bytes";
    for (int plane = 0; plane < 3; ++plane)
        if (sizes[plane] != 0)
            line += ", tile status " + std::to_string(plane) + " at " + std::to_string(offsets[plane]) + " (" +
                    std::to_string(sizes[plane]) + ")";
    return line;
}

} // namespace

std::vector<std::string> portDetailLines(Ostrel::IGraphConfig const& port)
{
    std::vector<std::string> lines;
    std::string const buffer = bufferLine(port);
    if (!buffer.empty())
        lines.push_back(buffer);
    std::string const allocation = allocationLine(port);
    if (!allocation.empty())
        lines.push_back(allocation);
    return lines;
}

} // namespace ostrel_tool
