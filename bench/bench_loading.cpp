/* Loading large graph documents, against the floor any expat-based loader
 * has (expat with element handlers that look at every element and
 * attribute; expat with empty handlers is shown too), against libxml2
 * building its own tree, and, for gzip files, against zlib inflating the
 * file into memory followed by the plain load. Also: the heap a loaded
 * tree holds per byte of file, key look-ups and type checks at two sizes of
 * key map, and the load time per megabyte at three file sizes. Two hostile shapes are
 * measured against expat alone too: one huge attribute value read from a
 * file in chunks, and a flood of distinct element names. */
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <zlib.h>

#include <ostrel/ostrel.h>

#include "graph_generator.h"

namespace {

struct Documents {
    std::string descriptor = bench::generateDescriptor(1200);
    std::string settings = bench::generateSettings(4000);
    std::string descriptorGzPath = writeTemp("bench_descriptor.gz", bench::gzipText(descriptor));
    std::string settingsGzPath = writeTemp("bench_settings.gz", bench::gzipText(settings));
    std::string hugeValue = bench::generateHugeValue(size_t(32) << 20);
    std::string hugeValuePath = writeTemp("bench_huge_value.xml", hugeValue);
    std::string distinctNames = bench::generateDistinctNames(200000);

    static std::string writeTemp(const char* name, std::string const& bytes)
    {
        std::string const path = std::string(P_tmpdir) + "/ostrel_" + name;
        std::FILE* const file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    }
};

Documents const& documents()
{
    static Documents const docs;
    return docs;
}

std::string const& pick(int which) { return which == 0 ? documents().descriptor : documents().settings; }

std::string const& pickGz(int which) { return which == 0 ? documents().descriptorGzPath : documents().settingsGzPath; }

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

/* One load from memory and the freeing of its tree; false when it failed. */
bool loadAndFree(char* data, size_t size)
{
    Ostrel::OstrelParser parser;
    Ostrel::IGraphConfig* root = nullptr;
    parser.parseOstrelXmlData(data, size, &root);
    bool const loaded = root != nullptr;
    delete root;
    return loaded;
}

void ostrelFromMemory(benchmark::State& state)
{
    std::string const& text = pick(static_cast<int>(state.range(0)));
    std::vector<char> buffer(text.begin(), text.end());
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    for (auto _ : state) {
        if (!loadAndFree(buffer.data(), buffer.size()))
            state.SkipWithError("load failed");
    }
    Ostrel::copyOstrelKeys(keys);
    setBytes(state, text.size());
}

void XMLCALL emptyStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL emptyEnd(void*, const XML_Char*) {}

void expatEmptyHandlers(benchmark::State& state)
{
    std::string const& text = pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, emptyStart, emptyEnd);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
    setBytes(state, text.size());
}

/* What the handlers of any loader must at least do: see every element and
 * every attribute's name and value. */
struct HandlerSink {
    std::size_t elements = 0;
    std::size_t bytes = 0;
};

void XMLCALL fullStart(void* data, const XML_Char* name, const XML_Char** atts)
{
    auto* const sink = static_cast<HandlerSink*>(data);
    ++sink->elements;
    sink->bytes += std::strlen(name);
    for (const XML_Char** pair = atts; pair[0] != nullptr; pair += 2)
        sink->bytes += std::strlen(pair[0]) + std::strlen(pair[1]);
}

void XMLCALL fullEnd(void* data, const XML_Char*) { ++static_cast<HandlerSink*>(data)->elements; }

void expatFullHandlers(benchmark::State& state)
{
    std::string const& text = pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        HandlerSink sink;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &sink);
        XML_SetElementHandler(parser, fullStart, fullEnd);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(sink.bytes);
    }
    setBytes(state, text.size());
}

void libxml2Tree(benchmark::State& state)
{
    std::string const& text = pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml", nullptr, 0);
        if (!doc)
            state.SkipWithError("libxml2 failed");
        xmlFreeDoc(doc);
    }
    setBytes(state, text.size());
}

void ostrelFromGzip(benchmark::State& state)
{
    std::string const& path = pickGz(static_cast<int>(state.range(0)));
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    for (auto _ : state) {
        Ostrel::OstrelParser parser;
        Ostrel::IGraphConfig* root = nullptr;
        parser.parseOstrelXmlFile(path.c_str(), &root);
        if (!root)
            state.SkipWithError("load failed");
        delete root;
    }
    Ostrel::copyOstrelKeys(keys);
    setBytes(state, pick(static_cast<int>(state.range(0))).size());
}

/* Reading the same file in the same 4096-byte chunks, doing nothing else. */
void zlibInflateOnly(benchmark::State& state)
{
    std::string const& path = pickGz(static_cast<int>(state.range(0)));
    std::vector<char> chunk(4096);
    for (auto _ : state) {
        gzFile file = gzopen(path.c_str(), "rb");
        int count = 0;
        while ((count = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0)
            benchmark::DoNotOptimize(chunk.data());
        gzclose(file);
    }
    setBytes(state, pick(static_cast<int>(state.range(0))).size());
}

/* zlib inflating the whole file into memory, then the plain load of the
 * inflated document: what a gzip load can at best cost. */
void inflateThenLoad(benchmark::State& state)
{
    std::string const& path = pickGz(static_cast<int>(state.range(0)));
    std::size_t const size = pick(static_cast<int>(state.range(0))).size();
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    for (auto _ : state) {
        std::vector<char> inflated(size + 1);
        gzFile file = gzopen(path.c_str(), "rb");
        int const count = gzread(file, inflated.data(), static_cast<unsigned>(inflated.size()));
        gzclose(file);
        if (!loadAndFree(inflated.data(), count > 0 ? static_cast<size_t>(count) : 0))
            state.SkipWithError("load failed");
    }
    Ostrel::copyOstrelKeys(keys);
    setBytes(state, size);
}

/* expat parsing a document held in memory in one call: no rescans, the
 * least any reader of the same bytes can cost. */
void expatWhole(benchmark::State& state, std::string const& text)
{
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, emptyStart, emptyEnd);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
    setBytes(state, text.size());
}

/* The file reader: chunks of 4096 bytes, grown while the value is open. */
void ostrelHugeValue(benchmark::State& state)
{
    for (auto _ : state) {
        Ostrel::OstrelParser parser;
        Ostrel::IGraphConfig* root = nullptr;
        parser.parseOstrelXmlFile(documents().hugeValuePath.c_str(), &root);
        if (!root)
            state.SkipWithError("load failed");
        delete root;
    }
    setBytes(state, documents().hugeValue.size());
}

void expatHugeValue(benchmark::State& state) { expatWhole(state, documents().hugeValue); }

/* Every iteration starts from the stock key map, so every name is new. */
void ostrelDistinctNames(benchmark::State& state)
{
    std::string const& text = documents().distinctNames;
    std::vector<char> buffer(text.begin(), text.end());
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    for (auto _ : state) {
        Ostrel::OstrelParser parser;
        Ostrel::IGraphConfig* root = nullptr;
        parser.parseOstrelXmlData(buffer.data(), buffer.size(), &root);
        if (!root)
            state.SkipWithError("load failed");
        state.PauseTiming();
        delete root;
        Ostrel::copyOstrelKeys(keys);
        state.ResumeTiming();
    }
    setBytes(state, text.size());
}

void expatDistinctNames(benchmark::State& state) { expatWhole(state, documents().distinctNames); }

/* Key look-ups with the stock map grown to `range(0)` keys: every text and
 * every number of the map in turn. */
struct GrownKeyMap {
    explicit GrownKeyMap(int size)
    {
        Ostrel::getOstrelKeys(saved);
        for (int i = 0; static_cast<int>(ostrel_key_map.size()) < size; ++i) {
            texts.push_back("grown_key_" + std::to_string(i));
            numbers.push_back(Ostrel::ItemUID::generateKey(texts.back()));
        }
    }
    ~GrownKeyMap() { Ostrel::copyOstrelKeys(saved); }
    std::map<std::string, uint32> saved;
    std::vector<std::string> texts;
    std::vector<uint32> numbers;
};

/* Both sizes look up the same 800 keys, as a load does a few hundred names
 * over and over: what grows is the map, not the keys asked for, so the
 * ratio shows how a look-up's cost grows with the number of keys rather
 * than with the cache footprint of the questions. */
constexpr std::size_t kAskedKeys = 800;

/* Asks question i of kAskedKeys in turn, one per iteration. */
template <typename Ask> void askInTurn(benchmark::State& state, Ask const& ask)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ask(i));
        i = i + 1 == kAskedKeys ? 0 : i + 1;
    }
    /* The argument is the map's size, which the per-item growth print must
     * not take for a count of questions. */
    state.counters["map_keys"] = static_cast<double>(state.range(0));
}

template <typename Ask> void lookUp(benchmark::State& state, Ask const& ask)
{
    GrownKeyMap const grown(static_cast<int>(state.range(0)));
    askInTurn(state, [&](std::size_t i) { return ask(grown, i); });
}

void keyToText(benchmark::State& state)
{
    lookUp(state, [](GrownKeyMap const& grown, std::size_t i) { return Ostrel::ItemUID::key2str(grown.numbers[i]); });
}

void textToKey(benchmark::State& state)
{
    lookUp(state, [](GrownKeyMap const& grown, std::size_t i) { return Ostrel::ItemUID::str2key(grown.texts[i]); });
}

/* The type check of a node against a key, a node per asked key whose
 * `type` is that key's text. */
void typeCheck(benchmark::State& state)
{
    GrownKeyMap const grown(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<Ostrel::GraphConfigNode>> nodes;
    for (std::size_t i = 0; i < kAskedKeys; ++i) {
        nodes.emplace_back(new Ostrel::GraphConfigNode());
        nodes.back()->addValue(OSTREL_KEY_TYPE, grown.texts[i]);
    }
    askInTurn(state, [&](std::size_t i) { return nodes[i]->isType(grown.numbers[i]); });
}

/* A settings file of about `range(0)` MB, loaded from memory; the time per
 * byte is what is compared across the sizes. */
void loadScaled(benchmark::State& state)
{
    /* One settings entry of the generator is about 240 bytes. */
    std::string const text = bench::generateSettings(static_cast<int>(state.range(0)) * 4200);
    std::vector<char> buffer(text.begin(), text.end());
    for (auto _ : state) {
        if (!loadAndFree(buffer.data(), buffer.size()))
            state.SkipWithError("load failed");
    }
    setBytes(state, text.size());
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}

} // namespace

namespace bench {

/* Heap in use, by the C library allocator's own counters. */
static std::size_t heapInUse()
{
    struct mallinfo2 const info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double heapPerFileByte(int which)
{
    std::string const& text = pick(which);
    std::vector<char> buffer(text.begin(), text.end());
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    /* A first load grows the key map, which is not the tree's. */
    Ostrel::IGraphConfig* root = nullptr;
    {
        Ostrel::OstrelParser parser;
        parser.parseOstrelXmlData(buffer.data(), buffer.size(), &root);
        delete root;
    }
    std::size_t const before = heapInUse();
    Ostrel::OstrelParser parser;
    parser.parseOstrelXmlData(buffer.data(), buffer.size(), &root);
    std::size_t const after = heapInUse();
    delete root;
    Ostrel::copyOstrelKeys(keys);
    return after > before ? static_cast<double>(after - before) / static_cast<double>(text.size()) : 0.0;
}

std::size_t documentSize(int which) { return pick(which).size(); }

} // namespace bench

/* One 32 MiB attribute value; 200 000 distinct element names. */
BENCHMARK(ostrelHugeValue)->Name("huge_value/ostrel")->Unit(benchmark::kMillisecond);
BENCHMARK(expatHugeValue)->Name("huge_value/expat_whole_document")->Unit(benchmark::kMillisecond);
BENCHMARK(ostrelDistinctNames)->Name("distinct_names/ostrel")->Unit(benchmark::kMillisecond);
BENCHMARK(expatDistinctNames)->Name("distinct_names/expat_whole_document")->Unit(benchmark::kMillisecond);

/* Argument 0: the descriptor; 1: the settings. */
BENCHMARK(ostrelFromMemory)->Name("load/ostrel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(expatEmptyHandlers)->Name("load/expat_empty_handlers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(expatFullHandlers)->Name("load/expat_full_handlers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(libxml2Tree)->Name("load/libxml2_tree")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ostrelFromGzip)->Name("load_gz/ostrel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibInflateOnly)->Name("load_gz/zlib_inflate_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(inflateThenLoad)->Name("load_gz/inflate_then_load")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/* Argument: the number of keys in the map. */
BENCHMARK(keyToText)->Name("key2str/ostrel")->Arg(1000)->Arg(100000);
BENCHMARK(textToKey)->Name("str2key/ostrel")->Arg(1000)->Arg(100000);
BENCHMARK(typeCheck)->Name("type_check/ostrel")->Arg(1000)->Arg(100000);

/* Argument: the file size in MB. */
BENCHMARK(loadScaled)->Name("scaling/ostrel")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
