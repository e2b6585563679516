/* Loading large graph documents, against the floor any expat-based loader
 * has (expat with empty handlers), against libxml2 building its own tree,
 * and, for gzip files, against zlib inflating alone. Two hostile shapes are
 * measured against expat alone too: one huge attribute value read from a
 * file in chunks, and a flood of distinct element names. */
#include <cstdio>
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

std::string const& pick(int which)
{
    return which == 0 ? documents().descriptor : documents().settings;
}

std::string const& pickGz(int which)
{
    return which == 0 ? documents().descriptorGzPath : documents().settingsGzPath;
}

void setBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ostrelFromMemory(benchmark::State& state)
{
    std::string const& text = pick(static_cast<int>(state.range(0)));
    std::vector<char> buffer(text.begin(), text.end());
    std::map<std::string, uint32> keys;
    Ostrel::getOstrelKeys(keys);
    for (auto _ : state) {
        Ostrel::OstrelParser parser;
        Ostrel::IGraphConfig* root = nullptr;
        parser.parseOstrelXmlData(buffer.data(), buffer.size(), &root);
        if (!root)
            state.SkipWithError("load failed");
        delete root;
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

} // namespace

/* One 32 MiB attribute value; 200 000 distinct element names. */
BENCHMARK(ostrelHugeValue)->Name("huge_value/ostrel")->Unit(benchmark::kMillisecond);
BENCHMARK(expatHugeValue)->Name("huge_value/expat_whole_document")->Unit(benchmark::kMillisecond);
BENCHMARK(ostrelDistinctNames)->Name("distinct_names/ostrel")->Unit(benchmark::kMillisecond);
BENCHMARK(expatDistinctNames)->Name("distinct_names/expat_whole_document")->Unit(benchmark::kMillisecond);

/* Argument 0: the descriptor; 1: the settings. */
BENCHMARK(ostrelFromMemory)->Name("load/ostrel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(expatEmptyHandlers)->Name("load/expat_empty_handlers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(libxml2Tree)->Name("load/libxml2_tree")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ostrelFromGzip)->Name("load_gz/ostrel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibInflateOnly)->Name("load_gz/zlib_inflate_only")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
