/* Port formats: what the host needs to allocate a port's buffers, the
 * format a peer carries, and writing a format into the graph. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/ostrel_formats.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

char const kDefaultFormat[] = "YUV420_8_SP";

/* Reads `key` from the port or, when the port lacks it, from its peer.
 * False when neither has it (a port without a reachable peer included). */
template <typename Value> bool readPortOrPeer(IGraphConfig const* port, uint32 key, Value& value)
{
    if (port->getValue(key, value) == OSTREL_OK)
        return true;
    IGraphConfig* peer = nullptr;
    if (GraphCameraUtil::portGetPeer(port, &peer) != OSTREL_OK || peer->getValue(key, value) != OSTREL_OK)
        return false;
    OSTREL_LOG(VO_LOG_COMMON_INFO, "Using the peer's attribute value");
    return true;
}

/* The four-character code spelt by the first four characters of `text`,
 * first character high, missing characters 0. Each character counts as a
 * signed byte, so a byte from 0x80 up sets every bit above its own; the
 * shifts are done unsigned to keep that pattern well defined. */
uint32 fourccFromText(std::string const& text)
{
    uint32 code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        signed char const c = i < text.size() ? static_cast<signed char>(text[i]) : 0;
        uint32 const widened = static_cast<uint32>(static_cast<int32_t>(c));
        code |= widened << (8 * (3 - i));
    }
    return code;
}

/* Resolves a format text: by name, then by its code (written to `fourcc`),
 * then the default. The status of the last look-up. */
ostrel_status_t resolveFormat(std::string const& text, vo_format_t& format, uint32& fourcc)
{
    if (OstrelFormats::getFormatByName(text, format) == OSTREL_OK)
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't find format %s from the formats XML. Fallback to fourcc.",
               text.c_str());
    fourcc = fourccFromText(text);
    if (OstrelFormats::getFormatByFourcc(fourcc, format) == OSTREL_OK)
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't find  format by fourcc. Try defaulting to YUV420_8_SP(NV12)");
    ostrel_status_t const status = OstrelFormats::getFormatByName(kDefaultFormat, format);
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't find default format YUV420_8_SP from the formats XML.");
    return status;
}

/* Reads a non-negative size attribute. Found and negative gives
 * OSTREL_ERR_GENERAL; not found sets `missing`. */
ostrel_status_t readSize(IGraphConfig const* port, uint32 key, uint32& out, bool& missing)
{
    int value = 0;
    if (!readPortOrPeer(port, key, value)) {
        OSTREL_LOG(VO_LOG_COMMON_INFO, "Could not find port format info: %s", ItemUID::key2str(key));
        missing = true;
        return OSTREL_OK;
    }
    if (value < 0)
        return OSTREL_ERR_GENERAL;
    out = static_cast<uint32>(value);
    return OSTREL_OK;
}

} // namespace

ostrel_status_t GraphCameraUtil::portGetFormat(IGraphConfig const* port, uint32& enabled, uint32& uid, uint32& width,
                                               uint32& height, uint32& fourcc, uint32& bpl, uint32& bpp)
try {
    common::Entry const entryScope;
    ostrel_status_t status = portGetInfo(port, enabled, uid);
    if (status != OSTREL_OK)
        return status;
    if (enabled == 0)
        return OSTREL_OK;

    /* Missing parts are tolerated until the end, so that the caller gets
     * whatever could be resolved. */
    bool missing = false;
    if ((status = readSize(port, OSTREL_KEY_WIDTH, width, missing)) != OSTREL_OK ||
        (status = readSize(port, OSTREL_KEY_HEIGHT, height, missing)) != OSTREL_OK)
        return status;

    std::string formatText;
    if (!readPortOrPeer(port, OSTREL_KEY_FORMAT, formatText)) {
        OSTREL_LOG(VO_LOG_COMMON_INFO, "Could not find port format info. port: %s", print(port).c_str());
        missing = true;
    } else {
        OstrelFormats::initOstrelFormats();
        vo_format_t format;
        if ((status = resolveFormat(formatText, format, fourcc)) != OSTREL_OK)
            return status;
        fourcc = format.fourcc;
        bpp = format.bpp;
        bpl = OstrelFormats::getBpl(format, width);
        OSTREL_LOG(VO_LOG_COMMON_INFO, "bpl set to %d for %s", static_cast<int>(bpl), format.name.c_str());
    }

    int settingsBpl = 0;
    if (readPortOrPeer(port, OSTREL_KEY_BPL, settingsBpl)) {
        OSTREL_LOG(VO_LOG_COMMON_INFO, "Overwriting bpl(%d) from settings %d", static_cast<int>(bpl), settingsBpl);
        if (settingsBpl < 0)
            return OSTREL_ERR_GENERAL;
        bpl = static_cast<uint32>(settingsBpl);
    }

    /* A private port's configuration may be incomplete by design. */
    int isPrivate = 0;
    if (readPortOrPeer(port, OSTREL_KEY_PRIVATE, isPrivate) && isPrivate == 1)
        return OSTREL_OK;
    if (missing) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Part of the port configuration is missing!");
        return OSTREL_ERR_GENERAL;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

std::string GraphCameraUtil::portGetPeerFormat(IGraphConfig const* port)
try {
    common::Entry const entryScope;
    IGraphConfig* peer = nullptr;
    if (portGetPeer(port, &peer) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find peer port - Fix your graph");
        return std::string();
    }
    OSTREL_LOG(VO_LOG_COMMON_INFO, "port: %s, peer: %s", print(port).c_str(), print(peer).c_str());

    OstrelFormats::initOstrelFormats();
    /* The peer's own peer is usually the port itself; it still counts as
     * the peer side's value. */
    std::string formatText;
    if (!readPortOrPeer(peer, OSTREL_KEY_FORMAT, formatText)) {
        OSTREL_LOG(VO_LOG_COMMON_INFO, "Could not find port format info. port: %s", print(peer).c_str());
        return std::string();
    }
    vo_format_t format;
    if (OstrelFormats::getFormatByName(formatText, format) != OSTREL_OK) {
        (void)OstrelFormats::getFormatByName(kDefaultFormat, format);
        OSTREL_LOG(VO_LOG_COMMON_ERROR,
                   "Error: Couldn't find format %s from the formats XML.Try defaulting to YUV420_8_SP(NV12)",
                   formatText.c_str());
    }
    OSTREL_LOG(VO_LOG_COMMON_INFO, "Getting port info for %s, format %s", print(port).c_str(), format.name.c_str());
    return format.name;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, std::string());
}

ostrel_status_t GraphCameraUtil::applyFormat(IGraphConfig const* port, std::string const& format)
try {
    common::Entry const entryScope;
    IGraphConfig* peer = nullptr;
    if (portGetPeer(port, &peer) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "couldn't find peer for %s", print(port).c_str());
        return OSTREL_ERR_DATA;
    }
    ostrel_status_t const status = peer->setValue(OSTREL_KEY_FORMAT, format);
    if (status == OSTREL_OK || status == OSTREL_ERR_NO_ENTRY)
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Couldn't set format %s for %s", format.c_str(), print(port).c_str());
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
