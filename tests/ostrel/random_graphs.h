/* Random valid result graphs of generation 5 or 6, built in code, with the
 * kernel records the generator the graph goes to (kernel lists per context,
 * or subgraphs) must hand out for them, worked out while
 * the graph is made by a simpler rule than the library's: the generator
 * walks its own chain in processing order and keeps, per axis, how many
 * source pixels one arriving pixel stands for. Every scaler is chosen so
 * that this factor stays a whole number, which makes the crop in source
 * pixels plain integer arithmetic.
 *
 * Shapes drawn: a buffer source, optionally a CSI receiver (`hw`, stream 0)
 * behind it; one to four contexts (streams) in a chain, each of one to
 * three program groups in a chain, each of one to seven kernels whose ids
 * are a random permutation of their container order; kernels plain,
 * resolution-changing without elements, or cropping and scaling; metadata
 * and bits per pixel; kernels in bypass. Generation 5 adds, in some
 * groups, a branch point, a disabled terminal behind it and a restore point
 * after it; generation 6 links the kernels with kernel links in id order
 * and the groups with the graph's connections, and in some groups puts a
 * routing node after one kernel of the chain: a mux on its active input, a
 * demux whose other output leads to a side kernel (a link the generator
 * skips, so that kernel is never reached), or a split whose second branch
 * is a side kernel ending at a disabled terminal (that kernel is disabled).
 * A side kernel holds the group's last id; it passes no frame on.
 *
 * No gtest here: the property test and the longer run both report the
 * mismatches this returns. */
#ifndef OSTREL_TESTS_RANDOM_GRAPHS_H
#define OSTREL_TESTS_RANDOM_GRAPHS_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <ostrel/ostrel.h>

namespace random_graphs {

using Ostrel::GraphConfigNode;
using Ostrel::IGraphConfig;
typedef vo_isp_vorn_resolution_info Res;

constexpr int kMaxContexts = 4;
constexpr int kMaxGroups = 3;
constexpr int kMaxKernels = 7;

inline uint32 keyOf(std::string const& text)
{
    uint32 const key = Ostrel::ItemUID::str2key(text);
    return key != 0 ? key : Ostrel::ItemUID::generateKey(text);
}

inline std::string groupName(int ctx, int group) { return "rg_c" + std::to_string(ctx) + "_p" + std::to_string(group); }
inline std::string kernelName(int position) { return "rk" + std::to_string(position); }

/* Creates the keys of every name in one fixed order, so that the container
 * order of program groups (by key) is their order in the chain whatever
 * names earlier graphs made first. */
inline void reserveNames()
{
    for (int ctx = 0; ctx <= kMaxContexts; ++ctx)
        for (int group = 0; group < kMaxGroups; ++group)
            keyOf(groupName(ctx, group));
    for (int k = 0; k < kMaxKernels; ++k)
        keyOf(kernelName(k));
    for (char const* name :
         {"buffer_src0", "rcsi", "rsink", "input", "out", "term", "in", "port_0", "graph", "rmux", "rdemux", "rsplit"})
        keyOf(name);
}

inline GraphConfigNode* addNode(GraphConfigNode& parent, std::string const& name, std::string const& type)
{
    auto* node = new GraphConfigNode();
    parent.insertDescendant(node, keyOf(name));
    node->addValue(OSTREL_KEY_NAME, name);
    if (!type.empty())
        node->addValue(OSTREL_KEY_TYPE, type);
    return node;
}

inline GraphConfigNode* addElement(GraphConfigNode& parent, uint32 key)
{
    auto* node = new GraphConfigNode();
    parent.insertDescendant(node, key);
    return node;
}

inline GraphConfigNode* addPort(GraphConfigNode& owner, std::string const& name, int id, int direction,
                                std::string const& peer)
{
    GraphConfigNode* port = addNode(owner, name, "port");
    port->addValue(OSTREL_KEY_ID, id);
    port->addValue(OSTREL_KEY_DIRECTION, direction);
    if (!peer.empty())
        port->addValue(OSTREL_KEY_PEER, peer);
    return port;
}

/* A record as the host must get it. */
struct Expected {
    uint32_t uuid = 0;
    int enable = VO_ISP_KERNEL_BYPASS;
    int stream = 0;
    bool hasHistory = false;
    Res history{};
    bool hasInfo = false;
    Res info{};
    uint32_t metadata[4] = {0, 0, 0, 0};
    int inputBpp = 0;
    int outputBpp = 0;
};

struct Graph {
    std::unique_ptr<GraphConfigNode> root{new GraphConfigNode()};
    std::map<int, std::vector<Expected>> contexts;
    /* Per program group: its context and the context record of each id. */
    struct Group {
        std::string name;
        int ctx;
        unsigned offset;
        unsigned count;
        std::vector<int> idAt; /* the kernel id at each container position */
    };
    std::vector<Group> groups;
    std::string description;
    int generation = 5;
    /* Generation 6: each stream's records in the order the subgraph hands
     * them out (its kernels by "group:kernel" text), as context records. */
    std::map<int, std::map<std::string, unsigned>> subgraphOrder;
    /* Generation 6: the routing node of each group that has one (1 mux,
     * 2 demux, 3 split). */
    std::vector<int> routings;
};

/* The history as it travels, with the whole source pixels per arriving
 * pixel on each axis. */
struct Travel {
    Res history{};
    int scaleW = 1;
    int scaleH = 1;
};

class Generator {
public:
    Generator(uint32_t seed, int graphGeneration) : rng(seed), generation(graphGeneration) {}

    Graph make()
    {
        reserveNames();
        Graph g;
        g.generation = generation;
        std::ostringstream shape;
        GraphConfigNode& root = *g.root;
        graph = addNode(root, "graph", generation >= 6 ? "graph" : "");
        graph->addValue(OSTREL_KEY_VERSION, std::string(generation == 5 ? "ZELU5-random" : "ZELU6-random"));
        int const width = 64 * pick(2, 64);
        int const height = 64 * pick(2, 48);
        bool const receiver = pick(0, 2) == 0;
        int const contexts = pick(1, kMaxContexts);
        shape << width << "x" << height << (receiver ? " csi" : "") << " contexts";

        GraphConfigNode* source = addNode(root, "buffer_src0", "source");
        if (generation >= 6)
            source->addValue(OSTREL_KEY_STREAM_ID, 0);
        std::string upstream = receiver ? "rcsi:in" : groupName(1, 0) + ":input";
        GraphConfigNode* port0 = addPort(*source, "port_0", 0, 1, upstream);
        port0->addValue(OSTREL_KEY_WIDTH, width);
        port0->addValue(OSTREL_KEY_HEIGHT, height);
        upstream = "buffer_src0:port_0";
        if (receiver) {
            GraphConfigNode* csi = addNode(root, "rcsi", "hw");
            csi->addValue(OSTREL_KEY_STREAM_ID, 0);
            addPort(*csi, "in", 0, 0, upstream);
            addPort(*csi, "out", 1, 1, groupName(1, 0) + ":input");
            connect(upstream, "rcsi:in");
            upstream = "rcsi:out";
            if (generation == 5) {
                Expected bypass;
                g.contexts[0].push_back(bypass);
            }
        }

        Travel travel;
        travel.history.input_width = travel.history.output_width = width;
        travel.history.input_height = travel.history.output_height = height;
        for (int ctx = 1; ctx <= contexts; ++ctx) {
            int const groups = pick(1, kMaxGroups);
            shape << " [";
            for (int p = 0; p < groups; ++p) {
                bool const lastOfAll = ctx == contexts && p + 1 == groups;
                std::string const next =
                    lastOfAll ? "rsink" : (p + 1 < groups ? groupName(ctx, p + 1) : groupName(ctx + 1, 0)) + ":input";
                connect(upstream, groupName(ctx, p) + ":input");
                addGroup(g, ctx, p, upstream, next, travel, shape);
                upstream = groupName(ctx, p) + ":out";
            }
            shape << " ]";
        }
        GraphConfigNode* sink = addNode(root, "rsink", "sink");
        sink->addValue(OSTREL_KEY_STREAM_ID, contexts);
        sink->addValue(OSTREL_KEY_PEER, upstream);
        connect(upstream, "rsink");
        g.description = "generation " + std::to_string(generation) + ": " + shape.str();
        return g;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    void connect(std::string const& from, std::string const& to)
    {
        if (generation < 6)
            return;
        GraphConfigNode* c = addElement(*graph, OSTREL_KEY_CONNECTION);
        c->addValue(OSTREL_KEY_SOURCE, from);
        c->addValue(OSTREL_KEY_SINK, to);
    }

    void klink(GraphConfigNode& pg, std::string const& from, std::string const& to)
    {
        GraphConfigNode* l = addElement(pg, OSTREL_KEY_KLINK);
        l->addValue(OSTREL_KEY_SOURCE, from);
        l->addValue(OSTREL_KEY_DESTINATION, to);
    }

    /* One axis of a scaler: the output size for `arriving` under a whole
     * `factor`, and a crop of what is left split at random. */
    void scaleAxis(int arriving, int& factor, int& out, int& before, int& after)
    {
        factor = std::vector<int>{1, 1, 2, 4}[static_cast<size_t>(pick(0, 3))];
        if (arriving / factor < 8)
            factor = 1;
        out = pick(std::max(1, arriving / (2 * factor)), arriving / factor);
        int const crop = arriving - out * factor;
        before = pick(0, crop);
        after = crop - before;
    }

    enum Routing { kNoRouting, kMux, kDemux, kSplit };
    static constexpr char const* kRoutingMark[] = {"", "m", "d", "s"};

    /* Adds routing node `route` behind the kernel output `from` and
     * returns the output the chain goes on from; the side kernel `side`
     * hangs off the demux's other output or the split's second branch. */
    std::string addRouting(GraphConfigNode& pg, Routing route, std::string const& from, int active,
                           std::string const& side)
    {
        switch (route) {
        case kMux:
            addNode(pg, "rmux", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 0);
            klink(pg, from, "rmux:0");
            return "rmux:0";
        case kDemux:
            addNode(pg, "rdemux", "demux")->addValue(OSTREL_KEY_ACTIVE_OUTPUT, active);
            klink(pg, from, "rdemux:0");
            klink(pg, "rdemux:" + std::to_string(1 - active), side + ":0");
            return "rdemux:" + std::to_string(active);
        case kSplit:
            addNode(pg, "rsplit", "split");
            klink(pg, from, "rsplit:0");
            klink(pg, "rsplit:1", side + ":0");
            klink(pg, side + ":0", "term");
            addPort(pg, "term", 2, 1, "")->addValue(OSTREL_KEY_ENABLED, 0);
            return "rsplit:0";
        case kNoRouting: break;
        }
        return from;
    }

    void addGroup(Graph& g, int ctx, int p, std::string const& upstream, std::string const& downstream, Travel& travel,
                  std::ostringstream& shape)
    {
        std::string const name = groupName(ctx, p);
        GraphConfigNode* pg = addNode(*g.root, name, "program_group");
        pg->addValue(OSTREL_KEY_STREAM_ID, ctx);
        pg->addValue(OSTREL_KEY_EXEC_CTX_ID, ctx);
        addPort(*pg, "input", 0, 0, upstream);
        addPort(*pg, "out", 1, 1, downstream);

        int const n = pick(1, kMaxKernels);
        std::vector<int> ids(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ids[static_cast<size_t>(i)] = i;
        std::shuffle(ids.begin(), ids.end(), rng);
        /* Positions in processing (id) order of the branch point, the
         * disabled terminal and the restore point; -1 when none. */
        int branch = -1;
        int terminal = -1;
        int restore = -1;
        if (generation == 5 && n >= 4 && pick(0, 2) == 0) {
            branch = pick(0, n - 4);
            terminal = pick(branch + 1, n - 3);
            restore = terminal + 1;
            addPort(*pg, "term", 2, 1, "")->addValue(OSTREL_KEY_ENABLED, 0);
        }
        /* Generation 6: the routing node after main-chain id `after`, and
         * the side kernel (the last id) it leads to; -1 when none. */
        Routing const routing = generation >= 6 && pick(0, 2) == 0 ? static_cast<Routing>(pick(1, 3)) : kNoRouting;
        int const side = routing == kDemux || routing == kSplit ? (n >= 2 ? n - 1 : -1) : -1;
        Routing const route = side < 0 && routing != kMux ? kNoRouting : routing;
        int const mainCount = side >= 0 ? n - 1 : n;
        int const after = route != kNoRouting ? pick(0, mainCount - 1) : -1;
        int const active = pick(0, 1);
        shape << " " << n << (branch >= 0 ? "b" : "") << kRoutingMark[route];
        if (route != kNoRouting)
            g.routings.push_back(route);

        std::vector<Expected>& records = g.contexts[ctx];
        unsigned const offset = static_cast<unsigned>(records.size());
        g.groups.push_back(Graph::Group{name, ctx, offset, static_cast<unsigned>(n), ids});
        records.resize(records.size() + static_cast<size_t>(n));
        /* Kernel nodes in container order; each is filled in id order. */
        std::vector<GraphConfigNode*> nodes(static_cast<size_t>(n));
        for (int position = 0; position < n; ++position)
            nodes[static_cast<size_t>(position)] = addNode(*pg, kernelName(position), "kernel");
        std::vector<GraphConfigNode*> byId(static_cast<size_t>(n));
        for (int position = 0; position < n; ++position) {
            int const id = ids[static_cast<size_t>(position)];
            byId[static_cast<size_t>(id)] = nodes[static_cast<size_t>(position)];
            g.subgraphOrder[ctx][name + ":" + kernelName(position)] = offset + static_cast<unsigned>(id);
        }
        /* Generation 6 processes along the kernel links: id order here. */
        if (generation >= 6) {
            std::string previous = "input";
            for (int id = 0; id < mainCount; ++id) {
                std::string const kernel = byId[static_cast<size_t>(id)]->getName();
                klink(*pg, previous, kernel + ":0");
                previous = kernel + ":0";
                if (id == after)
                    previous = addRouting(*pg, route, previous, active,
                                          side >= 0 ? byId[static_cast<size_t>(side)]->getName() : "");
            }
            klink(*pg, previous, "out");
        }

        Travel atBranch;
        for (int id = 0; id < n; ++id) {
            GraphConfigNode& k = *byId[static_cast<size_t>(id)];
            Expected& e = records[offset + static_cast<unsigned>(id)];
            e.uuid = static_cast<uint32_t>(1000 * ctx + 100 * p + id + 1);
            e.stream = ctx;
            k.addValue(OSTREL_KEY_ID, id);
            k.addValue(OSTREL_KEY_PAL_UUID, static_cast<int>(e.uuid));
            if (pick(0, 2) == 0) {
                std::string list;
                int const values = pick(1, 4);
                for (int v = 0; v < values; ++v) {
                    e.metadata[v] = static_cast<uint32_t>(pick(0, 99));
                    list += (v ? "," : "") + std::to_string(e.metadata[v]);
                }
                k.addValue(OSTREL_KEY_METADATA, list);
            }
            if (id == side) {
                /* Never reached: its history stays all zero. Behind a
                 * disabled terminal the terminal's walk disables it. */
                e.enable = route == kSplit ? VO_ISP_KERNEL_DISABLED : VO_ISP_KERNEL_ENABLED;
                e.hasHistory = true;
                continue;
            }
            e.enable = pick(0, 5) == 0 ? VO_ISP_KERNEL_BYPASS : VO_ISP_KERNEL_ENABLED;
            if (e.enable == VO_ISP_KERNEL_BYPASS)
                k.addValue(OSTREL_KEY_ENABLED, 0);
            if (id == restore)
                travel = atBranch;
            e.hasHistory = true;
            e.history = travel.history;

            int const kind = pick(0, 2);
            if (kind == 1) {
                k.addValue(OSTREL_KEY_RCB, 1);
                e.hasInfo = true;
                e.info.input_width = e.info.output_width = travel.history.output_width;
                e.info.input_height = e.info.output_height = travel.history.output_height;
            } else if (kind == 2) {
                int fw, fh, ow, oh, l, r, t, b;
                scaleAxis(travel.history.output_width, fw, ow, l, r);
                scaleAxis(travel.history.output_height, fh, oh, t, b);
                e.hasInfo = true;
                e.info.input_width = travel.history.output_width;
                e.info.input_height = travel.history.output_height;
                e.info.input_crop = vo_rectangle{l, t, r, b};
                e.info.output_width = ow;
                e.info.output_height = oh;
                e.inputBpp = pick(0, 1) ? 10 : 12;
                e.outputBpp = pick(0, 1) ? 10 : 12;
                GraphConfigNode* in = addElement(k, OSTREL_KEY_INPUT);
                in->addValue(OSTREL_KEY_WIDTH, e.info.input_width);
                in->addValue(OSTREL_KEY_HEIGHT, e.info.input_height);
                in->addValue(OSTREL_KEY_LEFT, l);
                in->addValue(OSTREL_KEY_TOP, t);
                in->addValue(OSTREL_KEY_RIGHT, r);
                in->addValue(OSTREL_KEY_BOTTOM, b);
                in->addValue(OSTREL_KEY_BPP, e.inputBpp);
                GraphConfigNode* out = addElement(k, OSTREL_KEY_OUTPUT);
                out->addValue(OSTREL_KEY_WIDTH, ow);
                out->addValue(OSTREL_KEY_HEIGHT, oh);
                out->addValue(OSTREL_KEY_BPP, e.outputBpp);
                /* The crop, counted in source pixels: what one arriving
                 * pixel stands for times the pixels cut. */
                travel.history.input_crop.left += l * travel.scaleW;
                travel.history.input_crop.right += r * travel.scaleW;
                travel.history.input_crop.top += t * travel.scaleH;
                travel.history.input_crop.bottom += b * travel.scaleH;
                travel.history.output_width = ow;
                travel.history.output_height = oh;
                travel.scaleW *= fw;
                travel.scaleH *= fh;
            }
            if (id == branch) {
                k.addValue(OSTREL_KEY_BRANCH_POINT, 1);
                atBranch = travel;
            }
            if (id == terminal)
                k.addValue(OSTREL_KEY_SINK_PORT, 2);
            if (id == restore)
                k.addValue(OSTREL_KEY_RESTORE_POINT, 1);
            if (id == n - 1 && generation == 5)
                k.addValue(OSTREL_KEY_SINK_PORT, 1);
        }
        /* The disabled terminal switches off what lies between the branch
         * point and it; kernels in bypass stay so. */
        for (int id = branch + 1; branch >= 0 && id <= terminal; ++id) {
            Expected& e = records[offset + static_cast<unsigned>(id)];
            if (e.enable != VO_ISP_KERNEL_BYPASS)
                e.enable = VO_ISP_KERNEL_DISABLED;
        }
    }

    std::mt19937 rng;
    int generation;
    GraphConfigNode* graph = nullptr;
};

inline std::string text(Res const& r) { return Ostrel::VornTamsuUtils::resInfoToStr(r); }

/* How one record differs from what is expected; empty when it does not. */
inline std::string compare(vo_isp_vorn_run_kernels const& got, Expected const& want)
{
    std::ostringstream out;
    if (got.kernel_uuid != want.uuid)
        out << " uuid " << got.kernel_uuid << " want " << want.uuid;
    if (got.enable != want.enable)
        out << " enable " << got.enable << " want " << want.enable;
    if (want.uuid != 0 && got.stream_id != want.stream)
        out << " stream " << got.stream_id << " want " << want.stream;
    for (int i = 0; i < 4; ++i)
        if (got.metadata[i] != want.metadata[i])
            out << " metadata[" << i << "] " << got.metadata[i] << " want " << want.metadata[i];
    if (got.bpp_info.input_bpp != want.inputBpp || got.bpp_info.output_bpp != want.outputBpp)
        out << " bpp " << got.bpp_info.input_bpp << "/" << got.bpp_info.output_bpp << " want " << want.inputBpp << "/"
            << want.outputBpp;
    if (!got.resolution_history != !want.hasHistory)
        out << " history " << (got.resolution_history ? "present" : "missing");
    else if (want.hasHistory && text(*got.resolution_history) != text(want.history))
        out << " history " << text(*got.resolution_history) << " want " << text(want.history);
    if (!got.resolution_info != !want.hasInfo)
        out << " info " << (got.resolution_info ? "present" : "missing");
    else if (want.hasInfo && text(*got.resolution_info) != text(want.info))
        out << " info " << text(*got.resolution_info) << " want " << text(want.info);
    return out.str();
}

/* Initialises `utils` with the graph and lists every way the records it
 * hands out, per context (stream) and per program group, differ from the
 * expected. */
inline std::vector<std::string> check(Graph const& g, Ostrel::VornTamsuUtils& utils)
{
    std::vector<std::string> problems;
    ostrel_status_t const status = utils.initTamsuUtils(g.root.get());
    if (status != OSTREL_OK) {
        problems.push_back("initTamsuUtils answered " + std::to_string(status));
        return problems;
    }
    bool const subgraphs = g.generation >= 6;
    if ((utils.graphUtil.root != nullptr) != subgraphs)
        problems.push_back(std::string("the graph went to the wrong generator"));
    if (!subgraphs && utils.execCtxKernels.size() != g.contexts.size())
        problems.push_back("contexts " + std::to_string(utils.execCtxKernels.size()) + " want " +
                           std::to_string(g.contexts.size()));
    for (auto const& context : g.contexts) {
        vo_isp_vorn_program_group pg{};
        utils.getProgramGroup(context.first, pg);
        std::string const where = (subgraphs ? "stream " : "context ") + std::to_string(context.first);
        if (pg.kernel_count != context.second.size() || !pg.run_kernels) {
            problems.push_back(where + ": " + std::to_string(pg.kernel_count) + " records, want " +
                               std::to_string(context.second.size()));
            continue;
        }
        std::vector<unsigned> order;
        if (subgraphs)
            for (auto const& entry : g.subgraphOrder.at(context.first))
                order.push_back(entry.second);
        else
            for (unsigned i = 0; i < context.second.size(); ++i)
                order.push_back(i);
        for (size_t i = 0; i < order.size(); ++i) {
            std::string const difference = compare(pg.run_kernels[i], context.second[order[i]]);
            if (!difference.empty())
                problems.push_back(where + " record " + std::to_string(i) + ":" + difference);
        }
    }
    for (Graph::Group const& group : g.groups) {
        IGraphConfig const* node = g.root->getDescendant(keyOf(group.name));
        vo_isp_vorn_program_group pg{};
        if (utils.getProgramGroup(node, pg) != OSTREL_OK || pg.kernel_count != group.count) {
            problems.push_back(group.name + ": no copy of " + std::to_string(group.count) + " records");
            continue;
        }
        /* The copies stand at the kernel's id, or, from subgraphs, at its
         * container position. */
        std::vector<Expected> const& records = g.contexts.at(group.ctx);
        for (unsigned i = 0; i < group.count; ++i) {
            unsigned const id = subgraphs ? static_cast<unsigned>(group.idAt[i]) : i;
            std::string const difference = compare(pg.run_kernels[i], records[group.offset + id]);
            if (!difference.empty())
                problems.push_back(group.name + " copy " + std::to_string(i) + ":" + difference);
        }
    }
    return problems;
}

} // namespace random_graphs

#endif
