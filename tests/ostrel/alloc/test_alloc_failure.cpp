/* libostrel when memory runs out: every heap allocation of an operation
 * fails in turn, over a load of the bundled sample (plain and gzip), the
 * result-graph build of each of its settings and a few of the questions a
 * host asks of a result graph. Each time the operation must give its failure
 * answer (a failing status, null, an empty text, ...), let no exception out,
 * leave its inputs as they were and leave nothing allocated once its result
 * is freed. A run may also come through whole when the failed allocation was
 * one that a library below ours recovers from (the C library then reads
 * without a stream buffer): its answer must then be that of a run without a
 * failure, never one with a piece missing.
 *
 * This binary replaces the global operator new in every form and counts live
 * blocks itself. Without the sanitizers it replaces malloc, calloc, realloc
 * and free too, so that expat, zlib and the C library fail in turn as well;
 * under the sanitizers, which bring their own malloc, only operator new is
 * swept and LeakSanitizer watches the C allocations. */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <ostrel/ostrel.h>

#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_TEST_SWEEPS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_TEST_SWEEPS_MALLOC 0
#endif
#endif
#ifndef ALLOC_TEST_SWEEPS_MALLOC
#define ALLOC_TEST_SWEEPS_MALLOC 1
#endif

#if ALLOC_TEST_SWEEPS_MALLOC
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}
#endif

namespace {

/* Injection state; only this test's one thread touches it. */
struct Injection {
    bool armed = false;
    long count = 0;      /* allocations while armed */
    long failAt = 0;     /* 1-based allocation that fails; 0: none */
    bool failed = false; /* the chosen allocation came and failed */
    long live = 0;       /* blocks allocated and not yet freed, always counted */
};
Injection gInjection;

bool failNow()
{
    if (!gInjection.armed)
        return false;
    if (++gInjection.count != gInjection.failAt)
        return false;
    gInjection.failed = true;
    return true;
}

/* The allocator under operator new: the C library's own where malloc is
 * replaced here (so that each block counts once), else the sanitizer's. */
void* rawAllocate(std::size_t size)
{
#if ALLOC_TEST_SWEEPS_MALLOC
    return __libc_malloc(size);
#else
    return std::malloc(size);
#endif
}

void rawRelease(void* p)
{
#if ALLOC_TEST_SWEEPS_MALLOC
    __libc_free(p);
#else
    std::free(p);
#endif
}

void* countedNew(std::size_t size)
{
    if (failNow())
        return nullptr;
    void* const p = rawAllocate(size != 0 ? size : 1);
    if (p)
        ++gInjection.live;
    return p;
}

void* countedAlignedNew(std::size_t size, std::align_val_t alignment)
{
    if (failNow())
        return nullptr;
    void* p = nullptr;
    std::size_t const align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, align, size != 0 ? size : 1) != 0)
        return nullptr;
    ++gInjection.live;
    return p;
}

void countedDelete(void* p)
{
    if (!p)
        return;
    --gInjection.live;
    rawRelease(p);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* const p = countedNew(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* const p = countedNew(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return countedNew(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return countedNew(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* const p = countedAlignedNew(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* const p = countedAlignedNew(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return countedAlignedNew(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return countedAlignedNew(size, alignment);
}

void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { countedDelete(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { countedDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { countedDelete(p); }
void operator delete(void* p, std::align_val_t, std::nothrow_t const&) noexcept { countedDelete(p); }
void operator delete[](void* p, std::align_val_t, std::nothrow_t const&) noexcept { countedDelete(p); }

#if ALLOC_TEST_SWEEPS_MALLOC
extern "C" void* malloc(size_t size)
{
    if (failNow())
        return nullptr;
    void* const p = __libc_malloc(size);
    if (p)
        ++gInjection.live;
    return p;
}

extern "C" void* calloc(size_t count, size_t size)
{
    if (failNow())
        return nullptr;
    void* const p = __libc_calloc(count, size);
    if (p)
        ++gInjection.live;
    return p;
}

extern "C" void* realloc(void* old, size_t size)
{
    if (!old)
        return malloc(size);
    if (size == 0) {
        free(old);
        return nullptr;
    }
    if (failNow())
        return nullptr;
    return __libc_realloc(old, size);
}

extern "C" void free(void* p)
{
    if (p)
        --gInjection.live;
    __libc_free(p);
}
#endif

namespace {

using namespace Ostrel;

/* A tree as text, one line per item in container order, so that two trees
 * compare as strings. */
void dumpInto(GraphConfigNode const& node, int depth, std::string& out)
{
    for (auto const& entry : node.items()) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += ItemUID::key2str(entry.first);
        GraphConfigItem* const item = entry.second;
        if (item->type == ITEM_INT_ATTRIBUTE) {
            out += " = " + std::to_string(static_cast<GraphConfigIntAttribute*>(item)->value) + "\n";
        } else if (item->type == ITEM_STR_ATTRIBUTE) {
            out += " = '" + static_cast<GraphConfigStrAttribute*>(item)->value + "'\n";
        } else {
            out += "\n";
            dumpInto(*static_cast<GraphConfigNode*>(item), depth + 1, out);
        }
    }
}

std::string dump(IGraphConfig const* root)
{
    std::string out;
    if (root)
        dumpInto(*static_cast<GraphConfigNode const*>(root), 0, out);
    return out;
}

/* True when every child node names its holder as its ancestor: a tree cut
 * short by a failure must still be one tree that can be walked and freed. */
bool linked(GraphConfigNode const& node)
{
    for (auto const& entry : node.items()) {
        if (entry.second->type != ITEM_NODE)
            continue;
        auto const* const child = static_cast<GraphConfigNode const*>(entry.second);
        if (child->getAncestor() != static_cast<IGraphConfig const*>(&node) || !linked(*child))
            return false;
    }
    return true;
}

struct GraphDeleter {
    void operator()(IGraphConfig* graph) const { GraphQueryManager::destroyGraph(graph); }
};
using Graph = std::unique_ptr<IGraphConfig, GraphDeleter>;

std::string const kSampleDir = OSTREL_SAMPLE_DATA_DIR;

/* What the operations work on and what they leave. Everything a run needs
 * is made before it, so that the test itself allocates nothing while the
 * failures are armed; what the library hands back lands here and is
 * compared and freed after the run. */
struct Subject {
    std::string descriptorPath = kSampleDir + "/graph_descriptor.xml";
    std::string settingsPath = kSampleDir + "/graph_settings.xml";
    std::string gzPath;
    GraphQueryManager manager;
    Graph descriptor;
    Graph settings;
    Graph graph;                    /* a result graph the questions are asked of */
    IGraphConfig* chosen = nullptr; /* the settings node a build uses */
    IGraphConfig* port = nullptr;   /* yuv_pg:preview_out of `graph` */
    std::string portPath = "yuv_pg:preview_out";
    std::string widthPath = "yuv_pg:preview_out:width";
    std::string newKeyText = "a text no graph of the sample uses";

    /* The answer of one run. */
    IGraphConfig* tree = nullptr; /* owned */
    ostrel_status_t status = OSTREL_OK;
    std::string text;
    bool flag = false;
    uint32 number = 0;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::map<std::string, uint32> keys;
    std::shared_ptr<IspUtils> isp;
    std::shared_ptr<const IGraphConfig> shared; /* `graph`, not owned */
    VornTamsuUtils tamsu{true};                 /* initialised by a run, emptied after it */
    std::unique_ptr<GraphUtil> generator;       /* the kernel records' owner */
};
Subject gSubject;

IGraphConfig* load(std::string const& path)
{
    IGraphConfig* root = nullptr;
    OstrelParser parser;
    parser.parseOstrelXmlFile(path.c_str(), &root);
    return root;
}

/* One operation under test: `run` does it, `failed` says whether the
 * answer it left is its failure answer, `describe` puts the answer into
 * words for the comparison with the reference. */
struct Probe {
    char const* name;
    void (*run)();
    bool (*failed)();
    std::string (*describe)();
};

/* Frees every answer of a run. */
void releaseAnswer()
{
    GraphQueryManager::destroyGraph(gSubject.tree);
    gSubject.tree = nullptr;
    gSubject.status = OSTREL_OK;
    gSubject.flag = false;
    gSubject.number = 0;
    std::string().swap(gSubject.text);
    decltype(gSubject.pairs)().swap(gSubject.pairs);
    decltype(gSubject.inputs)().swap(gSubject.inputs);
    decltype(gSubject.outputs)().swap(gSubject.outputs);
    decltype(gSubject.keys)().swap(gSubject.keys);
    gSubject.isp.reset();
    VornTamsuUtils& tamsu = gSubject.tamsu;
    tamsu.deleteKernelInfo();
    tamsu.streamPgs.clear();
    tamsu.ispUtils.reset();
    tamsu.root = nullptr;
    gSubject.generator.reset();
}

/* What one run did. */
struct Outcome {
    bool reached = false; /* the chosen allocation came */
    long allocations = 0;
    bool threw = false;
};

class AllocationFailure : public ::testing::Test {
protected:
    /* Every test starts from the key map it found: the loads meet their
     * names for the first time, as in a fresh process. */
    void SetUp() override { getOstrelKeys(mKeys); }
    void TearDown() override
    {
        releaseAnswer();
        gSubject.shared.reset();
        gSubject.graph.reset();
        gSubject.descriptor.reset();
        gSubject.settings.reset();
        copyOstrelKeys(mKeys);
    }

    /* Runs the probe with allocation `failAt` failing (0: none). */
    static Outcome runOnce(Probe const& probe, long failAt)
    {
        Outcome outcome;
        gInjection.count = 0;
        gInjection.failAt = failAt;
        gInjection.failed = false;
        gInjection.armed = true;
        try {
            probe.run();
        } catch (...) {
            outcome.threw = true;
        }
        gInjection.armed = false;
        outcome.reached = gInjection.failed;
        outcome.allocations = gInjection.count;
        return outcome;
    }

    /* Fails every allocation of the probe in turn. The trees in `untouched`
     * must read the same after the sweep as before it. */
    void sweep(Probe const& probe, std::vector<IGraphConfig const*> const& untouched = {});

    /* The result graph of the settings whose `key` is `key`, and the
     * settings node, from the loaded sample. */
    void build(int key);

    std::map<std::string, uint32> mKeys;
};

void AllocationFailure::sweep(Probe const& probe, std::vector<IGraphConfig const*> const& untouched)
{
    SCOPED_TRACE(probe.name);
    std::vector<std::string> before;
    for (IGraphConfig const* tree : untouched)
        before.push_back(dump(tree));
    /* Every run starts from these keys and is brought back to them once its
     * answer is gone: a load adds the names it meets. */
    std::map<std::string, uint32> keys;
    getOstrelKeys(keys);

    /* The first run fills whatever the library builds lazily; the second is
     * the reference every failing run is held against. */
    runOnce(probe, 0);
    releaseAnswer();
    copyOstrelKeys(keys);
    /* A buffer of its own, so that taking the reference's words in leaves
     * the count of live blocks as it was. */
    std::string expected;
    expected.reserve(64);
    long const liveBefore = gInjection.live;
    Outcome const reference = runOnce(probe, 0);
    ASSERT_FALSE(reference.threw);
    ASSERT_FALSE(probe.failed()) << "fails without a failed allocation";
    expected = probe.describe();
    releaseAnswer();
    copyOstrelKeys(keys);
    ASSERT_EQ(gInjection.live, liveBefore) << "a run without a failure leaks";
    long const total = reference.allocations;
    ASSERT_GT(total, 0);

    long absorbed = 0;
    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " fails");
        long const liveAtStart = gInjection.live;
        Outcome const outcome = runOnce(probe, n);
        bool const failed = probe.failed();
        bool const consistent = !gSubject.tree || linked(*static_cast<GraphConfigNode const*>(gSubject.tree));
        bool const whole = !failed && probe.describe() == expected;
        releaseAnswer();
        copyOstrelKeys(keys);
        /* Taken before an expectation can allocate a failure report. */
        long const leaked = gInjection.live - liveAtStart;

        ASSERT_TRUE(outcome.reached) << "the run did not come to the allocation";
        EXPECT_FALSE(outcome.threw) << "an exception escaped";
        EXPECT_EQ(leaked, 0) << "blocks leaked";
        EXPECT_TRUE(consistent) << "the result is not one linked tree";
        EXPECT_TRUE(failed || whole) << "a success whose answer differs from the reference";
        if (!failed)
            ++absorbed;
        if (HasFailure())
            return; /* one clear report, not thousands */
    }
    /* An absorbed failure is one a library below recovered from; most
     * allocations are ours, and losing any of those must fail the run. */
    EXPECT_LT(absorbed * 10, total) << absorbed << " of " << total << " failures went unnoticed";
    for (std::size_t i = 0; i < untouched.size(); ++i)
        EXPECT_EQ(dump(untouched[i]), before[i]) << "an input tree changed";
}

/* Probes whose answer is a tree: null or a failing status is the failure. */
bool treeFailed() { return !gSubject.tree || gSubject.status != OSTREL_OK; }
std::string treeText() { return dump(gSubject.tree); }

TEST_F(AllocationFailure, LoadFailsCleanly)
{
    sweep({"load of the descriptor", [] { gSubject.tree = load(gSubject.descriptorPath); }, treeFailed, treeText});
    sweep({"load of the settings", [] { gSubject.tree = load(gSubject.settingsPath); }, treeFailed, treeText});
}

/* A gzip copy of the sample descriptor in a fresh folder; empty on failure. */
std::string writeGzipCopy()
{
    std::ifstream in(gSubject.descriptorPath, std::ios::binary);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string folder = ::testing::TempDir() + "ostrel_alloc_XXXXXX";
    if (text.empty() || !mkdtemp(&folder[0]))
        return std::string();
    std::string const path = folder + "/graph_descriptor.xml.gz";
    gzFile const file = gzopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    bool const written =
        gzwrite(file, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
    return gzclose(file) == Z_OK && written ? path : std::string();
}

TEST_F(AllocationFailure, GzipLoadFailsCleanly)
{
    gSubject.gzPath = writeGzipCopy();
    ASSERT_FALSE(gSubject.gzPath.empty());
    sweep({"gzip load of the descriptor", [] { gSubject.tree = load(gSubject.gzPath); }, treeFailed, treeText});
    std::string const folder = gSubject.gzPath.substr(0, gSubject.gzPath.rfind('/'));
    std::remove(gSubject.gzPath.c_str());
    rmdir(folder.c_str());
}

void AllocationFailure::build(int key)
{
    gSubject.descriptor.reset(load(gSubject.descriptorPath));
    gSubject.settings.reset(load(gSubject.settingsPath));
    ASSERT_NE(gSubject.descriptor, nullptr);
    ASSERT_NE(gSubject.settings, nullptr);
    gSubject.manager.setGraphDescriptor(gSubject.descriptor.get());
    gSubject.manager.setGraphSettings(gSubject.settings.get());
    std::vector<IGraphConfig*> found;
    ASSERT_EQ(gSubject.manager.queryGraphs({{ItemUID("key"), std::to_string(key)}}, found, true), OSTREL_OK);
    ASSERT_EQ(found.size(), 1u);
    gSubject.chosen = found.front();
    IGraphConfig* graph = nullptr;
    ASSERT_EQ(gSubject.manager.createGraph(gSubject.chosen, &graph), OSTREL_OK);
    gSubject.graph.reset(graph);
}

TEST_F(AllocationFailure, ResultGraphBuildFailsCleanly)
{
    /* Every settings node of the sample: between them they use static and
     * dynamic connections, base nodes, option lists, overrides, redirected
     * sinks and all three sensor modes. */
    for (int key = 1; key <= 5; ++key) {
        build(key);
        if (HasFatalFailure())
            return;
        std::string const name = "build of settings key " + std::to_string(key);
        sweep({name.c_str(), [] { gSubject.status = gSubject.manager.createGraph(gSubject.chosen, &gSubject.tree); },
               treeFailed, treeText},
              {gSubject.descriptor.get(), gSubject.settings.get()});
        if (HasFailure())
            return;
    }
}

/* The questions answer through the library's own exported operations, each
 * the outermost one of its run, with each kind of failure answer. */
TEST_F(AllocationFailure, QuestionsFailCleanly)
{
    build(1);
    ASSERT_FALSE(HasFatalFailure());
    gSubject.port = gSubject.graph->getDescendantByString(gSubject.portPath);
    ASSERT_NE(gSubject.port, nullptr);
    std::vector<IGraphConfig const*> const untouched = {gSubject.graph.get()};

    Probe const probes[] = {
        {"copy of the result graph",
         [] { gSubject.tree = static_cast<GraphConfigNode*>(gSubject.graph.get())->copy(); }, treeFailed, treeText},
        {"connections across execution contexts",
         [] {
             gSubject.status = GraphCameraUtil::getExecCtxConnectionPorts(gSubject.graph.get(), gSubject.pairs,
                                                                          gSubject.inputs, gSubject.outputs);
         },
         [] { return gSubject.status != OSTREL_OK; },
         [] {
             std::string text;
             for (auto const& link : gSubject.pairs)
                 text += link.first + " -> " + link.second + "\n";
             for (auto const& name : gSubject.inputs)
                 text += "in " + name + "\n";
             for (auto const& name : gSubject.outputs)
                 text += "out " + name + "\n";
             return text;
         }},
        {"port format",
         [] {
             uint32 enabled = 0, uid = 0, width = 0, height = 0, fourcc = 0, bpl = 0, bpp = 0;
             gSubject.status =
                 GraphCameraUtil::portGetFormat(gSubject.port, enabled, uid, width, height, fourcc, bpl, bpp);
             gSubject.number = width * 31 + height * 17 + fourcc + bpl + bpp;
         },
         [] { return gSubject.status != OSTREL_OK; }, [] { return std::to_string(gSubject.number); }},
        {"node description", [] { gSubject.text = GraphCameraUtil::print(gSubject.port); },
         [] { return gSubject.text.empty(); }, [] { return gSubject.text; }},
        {"edge port", [] { gSubject.flag = GraphCameraUtil::isEdgePort(gSubject.port); }, [] { return !gSubject.flag; },
         [] { return std::string("edge"); }},
        {"look-up by path text",
         [] { gSubject.flag = gSubject.graph->getDescendantByString(gSubject.portPath) == gSubject.port; },
         [] { return !gSubject.flag; }, [] { return std::string("found"); }},
        {"value by a path made from text",
         [] {
             int width = 0;
             gSubject.status = gSubject.graph->getValue(ItemUID(gSubject.widthPath), width);
             gSubject.number = static_cast<uint32>(width);
         },
         [] { return gSubject.status != OSTREL_OK; }, [] { return std::to_string(gSubject.number); }},
        {"new key", [] { gSubject.number = ItemUID::generateKey(gSubject.newKeyText); },
         [] { return gSubject.number == 0; }, [] { return std::string("added"); }},
        {"copy of the key map", [] { getOstrelKeys(gSubject.keys); }, [] { return gSubject.keys.empty(); },
         [] { return std::to_string(gSubject.keys.size()); }},
        /* The whole kernel configuration: graphs, storage, histories, records. */
        {"kernel records",
         [] {
             gSubject.generator.reset(new (std::nothrow) GraphUtil());
             gSubject.status = gSubject.generator ? gSubject.generator->init(OSTREL_KEY_STREAM_ID, gSubject.graph.get(),
                                                                             GDF_VERSION_ZELU6)
                                                  : OSTREL_ERR_NO_MEMORY;
         },
         [] { return gSubject.status != OSTREL_OK; },
         [] {
             vo_isp_vorn_program_group pg{};
             if (gSubject.generator->getTamsuData(1, pg) != OSTREL_OK)
                 return std::string("no stream 1");
             std::string text;
             for (uint32_t i = 0; i < pg.kernel_count; ++i) {
                 vo_isp_vorn_run_kernels const& k = pg.run_kernels[i];
                 text += std::to_string(k.kernel_uuid) + " " + std::to_string(k.enable) + " " +
                         VornTamsuUtils::resInfoToStr(*k.resolution_history) + "\n";
             }
             return text;
         }},
    };
    for (Probe const& probe : probes) {
        sweep(probe, untouched);
        if (HasFailure())
            return;
    }
}

/* The ISP helpers stop the containers' exceptions like every other
 * exported operation. */
TEST_F(AllocationFailure, IspQuestionsFailCleanly)
{
    build(1);
    ASSERT_FALSE(HasFatalFailure());
    gSubject.shared = std::shared_ptr<const IGraphConfig>(gSubject.graph.get(), [](IGraphConfig const*) {});
    std::vector<IGraphConfig const*> const untouched = {gSubject.graph.get()};

    Probe const probes[] = {
        {"ISP utilities of a result graph", [] { gSubject.isp = IspUtils::Factory(gSubject.graph.get()); },
         [] { return !gSubject.isp; }, [] { return std::to_string(static_cast<int>(gSubject.isp->getZeluVersion())); }},
        {"sensor frame parameters",
         [] {
             vo_welko_frame_params params{};
             gSubject.status = GraphWelkoUtil::getSensorFrameParams(params, gSubject.shared);
             gSubject.text.assign(reinterpret_cast<char const*>(&params), sizeof params);
         },
         [] { return gSubject.status != OSTREL_OK; }, [] { return gSubject.text; }},
        {"copy of the settings",
         [] { gSubject.status = VornTamsuSimUtils::cloneSettings(gSubject.chosen, &gSubject.tree); }, treeFailed,
         treeText},
    };
    for (Probe const& probe : probes) {
        sweep(probe, untouched);
        if (HasFailure())
            return;
    }
}

/* The kernel lists of the generation-5 sample: every context's records
 * as the reference has them, or the failure status. */
TEST_F(AllocationFailure, KernelListsFailCleanly)
{
    gSubject.descriptorPath = kSampleDir + "/graph_descriptor_zelu5.xml";
    gSubject.settingsPath = kSampleDir + "/graph_settings_zelu5.xml";
    build(1);
    gSubject.descriptorPath = kSampleDir + "/graph_descriptor.xml";
    gSubject.settingsPath = kSampleDir + "/graph_settings.xml";
    ASSERT_FALSE(HasFatalFailure());
    sweep({"kernel lists of the generation-5 sample",
           [] { gSubject.status = gSubject.tamsu.initTamsuUtils(gSubject.graph.get()); },
           [] { return gSubject.status != OSTREL_OK; },
           [] {
               std::string text;
               for (auto const& context : gSubject.tamsu.execCtxKernels) {
                   text += "ctx " + std::to_string(context.first) + "\n";
                   for (uint32 i = 0; i < context.second.count; ++i) {
                       vo_isp_vorn_run_kernels const& r = context.second.kernels[i];
                       text += std::to_string(r.kernel_uuid) + " " + std::to_string(r.enable) + " ";
                       if (r.resolution_history)
                           text += VornTamsuUtils::resInfoToStr(*r.resolution_history);
                       text += "\n";
                   }
               }
               return text;
           }},
          {gSubject.graph.get()});
}

} // namespace
