/* Port formats: what a port's buffers need (size, code, stride, bpp) with
 * the peer fallback of every attribute and the format fallback chain, the
 * format of a peer, and writing a format into the graph. */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

/* One attribute to put on a port: an integer, or a text when `text` is set. */
struct Attr {
    uint32 key;
    int number;
    char const* text;
};
// S leaves `number` at 0; put() chooses the text form only by whether `text` is non-null.
Attr I(uint32 key, int value) { return {key, value, nullptr}; }
Attr S(uint32 key, char const* value) { return {key, 0, value}; }

// Adds each attribute to the port in order: text as a std::string, everything else as an int.
void put(GraphConfigNode& port, std::vector<Attr> const& attrs)
{
    for (Attr const& a : attrs) {
        if (a.text)
            port.addValue(a.key, std::string(a.text));
        else
            port.addValue(a.key, a.number);
    }
}

/* Caller values that an output keeps when the call does not write it. */
constexpr uint32 K = 7777;
/* isp (pg_id 1) port out (id 3) is the port asked about. */
constexpr uint32 kUid = (1u << 16 | 0x4730u) + 3u;
// Every NV12 row expects this code, whether it is reached by name, by the code itself or by the
// default.
constexpr uint32 kNv12 = 0x4E563132;

/* Two program groups whose ports isp:out and post:in are each other's peer. */
class PortFormatTest : public CameraGraphTestBase {
protected:
    // Each call builds a fresh root, so cases share nothing. With `linked` false the port names no
    // peer while the peer still names the port, and the tests then expect that no peer is found.
    void build(std::vector<Attr> const& portAttrs, std::vector<Attr> const& peerAttrs, bool linked = true)
    {
        root.reset(new GraphConfigNode());
        GraphConfigNode* const isp = addNamed(*root, "isp", "program_group");
        isp->addValue(OSTREL_KEY_PG_ID, 1);
        port = addPort(*isp, "out", 3, 1, linked ? "post:in" : "");
        GraphConfigNode* const post = addNamed(*root, "post", "program_group");
        post->addValue(OSTREL_KEY_PG_ID, 2);
        peer = addPort(*post, "in", 0, 0, "isp:out");
        put(*port, portAttrs);
        put(*peer, peerAttrs);
    }

    // Both pointers point into the tree owned by `root`; they are valid only until the next
    // build().
    GraphConfigNode* port = nullptr;
    GraphConfigNode* peer = nullptr;
};

// The expected status and the seven outputs of portGetFormat, with K for any output the call must
// leave unwritten.
struct FormatCase {
    char const* what;
    std::vector<Attr> portAttrs;
    std::vector<Attr> peerAttrs;
    ostrel_status_t status;
    uint32 enabled, width, height, fourcc, bpl, bpp;
    std::vector<char const*> messages; /* each must have been logged */
};

// The rows show the order in which outputs are written: enabled and uid, then width, height, the
// format with its bpp and bpl, and then the bpl setting. A failure stops there, so a negative
// width leaves everything after it at K, and a negative bpl still leaves the computed 1920.
TEST_F(PortFormatTest, ResolvesSizeFormatAndStride)
{
    uint32 const W = OSTREL_KEY_WIDTH, H = OSTREL_KEY_HEIGHT, F = OSTREL_KEY_FORMAT, B = OSTREL_KEY_BPL,
                 P = OSTREL_KEY_PRIVATE, E = OSTREL_KEY_ENABLED;
    // clang-format off
    FormatCase const cases[] = {
        {"disabled: only enabled and uid", {I(E, 0), I(W, 640), I(H, 480), S(F, "YUV420_8_SP")}, {}, OSTREL_OK,
         0, K, K, K, K, K, {}},
        {"by name", {I(W, 1920), I(H, 1080), S(F, "YUV420_10_SP")}, {}, OSTREL_OK, 1, 1920, 1080, 0x50303130,
         3840, 24, {"bpl set to 3840 for YUV420_10_SP"}},
        {"a code falls back to the code", {I(W, 1921), I(H, 1080), S(F, "NV12")}, {}, OSTREL_OK, 1, 1921, 1080,
         kNv12, 1984, 12, {"Error: Couldn't find format NV12 from the formats XML. Fallback to fourcc."}},
        {"neither name nor code takes the default", {I(W, 100), I(H, 10), S(F, "XYZW1")}, {}, OSTREL_OK, 1, 100,
         10, kNv12, 128, 12,
         {"Error: Couldn't find format XYZW1 from the formats XML. Fallback to fourcc.",
          "Could not find format with fourcc 1482250839",
          "Error: Couldn't find  format by fourcc. Try defaulting to YUV420_8_SP(NV12)"}},
        /* Characters are signed bytes: 0x80 sets every bit above its own. */
        {"signed characters", {I(W, 64), I(H, 2), S(F, "AB\x80" "C")}, {}, OSTREL_OK, 1, 64, 2, kNv12, 64, 12,
         {"Could not find format with fourcc -32701"}},
        {"short text pads with zeros", {I(W, 64), I(H, 2), S(F, "Y0")}, {}, OSTREL_OK, 1, 64, 2, kNv12, 64, 12,
         {"Could not find format with fourcc 1496317952"}},
        {"width only on the peer", {I(H, 480), S(F, "YUV420_8_SP")}, {I(W, 650)}, OSTREL_OK, 1, 650, 480, kNv12,
         704, 12, {"Using the peer's attribute value"}},
        {"the port's own value wins", {I(W, 800), I(H, 600), S(F, "YUV420_8_SP")},
         {I(W, 640), I(H, 480), S(F, "BGGR_10")}, OSTREL_OK, 1, 800, 600, kNv12, 832, 12, {}},
        {"everything on the peer", {}, {I(W, 1920), I(H, 1080), S(F, "BGGR_10"), I(B, 4000)}, OSTREL_OK, 1, 1920,
         1080, 0x42473130, 4000, 16, {"Overwriting bpl(3840) from settings 4000"}},
        {"bpl from the settings", {I(W, 1920), I(H, 1080), S(F, "YUV420_8_SP"), I(B, 4096)}, {}, OSTREL_OK, 1,
         1920, 1080, kNv12, 4096, 12, {"Overwriting bpl(1920) from settings 4096"}},
        {"negative bpl", {I(W, 1920), I(H, 1080), S(F, "YUV420_8_SP"), I(B, -1)}, {}, OSTREL_ERR_GENERAL, 1, 1920,
         1080, kNv12, 1920, 12, {}},
        {"negative width", {I(W, -1), I(H, 1080), S(F, "YUV420_8_SP")}, {}, OSTREL_ERR_GENERAL, 1, K, K, K, K, K,
         {}},
        {"negative height", {I(W, 64), I(H, -5), S(F, "YUV420_8_SP")}, {}, OSTREL_ERR_GENERAL, 1, 64, K, K, K, K,
         {}},
        {"private port without height", {I(P, 1), I(W, 640), S(F, "YUV420_8_SP")}, {}, OSTREL_OK, 1, 640, K,
         kNv12, 640, 12, {"Could not find port format info: height"}},
        {"port without height", {I(W, 640), S(F, "YUV420_8_SP")}, {}, OSTREL_ERR_GENERAL, 1, 640, K, kNv12, 640,
         12, {"Part of the port configuration is missing!"}},
        {"private peer", {I(W, 640), S(F, "YUV420_8_SP")}, {I(P, 1)}, OSTREL_OK, 1, 640, K, kNv12, 640, 12, {}},
        {"private other than 1 does not count", {I(P, 2), I(W, 640), S(F, "YUV420_8_SP")}, {}, OSTREL_ERR_GENERAL,
         1, 640, K, kNv12, 640, 12, {"Part of the port configuration is missing!"}},
        {"no format anywhere", {I(W, 640), I(H, 480)}, {}, OSTREL_ERR_GENERAL, 1, 640, 480, K, K, K,
         {"Could not find port format info. port: port[isp:out]", "Part of the port configuration is missing!"}},
        {"no format, bpl still applies", {I(W, 640), I(H, 480), I(B, 1000), I(P, 1)}, {}, OSTREL_OK, 1, 640, 480,
         K, 1000, K, {"Overwriting bpl(7777) from settings 1000"}},
    };
    // clang-format on
    for (FormatCase const& c : cases) {
        // In the NV12 rows the bpl is the width rounded up to a multiple of 64: 1921 gives 1984,
        // 650 gives 704, 800 gives 832, 100 gives 128 and 640 stays 640.
        SCOPED_TRACE(c.what);
        build(c.portAttrs, c.peerAttrs);
        LogCapture log;
        // Every output starts at K so the checks can tell written outputs from untouched ones; uid
        // is written in every row.
        uint32 enabled = K, uid = K, width = K, height = K, fourcc = K, bpl = K, bpp = K;
        // A text format is tried first as a name, then as a code built from its leading characters
        // (padded with zeros when shorter), then replaced by the default. Height may be missing
        // only when the port or its peer has private set to exactly 1.
        EXPECT_EQ(GraphCameraUtil::portGetFormat(port, enabled, uid, width, height, fourcc, bpl, bpp), c.status);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(uid, kUid);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(fourcc, c.fourcc);
        EXPECT_EQ(bpl, c.bpl);
        EXPECT_EQ(bpp, c.bpp);
        for (char const* message : c.messages)
            EXPECT_TRUE(log.contains(message)) << message;
        // A successful call must never log the missing-configuration message.
        if (c.status == OSTREL_OK) {
            EXPECT_FALSE(log.contains("Part of the port configuration is missing!"));
        }
    }
}

TEST_F(PortFormatTest, WithoutPeerOrPortNothingIsBorrowed)
{
    // The port names no peer, so the peer's width is not borrowed, and the integer format counts
    // as absent.
    build({I(OSTREL_KEY_HEIGHT, 2), I(OSTREL_KEY_FORMAT, 0)}, {I(OSTREL_KEY_WIDTH, 640)}, false);
    uint32 enabled = K, uid = K, width = K, height = K, fourcc = K, bpl = K, bpp = K;
    /* An integer where text belongs reads as no format at all. */
    EXPECT_EQ(GraphCameraUtil::portGetFormat(port, enabled, uid, width, height, fourcc, bpl, bpp), OSTREL_ERR_GENERAL);
    EXPECT_EQ(width, K);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(fourcc, K);
    EXPECT_EQ(GraphCameraUtil::portGetFormat(nullptr, enabled, uid, width, height, fourcc, bpl, bpp),
              OSTREL_ERR_ARGUMENT);
}

TEST_F(PortFormatTest, ResolvedFormatGivesTheBufferSize)
{
    /* What a host does to size a port's buffers. */
    build({I(OSTREL_KEY_WIDTH, 1920), I(OSTREL_KEY_HEIGHT, 1080), S(OSTREL_KEY_FORMAT, "YUV420_8_SP_C")}, {});
    // The resolved code is looked up again for its format description. For 1920 × 1080 this gives
    // 3141632 bytes with a second offset of 3137536, the same numbers as the CN12 row of the
    // compressed layout table.
    uint32 enabled = 0, uid = 0, width = 0, height = 0, fourcc = 0, bpl = 0, bpp = 0;
    ASSERT_EQ(GraphCameraUtil::portGetFormat(port, enabled, uid, width, height, fourcc, bpl, bpp), OSTREL_OK);
    vo_format_t format;
    ASSERT_EQ(OstrelFormats::getFormatByFourcc(fourcc, format), OSTREL_OK);
    unsigned offsets[3] = {};
    unsigned sizes[3] = {};
    EXPECT_EQ(OstrelFormats::calculateBufferSize(format, width, height, bpl, offsets, sizes), 3141632u);
    EXPECT_EQ(offsets[1], 3137536u);
}

// Only names are looked up. The result is the peer's format name, or the port's own when the peer
// has none. An unknown name becomes YUV420_8_SP, and no format on either side gives an empty
// string.
TEST_F(PortFormatTest, PeerFormatByNameOnly)
{
    struct Case {
        char const* what;
        std::vector<Attr> portAttrs;
        std::vector<Attr> peerAttrs;
        char const* name;
        char const* message;
    };
    uint32 const F = OSTREL_KEY_FORMAT;
    // clang-format off
    Case const cases[] = {
        {"the peer's format", {S(F, "BGGR_8")}, {S(F, "YUV420_8_SP_C")}, "YUV420_8_SP_C",
         "Getting port info for port[isp:out], format YUV420_8_SP_C"},
        {"the peer's peer when the peer has none", {S(F, "BGGR_8")}, {}, "BGGR_8", "Using the peer's attribute value"},
        /* No code is tried: CN12 would be YUV420_8_SP_C. */
        {"a code is not tried", {}, {S(F, "CN12")}, "YUV420_8_SP",
         "Error: Couldn't find format CN12 from the formats XML.Try defaulting to YUV420_8_SP(NV12)"},
        {"no format on either", {}, {}, "", "Could not find port format info. port: port[post:in]"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.portAttrs, c.peerAttrs);
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::portGetPeerFormat(port), c.name);
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }

    // With the port unlinked no peer is found, so the result is empty even though both ports carry
    // a format.
    build({S(F, "BGGR_8")}, {S(F, "BGGR_8")}, false);
    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::portGetPeerFormat(port), "");
    EXPECT_TRUE(log.contains("Could not find peer port - Fix your graph", VO_LOG_COMMON_ERROR));
}

/* An option list on `node` allowing each of `values` for its format. */
void allowFormats(GraphConfigNode& node, std::vector<std::string> const& values)
{
    // The options node names the format key as its attribute and holds one child node per allowed
    // value.
    GraphConfigNode* const options = addChild(node, OSTREL_KEY_OPTIONS);
    options->addValue(OSTREL_KEY_ATTRIBUTE, static_cast<int>(OSTREL_KEY_FORMAT));
    for (std::string const& value : values)
        addChild(*options, OSTREL_KEY_NODE)->addValue(OSTREL_KEY_VALUE, value);
}

std::string formatOf(IGraphConfig const& node)
{
    std::string text = "<none>";
    (void)node.getValue(OSTREL_KEY_FORMAT, text);
    return text;
}

// applyFormat writes the format into the peer, checked against the peer's option list, and leaves
// the port itself unchanged.
TEST_F(PortFormatTest, ApplyFormatWritesThePeer)
{
    uint32 const F = OSTREL_KEY_FORMAT;
    build({S(F, "BGGR_8")}, {S(F, "YUV420_8_SP")});
    allowFormats(*peer, {"YUV420_8_SP", "YUV420_10_SP"});
    EXPECT_EQ(GraphCameraUtil::applyFormat(port, "YUV420_10_SP"), OSTREL_OK);
    EXPECT_EQ(formatOf(*peer), "YUV420_10_SP");
    EXPECT_EQ(formatOf(*port), "BGGR_8") << "the port's own format is not touched";

    /* A value the options refuse, and a peer without a format, report
     * "no entry", which counts as done. */
    EXPECT_EQ(GraphCameraUtil::applyFormat(port, "P010"), OSTREL_OK);
    EXPECT_EQ(formatOf(*peer), "YUV420_10_SP");
    build({}, {});
    EXPECT_EQ(GraphCameraUtil::applyFormat(port, "YUV420_8_SP"), OSTREL_OK);
    EXPECT_EQ(formatOf(*peer), "<none>");

    /* Any other refusal is passed on. */
    build({}, {I(F, 5)});
    {
        LogCapture log;
        // A peer holding an integer format refuses with an argument error, which is both returned
        // and logged.
        EXPECT_EQ(GraphCameraUtil::applyFormat(port, "YUV420_8_SP"), OSTREL_ERR_ARGUMENT);
        EXPECT_TRUE(log.contains("Couldn't set format YUV420_8_SP for port[isp:out]", VO_LOG_COMMON_ERROR));
    }

    build({}, {S(F, "YUV420_8_SP")}, false);
    LogCapture log;
    // When the port has no peer at all, the result is a data error.
    EXPECT_EQ(GraphCameraUtil::applyFormat(port, "YUV420_8_SP"), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("couldn't find peer for port[isp:out]"));
}

} // namespace
