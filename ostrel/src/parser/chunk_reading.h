/* Reading a graph file in chunks for expat: the read buffer, and the plain
 * and gzip readers that fill it. */
#ifndef OSTREL_PARSER_CHUNK_READING_H
#define OSTREL_PARSER_CHUNK_READING_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include <zlib.h>

#include <ostrel/ostrel_parser.h>

namespace Ostrel {

/* Files are read in chunks of this size into one buffer per load. */
constexpr std::size_t kChunkSize = 4096;

/* How the load's read buffers are named to the tracked allocation. */
constexpr char kFileCaller[] = "parseOstrelXmlFile";
constexpr char kSourceName[] = "vo_camera/ostrel/OstrelParser";

/* Frees a buffer of the runtime's tracked allocation. */
struct TrackedDeleter {
    void operator()(void* buffer) const;
};
typedef std::unique_ptr<void, TrackedDeleter> TrackedPointer;

/* The buffer the chunks are read into. expat rescans a token it could not
 * finish from its start with every new chunk, so a value of n bytes read in
 * fixed chunks costs n * n / 4096. While expat holds more unfinished bytes
 * than a chunk, the next read is made at least that large instead: every
 * call then brings at least as many new bytes as it rescans. */
class ChunkBuffer {
public:
    /* `base` is the load's tracked buffer of kChunkSize bytes. */
    explicit ChunkBuffer(void* base);

    char* data() const { return mData; }
    std::size_t size() const { return mSize; }

    /* Sizes the next read for `unfinished` bytes that expat holds. False,
     * with the cause logged and kept in `failure`, when no larger buffer
     * can be had. */
    bool fit(uint64_t unfinished, LoadFailure& failure);

private:
    char* const mBase;
    TrackedPointer mLarge;
    std::size_t mLargeSize;
    char* mData;
    std::size_t mSize;
};

/* Where the chunks of one document come from. */
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    /* Reads up to `size` bytes into `buffer`: the count, fewer than `size`
     * only at the end of the document, or -1 when the document cannot be
     * read (the cause logged and kept for failure()). */
    virtual long read(char* buffer, std::size_t size) = 0;

    /* Why the last read answered -1. */
    LoadFailure const& failure() const { return mFailure; }

protected:
    /* A read that failed on the file itself rather than on its content:
     * a directory reads as EISDIR, anything else is unreadable. */
    void noteReadError(int error);

    LoadFailure mFailure;
};

/* A plain file through the runtime's file wrappers. */
class PlainFileSource : public ChunkSource {
public:
    explicit PlainFileSource(void* file) : mFile(file) {}
    long read(char* buffer, std::size_t size) override;

private:
    void* const mFile;
};

/* A gzip file through zlib. A plain file read through it passes unchanged
 * (zlib reads what lacks a gzip header as it stands). */
class GzipFileSource : public ChunkSource {
public:
    GzipFileSource(gzFile file, const char* fileName, uint64_t inflatedLimit)
        : mFile(file), mFileName(fileName), mInflatedLimit(inflatedLimit), mInflated(0)
    {
    }
    long read(char* buffer, std::size_t size) override;

private:
    /* Whether zlib saw the stream end as it should; logs and keeps why not. */
    bool endedCleanly();
    /* Logs and keeps what zlib reported with `code`, `reason` and `error`
     * (errno when zlib met a system error). */
    void noteZlibFailure(int code, const char* reason, int error);
    /* zlib's reason for the last error, without the file name it adds. */
    const char* zlibReason(int& code);

    gzFile const mFile;
    const char* const mFileName;
    uint64_t const mInflatedLimit;
    uint64_t mInflated;
};

} // namespace Ostrel

#endif
