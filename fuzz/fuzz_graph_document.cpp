/* A graph document through every way a host can load one, then everything
 * a host does with a tree: walk it, dump it, copy it, look paths up, free
 * it. The input is MODE OPTION DOCUMENT...; MODE (the first byte) picks:
 *   0  from memory;
 *   1  a plain .xml file (the 4096-byte chunk reader);
 *   2  a .gz file the target compresses with zlib; an odd OPTION sets the
 *      inflated-size limit just below the document's size;
 *   3  the bytes as they stand in a .gz file (zlib on damaged streams, and
 *      its plain reading of what has no gzip header);
 *   4  a plain (OPTION bit 2 clear) or gzip file with tracked allocation
 *      number OPTION % 3 of the load made to fail.
 * The file modes must agree with the load from memory: a tree from one and
 * null from the other, or two different trees, is a fault in the reader;
 * so is an account of cut integer attributes that differs, or passes the
 * bounds the parser promises. */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include <ostrel/ostrel.h>

namespace {

typedef std::unique_ptr<Ostrel::IGraphConfig> Tree;

enum Mode { MEMORY, PLAIN_FILE, GZIP_FILE, RAW_GZ_FILE, ALLOCATION_FAULT, MODE_COUNT };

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

/* The tree as text: keys, kinds and values in the order the tree keeps. */
void fingerprint(Ostrel::GraphConfigNode const* node, std::string& out)
{
    for (auto const& entry : node->items()) {
        out += std::to_string(entry.first);
        Ostrel::GraphConfigItem* const item = entry.second;
        if (item->type == Ostrel::ITEM_NODE) {
            out += '{';
            fingerprint(static_cast<Ostrel::GraphConfigNode const*>(item), out);
            out += '}';
        } else if (item->type == Ostrel::ITEM_INT_ATTRIBUTE) {
            int value = 0;
            item->getValue(value);
            out += '=' + std::to_string(value) + ';';
        } else {
            std::string value;
            item->getValue(value);
            out += "=\"" + value + "\";";
        }
    }
}

std::string fingerprint(Tree const& tree)
{
    std::string out = tree ? "tree:" : "null";
    if (tree)
        fingerprint(static_cast<Ostrel::GraphConfigNode const*>(tree.get()), out);
    return out;
}

/* One scratch file per process and extension, removed at exit. */
std::string const& scratchPath(const char* extension)
{
    static std::map<std::string, std::string> paths;
    std::string& path = paths[extension];
    if (path.empty()) {
        const char* const dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_graph_document_" + std::to_string(getpid()) + "." +
               extension;
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit([] {
                for (auto const& entry : paths)
                    std::remove(entry.second.c_str());
            });
        }
    }
    return path;
}

bool writeFile(std::string const& path, std::vector<char> const& bytes)
{
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool const ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

bool writeGzip(std::string const& path, std::vector<char> const& bytes)
{
    gzFile const file = gzopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool const ok = bytes.empty() || gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())) > 0;
    return gzclose(file) == Z_OK && ok;
}

/* What a parser says of the integers its last load cut, checked against
 * the bounds it promises, as text to compare between loads of one
 * document. */
std::string cutIntegers(Ostrel::OstrelParser const& parser)
{
    using Ostrel::CutInteger;
    Ostrel::CutIntegers const& cuts = parser.getLastCutIntegers();
    if (cuts.kept.size() > Ostrel::CutIntegers::KEPT)
        __builtin_trap();
    std::string out = std::to_string(cuts.notKept);
    for (CutInteger const& cut : cuts.kept) {
        if (cut.element.size() > CutInteger::TEXT_KEPT || cut.attribute.size() > CutInteger::TEXT_KEPT ||
            cut.text.size() > CutInteger::TEXT_KEPT || cut.textLength < cut.text.size() ||
            (cut.line == 0 && cut.column != 0))
            __builtin_trap();
        out += "|" + cut.element + " " + cut.attribute + "=" + cut.text + "/" + std::to_string(cut.textLength) + ">" +
               std::to_string(cut.stored) + "@" + std::to_string(cut.line) + ":" + std::to_string(cut.column);
    }
    return out;
}

/* The cut integers of the last load of this thread, read after every load. */
std::string gLastCuts;

Tree loadMemory(std::vector<char> document)
{
    Ostrel::OstrelParser parser;
    Ostrel::IGraphConfig* loaded = nullptr;
    parser.parseOstrelXmlData(document.data(), document.size(), &loaded);
    gLastCuts = cutIntegers(parser);
    return Tree(loaded);
}

Tree loadFile(std::string const& path, uint64_t inflatedLimit = Ostrel::OstrelParser::DEFAULT_INFLATED_SIZE_LIMIT)
{
    Ostrel::OstrelParser parser;
    parser.setInflatedSizeLimit(inflatedLimit);
    Ostrel::IGraphConfig* loaded = nullptr;
    parser.parseOstrelXmlFile(path.c_str(), &loaded);
    gLastCuts = cutIntegers(parser);
    return Tree(loaded);
}

/* A file load must build what the memory load builds, and, when both give
 * a tree, note the same cut integers. */
void expectSameAsMemory(Tree const& fromFile, std::vector<char> const& document)
{
    std::string const fileCuts = gLastCuts;
    Tree const fromMemory = loadMemory(document);
    if (fingerprint(fromFile) != fingerprint(fromMemory) || (fromFile && fromMemory && fileCuts != gLastCuts))
        __builtin_trap();
}

/* Fails one of the load's tracked allocations (the read buffer, the larger
 * one a long token needs, or none when there is no third); every tracked
 * allocation made must have been freed. */
Tree loadWithFault(std::vector<char> const& document, uint8_t option)
{
    bool const gzip = (option & 4) != 0;
    std::string const& path = scratchPath(gzip ? "gz" : "xml");
    if (!(gzip ? writeGzip(path, document) : writeFile(path, document)))
        return nullptr;
    int const allocated = g_alloc_counter;
    int const freed = g_free_counter;
    g_alloc_error = g_alloc_counter + option % 3;
    Tree tree = loadFile(path);
    g_alloc_error = -1;
    if (g_alloc_counter - allocated != g_free_counter - freed)
        __builtin_trap();
    return tree;
}

Tree load(Mode mode, uint8_t option, std::vector<char> const& document)
{
    switch (mode) {
    case PLAIN_FILE: {
        std::string const& path = scratchPath("xml");
        if (!writeFile(path, document))
            return nullptr;
        Tree tree = loadFile(path);
        expectSameAsMemory(tree, document);
        return tree;
    }
    case GZIP_FILE: {
        std::string const& path = scratchPath("gz");
        if (!writeGzip(path, document))
            return nullptr;
        if (option & 1) {
            /* One byte short of the document: it must be refused. */
            if (!document.empty() && loadFile(path, document.size() - 1))
                __builtin_trap();
            return nullptr;
        }
        Tree tree = loadFile(path);
        expectSameAsMemory(tree, document);
        return tree;
    }
    case RAW_GZ_FILE: {
        std::string const& path = scratchPath("gz");
        if (!writeFile(path, document))
            return nullptr;
        Tree tree = loadFile(path);
        /* Without the gzip magic zlib reads the bytes as they stand. */
        bool const packed = document.size() >= 2 && static_cast<uint8_t>(document[0]) == 0x1f &&
                            static_cast<uint8_t>(document[1]) == 0x8b;
        if (!packed)
            expectSameAsMemory(tree, document);
        return tree;
    }
    case ALLOCATION_FAULT: return loadWithFault(document, option);
    default: return loadMemory(document);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vo_log_common_set_sink(discard);
    Mode const mode = size > 0 ? static_cast<Mode>(data[0] % MODE_COUNT) : MEMORY;
    uint8_t const option = size > 1 ? data[1] : 0;
    size_t const skip = size < 2 ? size : 2;
    /* The parser takes a mutable, unterminated buffer. */
    std::vector<char> const document(data + skip, data + size);
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);

    Tree const root = load(mode, option, document);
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
