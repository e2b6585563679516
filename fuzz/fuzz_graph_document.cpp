/* A graph document from memory, then everything a host does with a tree:
 * walk it, dump it, copy it, look paths up, free it. */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <ostrel/ostrel.h>

namespace {

/* Formats every message so that the dumps' format strings are exercised. */
void discard(int, const char*, const char*) {}

void walk(Ostrel::IGraphConfig* node, int depth)
{
    Ostrel::NodeIterator it(node);
    for (Ostrel::IGraphConfig* child = it.iterateDescendants(); child; child = it.iterateDescendants()) {
        (void)Ostrel::GraphCameraUtil::print(child);
        (void)child->isType(OSTREL_KEY_PORT);
        if (depth < 64)
            walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vo_log_common_set_sink(discard);
    /* The parser takes a mutable, unterminated buffer. */
    std::vector<char> document(data, data + size);
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);

    Ostrel::OstrelParser parser;
    Ostrel::IGraphConfig* loaded = nullptr;
    parser.parseOstrelXmlData(document.data(), document.size(), &loaded);
    std::unique_ptr<Ostrel::IGraphConfig> root(loaded);
    if (root) {
        auto* const node = static_cast<Ostrel::GraphConfigNode*>(root.get());
        walk(node, 0);
        Ostrel::GraphConfigNode::dumpNodeTree(node, 0);
        node->dumpNode();
        std::unique_ptr<Ostrel::GraphConfigNode> twin(node->copy());
        (void)node->getDescendantByString("nodes:sensor:port_0");
        (void)node->getGraphConfigItem(Ostrel::ItemUID("settings:sensor:mode_id"));
    }
    /* Each input may intern new keys; start every run from the same map. */
    Ostrel::copyOstrelKeys(keys);
    return 0;
}
