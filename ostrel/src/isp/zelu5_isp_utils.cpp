/* Generation 5: the extra kernel setting while stabilisation is off, and
 * formats written into a program group's ports. */
#include <string>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/isp_utils.h>
#include <ostrel/node_iterator.h>
#include <ostrel/ostrel_formats.h>
#include <ostrel/vo_isp_kernel_records.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

/* The kernel that generation 5 runs only with stabilisation on. */
constexpr uint32 kDvsOnlyKernelUuid = 37235;

/* The compressed formats written into a program group's ports: its inputs
 * read planar compressed, its temporal noise reduction ports keep their
 * own compressed layout. */
constexpr uint32 kCompressedInputFourcc = 0x43495955; /* CIYU, YUV420_8_PL_C */
constexpr uint32 kCompressedTnrFourcc = 0x43543132;   /* CT12, YUV420_8_SP_C_TNR */

/* Sets `format` on `node`; a node without a settable `format` is left as
 * it is. A refusal is logged with `reported`, the format the caller was
 * asked to apply. */
int setFormat(IGraphConfig& node, std::string const& format, std::string const& reported)
{
    int const status = node.setValue(OSTREL_KEY_FORMAT, format);
    if (status == OSTREL_OK || status == OSTREL_ERR_NO_ENTRY)
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Couldn't set format %s for %s", reported.c_str(),
               GraphCameraUtil::print(&node).c_str());
    return status;
}

bool isTnrPort(IGraphConfig const& port)
{
    std::string const name = port.getName();
    return name == "tnr_output" || name == "tnr_input";
}

/* The peer of `port`, logged when there is none. */
int peerForFormat(const IGraphConfig* port, IGraphConfig** peer)
{
    int const status = GraphCameraUtil::portGetPeer(port, peer);
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "couldn't find peer for %s, cannot apply format.",
                   GraphCameraUtil::print(port).c_str());
    return status;
}

} // namespace

Zelu5IspUtils::~Zelu5IspUtils() = default;

int Zelu5IspUtils::getKernelConfigurations(std::vector<KernelConfigContainer>& configs)
try {
    common::Entry const entryScope;
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ostrel isp utils uninitialized");
        return OSTREL_ERR_GENERAL;
    }
    if (getZeluVersion() != GDF_VERSION_ZELU5 || isDvsEnabled())
        return OSTREL_OK;
    KernelConfigContainer config{};
    config.flags = KERNEL_CONFIG_ENABLE_VALID;
    config.kernel_uuid = kDvsOnlyKernelUuid;
    config.enable = VO_ISP_KERNEL_DISABLED;
    configs.push_back(config);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int Zelu5IspUtils::applyFormat(const IGraphConfig* port, const std::string& format)
try {
    common::Entry const entryScope;
    IGraphConfig* peer = nullptr;
    int const status = peerForFormat(port, &peer);
    if (status != OSTREL_OK)
        return status;
    return setFormat(*peer, format, format);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int Zelu5IspUtils::applyCompression(const IGraphConfig* port, const std::string& format)
try {
    common::Entry const entryScope;
    if (!OstrelFormats::isCompressedFormat(format)) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Trying to apply compression with non-compressed format %s", format.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig* peer = nullptr;
    int status = peerForFormat(port, &peer);
    if (status != OSTREL_OK)
        return status;
    IGraphConfig* const group = peer->getAncestor();
    if (!tree::isKind(group, OSTREL_KEY_PROGRAM_GROUP))
        return OSTREL_ERR_DATA;

    OstrelFormats::initOstrelFormats();
    vo_format_t inputRow;
    if ((status = OstrelFormats::getFormatByFourcc(kCompressedInputFourcc, inputRow)) != OSTREL_OK)
        return status;
    NodeIterator it(group);
    while (IGraphConfig* const member = it.iterateByType(OSTREL_KEY_PORT)) {
        if (GraphCameraUtil::portGetDirection(member) == 0 && tree::readIntOr(*member, OSTREL_KEY_PRIVATE, 0) == 0)
            applyFormat(member, inputRow.name);
        if (isTnrPort(*member)) {
            vo_format_t tnrRow;
            if ((status = OstrelFormats::getFormatByFourcc(kCompressedTnrFourcc, tnrRow)) != OSTREL_OK)
                return status;
            if ((status = setFormat(*member, tnrRow.name, format)) != OSTREL_OK)
                return status;
        }
    }
    return setFormat(*peer, format, format);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
