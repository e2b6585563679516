#include "check_lint.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <ostrel/css_frame_format.h>
#include <ostrel/dec400_util.h>
#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_welko_util.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/vo_log_common.h>

#include "pipeline_view.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphCameraUtil;
using Ostrel::IGraphConfig;
using Ostrel::nci_dec400_cmpr_get_chroma_height_div;
using Ostrel::nci_dec400_cmpr_get_chroma_stride_div;
using Ostrel::nci_dec400_cmpr_get_num_planes;
using Ostrel::nci_dec400_cmpr_get_tile_size;
using Ostrel::nci_dec400_cmprs_calc_plane_buf_size;
using Ostrel::nci_dec400_cmprs_is_tiled;

constexpr uint32_t lintFourcc(char const (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

WideSize lintCeilDiv(WideSize value, WideSize divisor) { return (value + divisor - 1) / divisor; }
WideSize lintAlignUp(WideSize value, WideSize step) { return lintCeilDiv(value, step) * step; }

/* Twice the ratio of a frame's bits to its luma's: 3 for 4:2:0, 4 for
 * 4:2:2, 6 for 4:4:4; 0 when the bits are no such multiple. */
uint64_t lintTwiceRatio(Ostrel::vo_format_t const& format)
{
    uint64_t const twice = 2 * uint64_t(format.bpp);
    return twice % format.storageBits == 0 ? twice / format.storageBits : 0;
}

/* Bytes of `width` samples of `bits` each, packed without padding. */
WideSize lintRowBytes(uint64_t width, uint64_t bits) { return lintCeilDiv(WideSize(width) * bits, 8); }

/* Frame-format types whose planes the compression block pads to 32 rows
 * (semi-planar and tiled 4:2:0); the library does not publish this column
 * of its table. */
bool lintPadsTo32Rows(unsigned type)
{
    return type == 5 || type == 7 || type == 50 || type == 52 || type == 54 || type == 56;
}

/* The compression block's layout: image planes back to back, then each
 * plane's tile-status buffer at the next 4 KiB. The library divides the
 * height and the stride of the chroma planes rounding down, which loses
 * the last chroma row (and byte) of an odd size; here they round up. */
bool neededCompressedBytes(Ostrel::vo_format_t const& format, uint64_t width, uint64_t height, uint64_t bpl,
                           WideSize& needed)
{
    vo_css_frame_format_type type;
    if (fourcc_to_css_frame_format(format.fourcc, &type, nullptr, nullptr) != 0)
        return false; /* flagged compressed, but the block has no layout for it */
    bool const tnr = format.fourcc == lintFourcc("CT12");
    bool const tiled = nci_dec400_cmprs_is_tiled(type);
    unsigned const planes = std::min(nci_dec400_cmpr_get_num_planes(type), 3u);
    bool const pad = lintPadsTo32Rows(type);
    WideSize const stride = std::max<WideSize>(bpl, lintRowBytes(width, format.storageBits));
    WideSize const chromaStride = lintCeilDiv(stride, std::max(nci_dec400_cmpr_get_chroma_stride_div(type), 1u));
    WideSize const chromaRows = lintCeilDiv(height, std::max(nci_dec400_cmpr_get_chroma_height_div(type), 1u));
    WideSize images[3] = {};
    WideSize statuses[3] = {};
    WideSize total = 0;
    for (unsigned plane = 0; plane < planes; ++plane) {
        unsigned const tile = nci_dec400_cmpr_get_tile_size(type, format.bitDepth, plane, tnr);
        if (tile == 0)
            return false;
        /* The bits of status one tile takes, as the library counts them:
         * a plane of eight tiles has eight tiles' bits in as many bytes. */
        unsigned bitsPerTile = 0;
        nci_dec400_cmprs_calc_plane_buf_size(tile, 8, tile, tiled, nullptr, &bitsPerTile);
        WideSize const rows = plane == 0 ? WideSize(height) : chromaRows;
        images[plane] = (plane == 0 ? stride : chromaStride) * (pad ? lintAlignUp(rows, 32) : rows);
        statuses[plane] = (bitsPerTile * (images[plane] / tile) + 7) / 8;
        total += images[plane];
    }
    WideSize offset = lintAlignUp(total, 4096);
    for (unsigned plane = 1; plane < planes; ++plane)
        offset = lintAlignUp(offset + statuses[plane - 1], 4096);
    needed = lintAlignUp(offset + statuses[planes - 1], 4096);
    return planes > 0;
}

/* Formats without planes. Whole pixels per row, as a rule; a packed 4:2:0
 * row is a luma row, and a chroma row follows every second one (the last
 * one too at an odd height); the line-interleaved 4:2:0 layout keeps two
 * lines, luma and chroma, per row of the stride. */
bool neededPackedBytes(Ostrel::vo_format_t const& format, uint64_t width, uint64_t height, uint64_t bpl,
                       WideSize& needed)
{
    uint64_t const twiceRatio = lintTwiceRatio(format);
    bool const yuv420 = format.type == "YUV" && twiceRatio == 3;
    if (format.type == "YUV" && twiceRatio == 0)
        return false;
    if (yuv420 && format.layoutParam == 1) {
        WideSize const stride = std::max<WideSize>(bpl, lintRowBytes(2 * WideSize(width), format.bpp));
        needed = stride * lintCeilDiv(height, 2);
        return true;
    }
    if (format.layoutParam != 0)
        return false;
    if (yuv420) {
        WideSize const stride = std::max<WideSize>(bpl, lintRowBytes(width, format.storageBits));
        needed = stride * (height + lintCeilDiv(height, 2));
        return true;
    }
    needed = std::max<WideSize>(bpl, lintRowBytes(width, format.bpp)) * height;
    return true;
}

bool neededPlanarBytes(Ostrel::vo_format_t const& format, uint64_t width, uint64_t height, uint64_t bpl,
                       WideSize& needed)
{
    WideSize const stride = std::max<WideSize>(bpl, lintRowBytes(width, format.storageBits));
    uint32_t const code = format.fourcc;
    if (code == lintFourcc("TILE") || code == lintFourcc("T010") || code == lintFourcc("T012")) {
        needed = (lintAlignUp(height, 32) + lintAlignUp(lintCeilDiv(height, 2), 32)) * stride;
        return true;
    }
    switch (lintTwiceRatio(format)) {
    case 3: needed = stride * (height + lintCeilDiv(height, 2)); return true;
    case 4: needed = stride * height * 2; return true;
    case 6: needed = stride * height * 3; return true;
    default: return false;
    }
}

std::string lintHex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

/* Every port of the result graph, in tree order; the walk keeps its own
 * stack. */
std::vector<IGraphConfig const*> lintPortsOf(IGraphConfig const& graph)
{
    std::vector<IGraphConfig const*> ports;
    std::vector<Ostrel::GraphConfigNode const*> stack;
    if (auto const* root = dynamic_cast<Ostrel::GraphConfigNode const*>(&graph))
        stack.push_back(root);
    while (!stack.empty()) {
        Ostrel::GraphConfigNode const* const node = stack.back();
        stack.pop_back();
        std::vector<Ostrel::GraphConfigNode const*> children;
        for (auto const& entry : *node)
            if (entry.second && entry.second->type == Ostrel::ITEM_NODE)
                children.push_back(static_cast<Ostrel::GraphConfigNode const*>(entry.second));
        if (node != &graph && hasType(*node, "port"))
            ports.push_back(node);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return ports;
}

/* The sensor frame parameters: the library names each field it had to
 * cut, with the value it computed and the value it stored. */
void lintFrameParams(IGraphConfig const& graph, LibraryMessages& messages, std::vector<LintFinding>& findings)
{
    messages.clear();
    vo_welko_frame_params params{};
    std::shared_ptr<const IGraphConfig> const borrowed(&graph, [](IGraphConfig const*) {});
    if (Ostrel::GraphWelkoUtil::getSensorFrameParams(params, borrowed) != OSTREL_ERR_DATA)
        return;
    static std::string const kPrefix = "Frame parameter ";
    for (LibraryMessages::Message const& message : messages.messages())
        if (message.level == VO_LOG_COMMON_ERROR && message.text.compare(0, kPrefix.size(), kPrefix) == 0)
            findings.push_back({"frame_params", "sensor frame parameter " + message.text.substr(kPrefix.size())});
}

void lintBufferSize(IGraphConfig const& port, std::vector<LintFinding>& findings)
{
    uint32 enabled = 0, uid = 0, width = 0, height = 0, code = 0, bpl = 0, bpp = 0;
    if (GraphCameraUtil::portGetFormat(&port, enabled, uid, width, height, code, bpl, bpp) != OSTREL_OK ||
        enabled == 0 || code == 0)
        return;
    Ostrel::vo_format_t format;
    if (Ostrel::OstrelFormats::getFormatByFourcc(code, format) != OSTREL_OK)
        return;
    WideSize needed = 0;
    if (!neededFrameBytes(format, width, height, bpl, needed))
        return;
    unsigned const size = Ostrel::OstrelFormats::calculateBufferSize(format, width, height, bpl, nullptr, nullptr);
    if (size >= needed)
        return;
    findings.push_back({"buffer_size", escapeText(GraphCameraUtil::print(&port), false) + ": " + format.name + " " +
                                           std::to_string(width) + "x" + std::to_string(height) + ", stride " +
                                           std::to_string(bpl) + ": frame size " + std::to_string(size) + " where " +
                                           sizeText(needed) + " bytes are needed"});
}

/* Port identity codes carry pg_id in their upper 16 bits and the port id
 * added to a tag in the lower 16: a wider pg_id is cut, a wider id carries
 * into pg_id, and two ports end up with one code. */
void lintPortIdentities(std::vector<IGraphConfig const*> const& ports, std::vector<LintFinding>& findings)
{
    std::map<uint32_t, IGraphConfig const*> seen;
    std::map<IGraphConfig const*, bool> ownersReported;
    for (IGraphConfig const* port : ports) {
        IGraphConfig const* const owner = port->getAncestor();
        int pgId = 0;
        int id = 0;
        uint32 ownerCode = 0, portCode = 0;
        if (!owner || owner->getValue(OSTREL_KEY_PG_ID, pgId) != OSTREL_OK ||
            port->getValue(OSTREL_KEY_ID, id) != OSTREL_OK ||
            GraphCameraUtil::portGetFourCCInfo(port, ownerCode, portCode) != OSTREL_OK)
            continue;
        std::string const name = escapeText(GraphCameraUtil::print(port), false);
        if ((pgId < 0 || pgId > 0xffff) && !ownersReported[owner]) {
            ownersReported[owner] = true;
            findings.push_back({"port_identity", escapeText(GraphCameraUtil::print(owner), false) + ": pg_id " +
                                                     std::to_string(pgId) +
                                                     " does not fit 16 bits; its ports' codes carry " +
                                                     std::to_string(ownerCode >> 16) + " instead"});
        }
        if (id < 0 || uint64_t(ownerCode & 0xffff) + uint32_t(id) > 0xffff)
            findings.push_back({"port_identity", name + ": id " + std::to_string(id) +
                                                     " passes the 16 bits of its identity code " + lintHex(portCode)});
        auto const inserted = seen.emplace(portCode, port);
        if (!inserted.second)
            findings.push_back(
                {"port_identity", name + ": identity code " + lintHex(portCode) + " is also that of " +
                                      escapeText(GraphCameraUtil::print(inserted.first->second), false)});
    }
}

} // namespace

bool neededFrameBytes(Ostrel::vo_format_t const& format, uint64_t width, uint64_t height, uint64_t bpl,
                      WideSize& needed)
{
    if (format.storageBits == 0)
        return false;
    if (format.isCompressed)
        return neededCompressedBytes(format, width, height, bpl, needed);
    if (format.planes.empty())
        return neededPackedBytes(format, width, height, bpl, needed);
    return format.layoutParam == 0 && neededPlanarBytes(format, width, height, bpl, needed);
}

std::vector<LintFinding> lintResultGraph(IGraphConfig const& graph, LibraryMessages& messages)
{
    std::vector<LintFinding> findings;
    lintFrameParams(graph, messages, findings);
    std::vector<IGraphConfig const*> const ports = lintPortsOf(graph);
    for (IGraphConfig const* port : ports)
        lintBufferSize(*port, findings);
    lintPortIdentities(ports, findings);
    messages.clear();
    return findings;
}

} // namespace ostrel_tool
