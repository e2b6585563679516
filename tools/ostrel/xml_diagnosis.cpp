#include "xml_diagnosis.h"

#include <cstdio>
#include <functional>
#include <memory>

#include <expat.h>
#include <zlib.h>

namespace ostrel_tool {
namespace {

/* Chunk size of the library's own reader, so errors surface alike. */
constexpr int kChunk = 4096;

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct GzClose {
    void operator()(gzFile_s* file) const { gzclose(file); }
};

/* Fills the buffer; returns the byte count, 0 at the end, or -1 with
 * `error` set when the data cannot be read. */
using ChunkReader = std::function<int(char* buffer, int size, std::string& error)>;

/* Feeds every chunk to a bare expat parser (no handlers: only the syntax
 * matters) and describes the first failure. */
std::string feedParser(ChunkReader const& read)
{
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return "out of memory while checking the XML";
    char buffer[kChunk];
    for (;;) {
        std::string error;
        int const count = read(buffer, kChunk, error);
        if (count < 0)
            return error;
        bool const last = count == 0;
        if (XML_Parse(parser.get(), buffer, count, last) == XML_STATUS_ERROR) {
            /* expat counts columns from 0; editors count from 1. */
            return std::string("malformed XML: ") + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                   std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                   std::to_string(XML_GetCurrentColumnNumber(parser.get()) + 1);
        }
        if (last)
            return std::string();
    }
}

std::string diagnosePlain(std::string const& path)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return "cannot be opened";
    return feedParser([&file](char* buffer, int size, std::string& error) {
        size_t const count = std::fread(buffer, 1, static_cast<size_t>(size), file.get());
        if (count == 0 && std::ferror(file.get())) {
            error = "read error";
            return -1;
        }
        return static_cast<int>(count);
    });
}

std::string diagnoseGzip(std::string const& path)
{
    std::unique_ptr<gzFile_s, GzClose> file(gzopen(path.c_str(), "rb"));
    if (!file)
        return "cannot be opened";
    return feedParser([&file, &path](char* buffer, int size, std::string& error) {
        int const count = gzread(file.get(), buffer, static_cast<unsigned>(size));
        /* A short read is the end; zlib keeps what it met there (a stream
         * cut short, a bad check value) for gzerror. */
        int code = Z_OK;
        char const* text = count < size ? gzerror(file.get(), &code) : nullptr;
        if (count < 0 || code != Z_OK) {
            std::string detail = text && *text ? text : "read error";
            /* zlib puts the path in front; the caller names the file already. */
            if (detail.compare(0, path.size() + 2, path + ": ") == 0)
                detail.erase(0, path.size() + 2);
            error = "corrupt gzip data: " + detail;
            return -1;
        }
        return count;
    });
}

} // namespace

std::string diagnoseGraphFile(std::string const& path, bool gzip)
{
    return gzip ? diagnoseGzip(path) : diagnosePlain(path);
}

} // namespace ostrel_tool
