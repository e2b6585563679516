/* Port queries: look-ups with their defaults and failures, peers, identity
 * codes, descriptors and the edges of execution contexts. */
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

/* Builds names into the process-wide key map; puts the map back after. */
class PortTestBase : public CameraGraphTestBase {};

/* Two execution contexts fed by a sensor (ctx = exec_ctx_id):
 *
 *   sensor (source, stream 0)  out -> isa:in
 *   isa (pg 2, ctx 0)          in <- sensor:out, out -> post:in, main -> sink_main,
 *                              back <- sink_main, off (disabled), priv (private),
 *                              lost (peer path finds nothing), stray <- stray:out
 *   post (pg 3, ctx 1)         in <- isa:out, out -> dnr:in
 *   dnr (ctx 1)                in <- post:out, aux <- hwblk:out
 *   hwblk (hw, ctx 1)          out -> dnr:aux
 *   stray (no ids)             out -> isa:stray
 *   sink_main (sink, ctx 0, stream 5) */
class PortGraphTest : public PortTestBase {
protected:
    // Builds the graph drawn above. In each addPort call the arguments after the name are the port
    // id, the direction (1 output, 0 input) and the peer text. The tests below show this, for
    // example nodeGetPortById(isa, 3) returning isaBack and portGetDirection(isaIn) returning 0.
    void SetUp() override
    {
        // Runs before any node is added, so the base's name registration is in place when addNamed
        // and addPort use these names.
        PortTestBase::SetUp();
        GraphConfigNode* const sensor = addNamed(*root, "sensor", "source");
        sensor->addValue(OSTREL_KEY_STREAM_ID, 0);
        // The sensor's stream 0 equals isa's stream 0 and the sensor has no context id. The edge
        // tests rely on this: sensorOut is decided by stream ids and is not an edge.
        sensorOut = addPort(*sensor, "out", 0, 1, "isa:in");

        isa = addNamed(*root, "isa", "program_group");
        isa->addValue(OSTREL_KEY_PG_ID, 2);
        isa->addValue(OSTREL_KEY_EXEC_CTX_ID, 0);
        // This matches the sensor's stream id, so the stream-id fallback for sensorOut finds the
        // two ends equal.
        isa->addValue(OSTREL_KEY_STREAM_ID, 0);
        isaIn = addPort(*isa, "in", 0, 0, "sensor:out");
        isaOut = addPort(*isa, "out", 1, 1, "post:in");
        // A peer text without a ":port" part names the whole node, so portGetPeer hands back
        // sinkMain itself rather than a port under it.
        isaMain = addPort(*isa, "main", 2, 1, "sink_main");
        // This is an input whose peer is the sink. The edge tests count it as an edge even though
        // the sink shares context 0.
        isaBack = addPort(*isa, "back", 3, 0, "sink_main");
        isaOff = addPort(*isa, "off", 4, 1, "post:in");
        // With enabled 0, portGetPeer returns OSTREL_ERR_NO_ENTRY without logging, and isEdgePort
        // returns false silently.
        isaOff->addValue(OSTREL_KEY_ENABLED, 0);
        isaPriv = addPort(*isa, "priv", 5, 1, "post:in");
        // With private set to 1, the port behaves like the disabled one for peer and edge queries.
        // Only the value 1 hides it; private 0 does not.
        isaPriv->addValue(OSTREL_KEY_PRIVATE, 1);
        // The peer text names a node that does not exist under root, so resolving it from the root
        // fails and logs "Failed to find peer by name nowhere:in".
        isaLost = addPort(*isa, "lost", 6, 1, "nowhere:in");
        // The peer is the stray group, which has no stream or context id. isEdgePort fails on the
        // peer side for this port.
        isaStray = addPort(*isa, "stray", 7, 0, "stray:out");

        GraphConfigNode* const post = addNamed(*root, "post", "program_group");
        post->addValue(OSTREL_KEY_PG_ID, 3);
        // Context 1 differs from isa's context 0, so isaOut and postIn are both edge ports.
        post->addValue(OSTREL_KEY_EXEC_CTX_ID, 1);
        postIn = addPort(*post, "in", 0, 0, "isa:out");
        postOut = addPort(*post, "out", 1, 1, "dnr:in");

        GraphConfigNode* const dnr = addNamed(*root, "dnr", "program_group");
        // dnr has context 1 and no pg_id. Its input from post, also context 1, is not an edge.
        dnr->addValue(OSTREL_KEY_EXEC_CTX_ID, 1);
        dnrIn = addPort(*dnr, "in", 0, 0, "post:out");
        dnrAux = addPort(*dnr, "aux", 1, 0, "hwblk:out");

        GraphConfigNode* const hw = addNamed(*root, "hwblk", "hw");
        // hwblk shares context 1 with dnr, yet dnr:aux still counts as an edge because its peer is
        // a hw node.
        hw->addValue(OSTREL_KEY_EXEC_CTX_ID, 1);
        addPort(*hw, "out", 0, 1, "dnr:aux");

        /* An owner without any context id, on both ends of a link. */
        GraphConfigNode* const stray = addNamed(*root, "stray", "program_group");
        // strayOut's own owner lacks every id, so portGetStreamId returns -1 and reports it.
        // portGetExecCtxId returns -1 silently.
        strayOut = addPort(*stray, "out", 0, 1, "isa:stray");

        sinkMain = addNamed(*root, "sink_main", "sink");
        sinkMain->addValue(OSTREL_KEY_EXEC_CTX_ID, 0);
        // The sink carries its own stream id. portGetStreamId on a sink reads the sink itself, not
        // a parent.
        sinkMain->addValue(OSTREL_KEY_STREAM_ID, 5);
    }

    // These point into the tree under root, filled in by SetUp. Gtest builds a fresh fixture for
    // every test, so changes made by one test do not carry over.
    GraphConfigNode* isa = nullptr;
    GraphConfigNode* sensorOut = nullptr;
    GraphConfigNode* isaIn = nullptr;
    GraphConfigNode* isaOut = nullptr;
    GraphConfigNode* isaMain = nullptr;
    GraphConfigNode* isaBack = nullptr;
    GraphConfigNode* isaOff = nullptr;
    GraphConfigNode* isaPriv = nullptr;
    GraphConfigNode* isaLost = nullptr;
    GraphConfigNode* isaStray = nullptr;
    GraphConfigNode* postIn = nullptr;
    GraphConfigNode* postOut = nullptr;
    GraphConfigNode* dnrIn = nullptr;
    GraphConfigNode* dnrAux = nullptr;
    GraphConfigNode* strayOut = nullptr;
    GraphConfigNode* sinkMain = nullptr;
};

// Only the first message whose text contains the fragment decides the result. A later match is
// never looked at, so a first match logged at another level or with another tag gives false.
bool hasErrorLevelText(LogCapture const& log, std::string const& text)
{
    for (auto const& m : log.all())
        if (m.text.find(text) != std::string::npos)
            return m.level == VO_LOG_COMMON_ERROR && m.tag == "OSTREL[XOS]";
    return false;
}

} // namespace

// nodeGetPortById returns the first child that is a port and carries the wanted id. It returns
// null when no port has that id or when the node is null.
TEST_F(PortGraphTest, PortByIdSkipsNonPortsAndPortsWithoutId)
{
    /* A kernel carrying id 2 comes first, and a port without id: neither
     * may be taken for the port with id 2. */
    GraphConfigNode* const pg = addNamed(*root, "lookup", "program_group");
    GraphConfigNode* const kernel = addNamed(*pg, "aaa_kernel", "kernel");
    kernel->addValue(OSTREL_KEY_ID, 2);
    addNamed(*pg, "b_noid", "port");
    GraphConfigNode* const two = addPort(*pg, "c_two", 2, 0, "");
    GraphConfigNode* const twoAgain = addPort(*pg, "d_two", 2, 0, "");

    // Two ports share id 2; the one that comes first, c_two, is returned.
    EXPECT_EQ(GraphCameraUtil::nodeGetPortById(pg, 2), static_cast<IGraphConfig*>(two));
    EXPECT_NE(GraphCameraUtil::nodeGetPortById(pg, 2), static_cast<IGraphConfig*>(twoAgain));
    EXPECT_EQ(GraphCameraUtil::nodeGetPortById(pg, 9), nullptr);
    EXPECT_EQ(GraphCameraUtil::nodeGetPortById(isa, 3), static_cast<IGraphConfig*>(isaBack));

    LogCapture log;
    // A null node gives null and logs at error level rather than failing silently.
    EXPECT_EQ(GraphCameraUtil::nodeGetPortById(nullptr, 2), nullptr);
    EXPECT_TRUE(hasErrorLevelText(log, "Couldn't get port. Node is NULL"));
}

// portGetDirection returns the stored direction. When the attribute is missing it returns 0, which
// means input, and logs an error.
TEST_F(PortGraphTest, DirectionDefaultsToInputWithAMessage)
{
    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::portGetDirection(isaOut), 1);
    EXPECT_EQ(GraphCameraUtil::portGetDirection(isaIn), 0);
    EXPECT_TRUE(log.all().empty());
    // Removing the attribute forces the fallback path on a port whose direction was 1.
    isaOut->removeDescendant(OSTREL_KEY_DIRECTION);
    EXPECT_EQ(GraphCameraUtil::portGetDirection(isaOut), 0);
    EXPECT_TRUE(hasErrorLevelText(log, "Failed to retrieve port direction, default to input"));
}

// portGetKey reads a sink's own attributes, but for any other port it reads the attributes of the
// port's owner. isaIn therefore yields isa's pg_id of 2.
TEST_F(PortGraphTest, KeyOfSinkIsItsOwnAndOfPortIsTheOwners)
{
    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::portGetStreamId(sinkMain), 5);
    EXPECT_EQ(GraphCameraUtil::portGetExecCtxId(sinkMain), 0);
    EXPECT_EQ(GraphCameraUtil::portGetExecCtxId(postIn), 1);
    EXPECT_EQ(GraphCameraUtil::portGetKey(isaIn, OSTREL_KEY_PG_ID), 2);
    /* The port's own attribute does not count: only the owner's. */
    postIn->addValue(OSTREL_KEY_STREAM_ID, 9);
    // The port now holds stream_id 9, but its owner post has none, so the result is -1.
    EXPECT_EQ(GraphCameraUtil::portGetKey(postIn, OSTREL_KEY_STREAM_ID), -1);
    EXPECT_TRUE(log.all().empty()) << "a missing value is not reported by portGetKey";
}

// Each case fails at a different step: the null check, reading the node's type, and finding the
// owner of a port-typed node.
TEST_F(PortGraphTest, KeyLookUpFailuresGiveMinusOneWithTheirMessage)
{
    GraphConfigNode untyped;
    GraphConfigNode lonePort;
    // The port has a type but no parent, so the ancestor lookup is the step that fails.
    lonePort.addValue(OSTREL_KEY_TYPE, std::string("port"));
    struct {
        IGraphConfig const* node;
        char const* message;
        // clang-format off
    } const cases[] = {
        {nullptr, "Invalid Node, cannot get the port execCtx id"},
        {&untyped, "Failed to get Node Type"},
        {&lonePort, "Failed to get port's ancestor"},
    };
    // clang-format on
    for (auto const& c : cases) {
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::portGetKey(c.node, OSTREL_KEY_EXEC_CTX_ID), -1) << c.message;
        EXPECT_TRUE(hasErrorLevelText(log, c.message)) << c.message;
    }
}

// Only portGetStreamId logs a negative result, naming the port in the form port[owner:name].
TEST_F(PortGraphTest, NegativeStreamIdIsReportedWithThePort)
{
    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::portGetStreamId(postIn), -1);
    EXPECT_TRUE(hasErrorLevelText(log, "Failed to get stream_id for port port[post:in]"));
    log.clear();
    // stray has no execution context, and this query returns -1 without any message.
    EXPECT_EQ(GraphCameraUtil::portGetExecCtxId(strayOut), -1);
    EXPECT_TRUE(log.all().empty()) << "only the stream id query reports";
}

TEST_F(PortGraphTest, ExecCtxIdsReportTheLastReadOnly)
{
    /* stray, without an id, sits between the others: its gap goes
     * unreported because a later read succeeds. */
    std::set<int> ids = {7};
    // getExecCtxIds adds to the set without clearing it, so the 7 already present survives.
    // Contexts 0 and 1 come from the fixture groups.
    EXPECT_EQ(GraphCameraUtil::getExecCtxIds(*root, ids), OSTREL_OK);
    EXPECT_EQ(ids, (std::set<int>{0, 1, 7}));

    /* A last group without an id fails the call, yet the others count. */
    GraphConfigNode* const last = addNamed(*root, "zzz_last", "program_group");
    // The set is cleared because ids accumulate across calls.
    ids.clear();
    EXPECT_EQ(GraphCameraUtil::getExecCtxIds(*root, ids), OSTREL_ERR_GENERAL);
    // The status fails while the ids already read stay in the set.
    EXPECT_EQ(ids, (std::set<int>{0, 1}));
    last->addValue(OSTREL_KEY_EXEC_CTX_ID, 4);
    EXPECT_EQ(GraphCameraUtil::getExecCtxIds(*root, ids), OSTREL_OK);
    EXPECT_EQ(ids, (std::set<int>{0, 1, 4}));

    std::set<int> untouched = {3};
    // A port node holds no groups with context ids, so the call succeeds and leaves the set as
    // given.
    EXPECT_EQ(GraphCameraUtil::getExecCtxIds(*isaIn, untouched), OSTREL_OK);
    EXPECT_EQ(untouched, std::set<int>{3});
}

TEST_F(PortGraphTest, ContentTypeDefaultsToPixelData)
{
    // A port without content_type, and even a null node, yields "pixel_data".
    EXPECT_EQ(GraphCameraUtil::portGetContentType(isaIn), "pixel_data");
    EXPECT_EQ(GraphCameraUtil::portGetContentType(nullptr), "pixel_data");
    isaIn->addValue(OSTREL_KEY_CONTENT_TYPE, std::string("statistics"));
    EXPECT_EQ(GraphCameraUtil::portGetContentType(isaIn), "statistics");
}

TEST_F(PortGraphTest, PeerIsFoundFromTheRoot)
{
    IGraphConfig* peer = nullptr;
    // The peer text "post:in" is resolved from the graph root, giving the input port under post.
    EXPECT_EQ(GraphCameraUtil::portGetPeer(isaOut, &peer), OSTREL_OK);
    EXPECT_EQ(peer, static_cast<IGraphConfig*>(postIn));
    EXPECT_EQ(GraphCameraUtil::portGetPeer(isaMain, &peer), OSTREL_OK);
    EXPECT_EQ(peer, static_cast<IGraphConfig*>(sinkMain));
    /* `private` 0 and `enabled` 1 do not hide the peer. */
    isaOut->addValue(OSTREL_KEY_PRIVATE, 0);
    isaOut->addValue(OSTREL_KEY_ENABLED, 1);
    // The port's private and enabled attributes are now present but set to values that do not hide
    // the peer.
    EXPECT_EQ(GraphCameraUtil::portGetPeer(isaOut, &peer), OSTREL_OK);
}

TEST_F(PortGraphTest, PeerFailures)
{
    // This port's peer text is empty. That failure is logged at debug level, not error level.
    GraphConfigNode* const quiet = addPort(*isa, "quiet", 8, 1, "");
    struct {
        char const* what;
        IGraphConfig const* port;
        bool withOut;
        ostrel_status_t status;
        char const* message; /* null: nothing may be logged */
        int level;
        // clang-format off
    } const cases[] = {
        {"null port", nullptr, true, OSTREL_ERR_ARGUMENT, "Invalid Node, cannot get the peer port", VO_LOG_COMMON_ERROR},
        {"null out", isaOut, false, OSTREL_ERR_ARGUMENT, "Invalid Node, cannot get the peer port", VO_LOG_COMMON_ERROR},
        {"disabled", isaOff, true, OSTREL_ERR_NO_ENTRY, nullptr, 0},
        {"private", isaPriv, true, OSTREL_ERR_NO_ENTRY, nullptr, 0},
        {"no peer text", quiet, true, OSTREL_ERR_ARGUMENT, "Couldn't find peer value for port[isa:quiet]",
         VO_LOG_COMMON_DEBUG},
        {"dangling", isaLost, true, OSTREL_ERR_ARGUMENT, "Failed to find peer by name nowhere:in", VO_LOG_COMMON_ERROR},
    };
    // clang-format on
    for (auto const& c : cases) {
        LogCapture log;
        // peer starts as a known non-null pointer, so any write by a failing call shows up as a
        // change.
        IGraphConfig* sentinel = root.get();
        IGraphConfig* peer = sentinel;
        // When withOut is false, a null output pointer is passed, which must be rejected with
        // OSTREL_ERR_ARGUMENT.
        EXPECT_EQ(GraphCameraUtil::portGetPeer(c.port, c.withOut ? &peer : nullptr), c.status) << c.what;
        EXPECT_EQ(peer, sentinel) << c.what << ": the output is only written on success";
        if (c.message) {
            // An ASSERT ends the whole test on failure, skipping later cases. It also guards the
            // [0] index below.
            ASSERT_EQ(log.all().size(), 1u) << c.what;
            EXPECT_EQ(log.all()[0].text, c.message) << c.what;
            EXPECT_EQ(log.all()[0].level, c.level) << c.what;
        } else {
            EXPECT_TRUE(log.all().empty()) << c.what;
        }
    }
}

TEST_F(PortTestBase, IdentityCodesFollowTheOwnerTag)
{
    struct {
        char const* simulation; /* null: attribute absent */
        char const* subsystem;
        int pgId; /* INT32_MIN: attribute absent */
        int id;
        uint32 ownerCode;
        uint32 portCode;
        // clang-format off
    } const cases[] = {
        {nullptr, nullptr, 2, 3, 0x00024730u, 0x00024733u},
        {nullptr, "gpu", 2, 3, 0x00024558u, 0x0002455Bu},
        {"true", nullptr, 2, 3, 0x00024153u, 0x00024156u},
        /* Simulation wins over the subsystem. */
        {"true", "gpu", 2, 3, 0x00024153u, 0x00024156u},
        /* Only the exact texts count. */
        {"false", "gpu", 2, 3, 0x00024558u, 0x0002455Bu},
        {"TRUE", "GPU", 2, 3, 0x00024730u, 0x00024733u},
        {nullptr, "cpu", 0x1234, 0, 0x12344730u, 0x12344730u},
        /* Without pg_id: no tag, the bare id. */
        {"true", "gpu", INT32_MIN, 3, 0u, 3u},
        /* Hostile numbers wrap as 32-bit patterns. */
        {nullptr, nullptr, -1, 3, 0xFFFF4730u, 0xFFFF4733u},
        {nullptr, nullptr, 0x10002, -1, 0x00024730u, 0x0002472Fu},
    };
    // clang-format on
    for (auto const& c : cases) {
        GraphConfigNode* port = nullptr;
        // Each case gets a fresh owner "pg" with one port "p", so attributes never leak from one
        // case into the next.
        auto const owner = makeOwnedPort("pg", "p", &port);
        if (c.simulation)
            owner->addValue(OSTREL_KEY_SIMULATION, std::string(c.simulation));
        if (c.subsystem)
            owner->addValue(OSTREL_KEY_SUBSYSTEM, std::string(c.subsystem));
        if (c.pgId != INT32_MIN)
            owner->addValue(OSTREL_KEY_PG_ID, c.pgId);
        port->addValue(OSTREL_KEY_ID, c.id);
        // Both outputs start at 1 so that a written 0, as in the case without pg_id, can be told
        // apart from no write at all.
        uint32 ownerCode = 1;
        uint32 portCode = 1;
        // The owner code is pg_id shifted into the upper 16 bits, plus a tag in the lower 16
        // chosen from the simulation and subsystem texts. The port code is the owner code plus the
        // id, wrapping at 32 bits. For pg 2 and id -1: 0x00024730 + 0xFFFFFFFF gives 0x0002472F.
        // For pg 0x10002, the shift drops the top bit, giving 0x00024730.
        EXPECT_EQ(GraphCameraUtil::portGetFourCCInfo(port, ownerCode, portCode), OSTREL_OK);
        EXPECT_EQ(ownerCode, c.ownerCode) << std::hex << c.ownerCode;
        EXPECT_EQ(portCode, c.portCode) << std::hex << c.portCode;
    }
}

TEST_F(PortTestBase, IdentityCodeFailuresLeaveTheOutputs)
{
    GraphConfigNode* noId = nullptr;
    // The port has an owner with pg_id but no id of its own.
    auto const owner = makeOwnedPort("pg", "noid", &noId);
    owner->addValue(OSTREL_KEY_PG_ID, 2);
    // This node has an id but no owner, so the ancestor lookup is what fails.
    GraphConfigNode orphan;
    orphan.addValue(OSTREL_KEY_ID, 1);
    struct {
        IGraphConfig const* port;
        char const* message;
        // clang-format off
    } const cases[] = {
        {nullptr, nullptr},
        {noId, "Failed to get port(port[pg:noid]) id"},
        {&orphan, "Failed to get port ancestor"},
    };
    // clang-format on
    for (auto const& c : cases) {
        LogCapture log;
        uint32 ownerCode = 77;
        uint32 portCode = 78;
        // Every failure returns OSTREL_ERR_ARGUMENT and leaves the preset 77 and 78 in place. A
        // null port fails without logging.
        EXPECT_EQ(GraphCameraUtil::portGetFourCCInfo(c.port, ownerCode, portCode), OSTREL_ERR_ARGUMENT);
        EXPECT_EQ(ownerCode, 77u);
        EXPECT_EQ(portCode, 78u);
        if (c.message) {
            EXPECT_TRUE(hasErrorLevelText(log, c.message)) << c.message;
        } else {
            EXPECT_TRUE(log.all().empty());
        }
    }
}

TEST_F(PortGraphTest, DescriptorOfAPortWithItsOwnSize)
{
    isaOut->addValue(OSTREL_KEY_WIDTH, 1920);
    isaOut->addValue(OSTREL_KEY_HEIGHT, 1080);
    isaOut->addValue(OSTREL_KEY_FORMAT, std::string("NV12"));
    GraphCameraUtil::PortDescriptor desc;
    EXPECT_EQ(GraphCameraUtil::portGetDescriptor(isaOut, desc), OSTREL_OK);
    EXPECT_EQ(desc.name, "out");
    EXPECT_EQ(desc.pgName, "isa");
    EXPECT_EQ(desc.direction, 1);
    EXPECT_EQ(desc.enabled, 1) << "a port without `enabled` is enabled";
    // The uid is the port code: isa's owner code with pg 2 and no tags, 0x00024730, plus port id
    // 1.
    EXPECT_EQ(desc.uid, 0x00024731u);
    EXPECT_EQ(desc.width, 1920);
    EXPECT_EQ(desc.height, 1080);
    EXPECT_EQ(desc.format, "NV12");
}

TEST_F(PortGraphTest, DescriptorTakesSizeAndFormatFromThePeerOnceWidthIsMissing)
{
    /* The port's own height and format are passed over once the width
     * had to come from the peer. */
    postIn->addValue(OSTREL_KEY_WIDTH, 640);
    postIn->addValue(OSTREL_KEY_HEIGHT, 480);
    postIn->addValue(OSTREL_KEY_FORMAT, std::string("YUYV"));
    isaOut->addValue(OSTREL_KEY_HEIGHT, 1080);
    isaOut->addValue(OSTREL_KEY_FORMAT, std::string("NV12"));
    GraphCameraUtil::PortDescriptor desc;
    // isaOut has no width, so the width comes from the peer post:in. From then on, height and
    // format are read from the peer as well, giving 640, 480 and YUYV instead of isaOut's 1080 and
    // NV12.
    EXPECT_EQ(GraphCameraUtil::portGetDescriptor(isaOut, desc), OSTREL_OK);
    EXPECT_EQ(desc.width, 640);
    EXPECT_EQ(desc.height, 480);
    EXPECT_EQ(desc.format, "YUYV");
}

TEST_F(PortGraphTest, DescriptorOfADisabledPortStopsAfterTheIdentity)
{
    GraphCameraUtil::PortDescriptor desc;
    desc.width = 11;
    desc.height = 12;
    desc.format = "keep";
    // A disabled port still gets its name, owner name, direction and uid (0x00024730 + id 4), and
    // the call succeeds. Width, height and format keep the caller's preset values.
    EXPECT_EQ(GraphCameraUtil::portGetDescriptor(isaOff, desc), OSTREL_OK);
    EXPECT_EQ(desc.enabled, 0);
    EXPECT_EQ(desc.name, "off");
    EXPECT_EQ(desc.pgName, "isa");
    EXPECT_EQ(desc.direction, 1);
    EXPECT_EQ(desc.uid, 0x00024734u);
    EXPECT_EQ(desc.width, 11);
    EXPECT_EQ(desc.height, 12);
    EXPECT_EQ(desc.format, "keep");
}

TEST_F(PortGraphTest, DescriptorFailuresAreDataErrors)
{
    /* Each case spoils one thing of a port that is otherwise complete. */
    struct Case {
        char const* what;
        void (*spoil)(GraphConfigNode& port, GraphConfigNode& peer);
        char const* message;
    };
    // clang-format off
    Case const cases[] = {
        {"nameless", [](GraphConfigNode& p, GraphConfigNode&) { p.removeDescendant(OSTREL_KEY_NAME); },
         "Could not get port() and ancestor(isa)"},
        {"no direction", [](GraphConfigNode& p, GraphConfigNode&) { p.removeDescendant(OSTREL_KEY_DIRECTION); },
         "Could not get port direction"},
        {"no id", [](GraphConfigNode& p, GraphConfigNode&) { p.removeDescendant(OSTREL_KEY_ID); },
         "Could not get port uid"},
        {"no width, no peer",
         [](GraphConfigNode& p, GraphConfigNode&) {
             // With no width and no peer text, the fallback to the peer cannot start.
             p.removeDescendant(OSTREL_KEY_WIDTH);
             p.removeDescendant(OSTREL_KEY_PEER);
         },
         "Could not find peer port - Fix your graph"},
        {"no width anywhere", [](GraphConfigNode& p, GraphConfigNode&) { p.removeDescendant(OSTREL_KEY_WIDTH); },
         "Could not find port portDescriptor info: width (from peer)"},
        {"peer without height",
         [](GraphConfigNode& p, GraphConfigNode& peer) {
             // The width now comes from the peer, so the height must come from the peer too. The
             // peer lacks a height, so the port's own height of 16 does not save the call.
             p.removeDescendant(OSTREL_KEY_WIDTH);
             peer.addValue(OSTREL_KEY_WIDTH, 64);
         },
         "Could not find port portDescriptor info: height"},
        {"no height", [](GraphConfigNode& p, GraphConfigNode&) { p.removeDescendant(OSTREL_KEY_HEIGHT); },
         "Could not find port portDescriptor info: height"},
        {"no format", [](GraphConfigNode& p, GraphConfigNode&) { p.removeDescendant(OSTREL_KEY_FORMAT); },
         "Could not find format for port out"},
    };
    // clang-format on
    for (auto const& c : cases) {
        // The group is rebuilt in every round, so each case starts from a complete port and peer.
        GraphConfigNode* const isaNode = addNamed(*root, "spoilt", "program_group");
        isaNode->addValue(OSTREL_KEY_PG_ID, 1);
        // The port carries its own width, height and format. The peer port added below carries
        // none of them.
        GraphConfigNode* const port = addPort(*isaNode, "out", 0, 1, "spoilt:peer");
        port->addValue(OSTREL_KEY_WIDTH, 32);
        port->addValue(OSTREL_KEY_HEIGHT, 16);
        port->addValue(OSTREL_KEY_FORMAT, std::string("NV12"));
        GraphConfigNode* const peer = addPort(*isaNode, "peer", 1, 0, "spoilt:out");
        // Renaming the owner through its name attribute changes the text in the messages to "isa".
        // The peer text "spoilt:peer" still resolves, so peers are found by the node's key in the
        // tree.
        isaNode->removeDescendant(OSTREL_KEY_NAME);
        isaNode->addValue(OSTREL_KEY_NAME, std::string("isa"));
        c.spoil(*port, *peer);

        LogCapture log;
        GraphCameraUtil::PortDescriptor desc;
        EXPECT_EQ(GraphCameraUtil::portGetDescriptor(port, desc), OSTREL_ERR_DATA) << c.what;
        EXPECT_TRUE(hasErrorLevelText(log, c.message)) << c.what;
        // The group's key is still "spoilt" after the rename, so removing that key clears the way
        // for the next round.
        root->removeDescendant(ItemUID::str2key("spoilt"));
    }

    GraphConfigNode orphan;
    orphan.addValue(OSTREL_KEY_ENABLED, 0);
    LogCapture log;
    GraphCameraUtil::PortDescriptor desc;
    // The enabled value lands in the descriptor before the missing owner fails the call.
    EXPECT_EQ(GraphCameraUtil::portGetDescriptor(&orphan, desc), OSTREL_ERR_DATA);
    EXPECT_EQ(desc.enabled, 0) << "enabled is read before the owner is looked for";
    EXPECT_TRUE(hasErrorLevelText(log, "Could not get ancestor"));
    // A null port is also reported as a data error here, unlike the argument errors of the other
    // queries.
    EXPECT_EQ(GraphCameraUtil::portGetDescriptor(nullptr, desc), OSTREL_ERR_DATA);
}

TEST_F(PortGraphTest, OnlySinksAreVirtual)
{
    GraphConfigNode untyped;
    LogCapture log;
    // Only a node of type sink is virtual. A null node gives false without logging, and a node
    // without a type gives false with an error.
    EXPECT_TRUE(GraphCameraUtil::portIsVirtual(sinkMain));
    EXPECT_FALSE(GraphCameraUtil::portIsVirtual(isaOut));
    EXPECT_FALSE(GraphCameraUtil::portIsVirtual(nullptr));
    EXPECT_TRUE(log.all().empty());
    EXPECT_FALSE(GraphCameraUtil::portIsVirtual(&untyped));
    EXPECT_TRUE(hasErrorLevelText(log, "Failed to retrieve port(NODE[NA]) type, default to input"));
}

TEST_F(PortGraphTest, EdgePortsInBothDirections)
{
    struct {
        char const* what;
        IGraphConfig const* port;
        bool edge;
        // clang-format off
    } const cases[] = {
        {"output to another context", isaOut, true},
        {"input from another context", postIn, true},
        {"output to a sink", isaMain, true},
        {"input from a sink", isaBack, true},
        {"input from a source in the same context", isaIn, true},
        {"input from hw in the same context", dnrAux, true},
        {"output within the context", postOut, false},
        {"output of a source within the context", sensorOut, false},
        {"input within the context", dnrIn, false},
    };
    // clang-format on
    for (auto const& c : cases) {
        LogCapture log;
        // The source and hw cases are edges despite a shared context. sensorOut has no context, so
        // it is decided by stream ids, and its stream 0 equals isa's.
        EXPECT_EQ(GraphCameraUtil::isEdgePort(c.port), c.edge) << c.what;
        // When nothing was logged, the ternary keeps the failure text from indexing an empty list.
        EXPECT_TRUE(log.all().empty()) << c.what << ": " << (log.all().empty() ? "" : log.all()[0].text);
    }
}

TEST_F(PortGraphTest, EdgePortIsFalseWhenItCannotBeWorkedOut)
{
    struct {
        char const* what;
        IGraphConfig const* port;
        char const* message; /* null: nothing may be logged */
        // clang-format off
    } const cases[] = {
        {"disabled", isaOff, nullptr},
        {"private", isaPriv, nullptr},
        {"dangling peer", isaLost, "Failed to create fourcc info for source port"},
        {"owner without ids", strayOut, "Failed to get stream_id for port port[stray:out]"},
        {"peer owner without ids", isaStray, "Failed to get stream ID of peer PG program_group[stray]"},
    };
    // clang-format on
    for (auto const& c : cases) {
        LogCapture log;
        // Each failure makes isEdgePort return false. Disabled and private ports stop quietly,
        // while missing ids and an unresolvable peer are logged at error level.
        EXPECT_FALSE(GraphCameraUtil::isEdgePort(c.port)) << c.what;
        if (c.message) {
            EXPECT_TRUE(hasErrorLevelText(log, c.message)) << c.what;
        } else {
            EXPECT_TRUE(log.all().empty()) << c.what;
        }
    }
}

TEST_F(PortGraphTest, EdgeContextFallsBackToStreamIds)
{
    /* Neither side has an execution context; the stream ids decide. */
    GraphConfigNode* const a = addNamed(*root, "sa", "program_group");
    a->addValue(OSTREL_KEY_STREAM_ID, 1);
    GraphConfigNode* const aOut = addPort(*a, "out", 0, 1, "sb:in");
    GraphConfigNode* const b = addNamed(*root, "sb", "program_group");
    b->addValue(OSTREL_KEY_STREAM_ID, 1);
    GraphConfigNode* const bIn = addPort(*b, "in", 0, 0, "sa:out");
    // Neither group has a context id, so the fallback compares the stream ids. Both are 1, so
    // neither end is an edge.
    EXPECT_FALSE(GraphCameraUtil::isEdgePort(aOut));
    EXPECT_FALSE(GraphCameraUtil::isEdgePort(bIn));
    // The old stream id is removed first so that only the new value 2 can be read.
    b->removeDescendant(OSTREL_KEY_STREAM_ID);
    b->addValue(OSTREL_KEY_STREAM_ID, 2);
    // Streams 1 and 2 now differ, and the port at each end of the link reports an edge.
    EXPECT_TRUE(GraphCameraUtil::isEdgePort(aOut));
    EXPECT_TRUE(GraphCameraUtil::isEdgePort(bIn));
}

TEST_F(PortGraphTest, PortInfoEnabledComesFromPortThenPeerThenDefault)
{
    struct {
        char const* what;
        int portEnabled; /* INT32_MIN: absent */
        int peerEnabled;
        char const* peerPath;
        ostrel_status_t status;
        uint32 enabled;
        bool fromPeer;
        // clang-format off
    } const cases[] = {
        {"own value", 0, 1, "post:in", OSTREL_OK, 0u, false},
        {"peer's value", INT32_MIN, 0, "post:in", OSTREL_OK, 0u, true},
        {"peer lacks it", INT32_MIN, INT32_MIN, "post:in", OSTREL_OK, 1u, false},
        {"no peer", INT32_MIN, 0, "", OSTREL_OK, 1u, false},
        {"negative own", -3, 1, "post:in", OSTREL_ERR_GENERAL, 99u, false},
        {"negative peer", INT32_MIN, -1, "post:in", OSTREL_ERR_GENERAL, 99u, true},
    };
    // clang-format on
    for (auto const& c : cases) {
        // The probe's id of 9 gives a uid of 0x00024730 + 9 = 0x00024739.
        GraphConfigNode* const port = addPort(*isa, "probe", 9, 1, c.peerPath);
        if (c.portEnabled != INT32_MIN)
            port->addValue(OSTREL_KEY_ENABLED, c.portEnabled);
        // Earlier rounds may have left an enabled value on post:in, so it is cleared before each
        // case sets its own.
        postIn->removeDescendant(OSTREL_KEY_ENABLED);
        if (c.peerEnabled != INT32_MIN)
            postIn->addValue(OSTREL_KEY_ENABLED, c.peerEnabled);

        LogCapture log;
        uint32 enabled = 99;
        uint32 uid = 0;
        // portGetInfo takes enabled from the port, then from the peer (logging that the peer's
        // value is used), and otherwise defaults to 1. A negative value fails with
        // OSTREL_ERR_GENERAL and leaves enabled at 99. In the "no peer" case the peer text is
        // empty, so post:in's value is ignored.
        EXPECT_EQ(GraphCameraUtil::portGetInfo(port, enabled, uid), c.status) << c.what;
        EXPECT_EQ(enabled, c.enabled) << c.what;
        EXPECT_TRUE(log.contains("Getting port info for port[isa:probe]", VO_LOG_COMMON_INFO)) << c.what;
        EXPECT_EQ(log.contains("Using the peer's attribute value", VO_LOG_COMMON_INFO), c.fromPeer) << c.what;
        if (c.status == OSTREL_OK) {
            EXPECT_EQ(uid, 0x00024739u) << c.what;
        }
        // The probe is removed so the next round's addPort creates a fresh port with id 9.
        isa->removeDescendant(ItemUID::str2key("probe"));
    }
}

TEST_F(PortGraphTest, PortInfoFailures)
{
    LogCapture log;
    uint32 enabled = 5;
    uint32 uid = 6;
    // A null port fails with OSTREL_ERR_ARGUMENT, logging the message shown.
    EXPECT_EQ(GraphCameraUtil::portGetInfo(nullptr, enabled, uid), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(hasErrorLevelText(log, "Invalid parameter, could not get port format"));

    isaOut->removeDescendant(OSTREL_KEY_ID);
    log.clear();
    // Without an id, no uid can be formed. The call returns OSTREL_ERR_NO_ENTRY and leaves the
    // preset uid of 6 untouched.
    EXPECT_EQ(GraphCameraUtil::portGetInfo(isaOut, enabled, uid), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(hasErrorLevelText(log, "Could not get port uid"));
    EXPECT_EQ(uid, 6u);
}
