/* Loading documents in the parser tests: from memory and from scratch
 * files (plain, gzip or raw bytes), checking that a load sets its result,
 * reading the parser's messages and the tracked allocation counters. */
#ifndef OSTREL_TESTS_PARSER_FIXTURES_H
#define OSTREL_TESTS_PARSER_FIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <zlib.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"

typedef std::unique_ptr<Ostrel::IGraphConfig> Tree;

const char kParserTag[] = "OSTREL_PARSER[XOS]";

/* Puts the process-wide key map back as it was when it goes, so that a
 * test counting on a text being new still finds it new when run again in
 * the same process. */
class KeyMapRestorer {
public:
    KeyMapRestorer() { Ostrel::getOstrelKeys(mSaved); }
    ~KeyMapRestorer() { Ostrel::copyOstrelKeys(mSaved); }
    KeyMapRestorer(KeyMapRestorer const&) = delete;
    KeyMapRestorer& operator=(KeyMapRestorer const&) = delete;

private:
    std::map<std::string, uint32> mSaved;
};

/* Any value the parser would never hand out, to see that `out` is set. */
inline Ostrel::IGraphConfig* sentinel()
{
    static int marker;
    return reinterpret_cast<Ostrel::IGraphConfig*>(&marker);
}

/* Takes a parse result, failing the test if `out` was left untouched. */
inline Tree adopt(Ostrel::IGraphConfig* out)
{
    if (out == sentinel()) {
        ADD_FAILURE() << "the parser left its result unset";
        return nullptr;
    }
    return Tree(out);
}

/* Parses `text` from memory. The bytes are copied into a buffer of exactly
 * their size, without a terminating zero, so that ASan sees any read past
 * the document. */
inline Tree parseText(std::string const& text, Ostrel::OstrelParser& parser)
{
    std::unique_ptr<char[]> data(new char[std::max<size_t>(text.size(), 1)]);
    std::copy(text.begin(), text.end(), data.get());
    Ostrel::IGraphConfig* out = sentinel();
    parser.parseOstrelXmlData(data.get(), text.size(), &out);
    return adopt(out);
}

inline Tree parseText(std::string const& text)
{
    Ostrel::OstrelParser parser;
    return parseText(text, parser);
}

inline Tree parseFile(std::string const& path, Ostrel::OstrelParser& parser)
{
    Ostrel::IGraphConfig* out = sentinel();
    parser.parseOstrelXmlFile(path.c_str(), &out);
    return adopt(out);
}

inline Tree parseFile(std::string const& path)
{
    Ostrel::OstrelParser parser;
    return parseFile(path, parser);
}

/* The messages of the parser with exactly this text. */
inline size_t countMessages(LogCapture const& log, std::string const& text)
{
    return static_cast<size_t>(std::count_if(log.all().begin(), log.all().end(), [&](LoggedMessage const& m) {
        return m.text == text && m.tag == kParserTag;
    }));
}

inline bool hasError(LogCapture const& log, std::string const& text)
{
    for (auto const& m : log.all())
        if (m.text == text && m.tag == kParserTag && m.level == VO_LOG_COMMON_ERROR)
            return true;
    return false;
}

/* Checks that every tracked allocation made meanwhile was freed. */
class CounterBalance {
public:
    int allocated() const { return g_alloc_counter - mAllocs; }
    int freed() const { return g_free_counter - mFrees; }

private:
    int const mAllocs = g_alloc_counter;
    int const mFrees = g_free_counter;
};

/* `text` as a complete gzip stream (header, deflate data, trailer). */
inline std::string gzipped(std::string const& text)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    int const status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::string();
}

/* A scratch directory for the files of one test. */
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/ostrel_parser_XXXXXX";
        if (mkdtemp(pattern))
            mPath = pattern;
    }
    ~TempDir()
    {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    bool ok() const { return !mPath.empty(); }

    /* `content` as it stands (text or raw bytes) into `name`. */
    std::string write(std::string const& name, std::string const& content) const
    {
        std::string const path = mPath + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    /* `content` gzip-compressed into `name`. */
    std::string writeGzip(std::string const& name, std::string const& content) const
    {
        std::string const packed = gzipped(content);
        EXPECT_FALSE(packed.empty()) << name << ": zlib could not compress";
        return write(name, packed);
    }

private:
    std::string mPath;
};

#endif
