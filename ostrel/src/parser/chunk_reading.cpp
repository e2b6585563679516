#include "parser/chunk_reading.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <ostrel/vo_cipr.h>

#include "parser/parser_log.h"

namespace Ostrel {

namespace {

/* expat takes an int length; a token longer than this costs more than one
 * rescan per read, and expat refuses one near 2 GiB on its own. */
constexpr std::size_t kMaxChunkSize = std::size_t(1) << 30;

bool isDataError(int code) { return code == Z_DATA_ERROR || code == Z_BUF_ERROR; }

} // namespace

void TrackedDeleter::operator()(void* buffer) const { vo_cipr_free(buffer, kFileCaller); }

ChunkBuffer::ChunkBuffer(void* base) : mBase(static_cast<char*>(base)), mLargeSize(0), mData(mBase), mSize(kChunkSize)
{
}

bool ChunkBuffer::fit(uint64_t unfinished, LoadFailure& failure)
{
    if (unfinished <= kChunkSize) {
        mData = mBase;
        mSize = kChunkSize;
        return true;
    }
    std::size_t size = kChunkSize;
    while (size < unfinished && size < kMaxChunkSize)
        size *= 2;
    if (size > mLargeSize) {
        /* The smaller one goes first: only one large buffer at a time. */
        mLarge.reset();
        mLargeSize = 0;
        mLarge.reset(vo_cipr_malloc(size, kFileCaller, kSourceName, __LINE__));
        if (!mLarge) {
            PARSER_ERROR("Cannot grow the read buffer to %zu bytes", size);
            failure.kind = LoadFailureKind::Allocation;
            failure.reason = "Cannot grow the read buffer to " + std::to_string(size) + " bytes";
            return false;
        }
        mLargeSize = size;
    }
    mData = static_cast<char*>(mLarge.get());
    mSize = size;
    return true;
}

void ChunkSource::noteReadError(int error)
{
    mFailure.kind = error == EISDIR ? LoadFailureKind::NotRegular : LoadFailureKind::Unreadable;
    mFailure.reason = std::strerror(error != 0 ? error : EIO);
}

long PlainFileSource::read(char* buffer, std::size_t size)
{
    errno = 0;
    std::size_t const count = vo_cipr_fread(buffer, 1, size, mFile);
    int const error = errno;
    if (count < size && vo_cipr_ferror(mFile)) {
        vo_cipr_clearerr(mFile);
        PARSER_ERROR("Error reading from file");
        noteReadError(error);
        return -1;
    }
    return static_cast<long>(count);
}

long GzipFileSource::read(char* buffer, std::size_t size)
{
    errno = 0;
    int const count = gzread(mFile, buffer, static_cast<unsigned>(size));
    int const error = errno;
    if (count < 0) {
        PARSER_ERROR("Error reading from file");
        int code = Z_OK;
        const char* const reason = zlibReason(code);
        if (isDataError(code))
            PARSER_ERROR("Corrupt gzip data: %s", reason);
        else
            PARSER_LOG(VO_LOG_COMMON_DEBUG, "zlib: %s", reason);
        noteZlibFailure(code, reason, error);
        return -1;
    }
    mInflated += static_cast<uint64_t>(count);
    /* A plain document named .gz inflates nothing; its size is the file's. */
    if (mInflated > mInflatedLimit && gzdirect(mFile) == 0) {
        PARSER_ERROR("Inflated document passes the limit of %llu bytes",
                     static_cast<unsigned long long>(mInflatedLimit));
        mFailure.kind = LoadFailureKind::InflatedSizeLimit;
        mFailure.reason = "Inflated document passes the limit of " + std::to_string(mInflatedLimit) + " bytes";
        return -1;
    }
    /* zlib hands over what it inflated and keeps the trouble it met at the
     * end (a stream cut short, a bad check value) for gzerror. */
    if (static_cast<std::size_t>(count) < size && !endedCleanly())
        return -1;
    return count;
}

bool GzipFileSource::endedCleanly()
{
    int code = Z_OK;
    const char* const reason = zlibReason(code);
    if (code == Z_OK)
        return true;
    if (isDataError(code)) {
        PARSER_ERROR("Corrupt gzip data: %s", reason);
    } else {
        PARSER_ERROR("Error reading from file");
        PARSER_LOG(VO_LOG_COMMON_DEBUG, "zlib: %s", reason);
    }
    noteZlibFailure(code, reason, 0);
    return false;
}

void GzipFileSource::noteZlibFailure(int code, const char* reason, int error)
{
    if (isDataError(code)) {
        mFailure.kind = LoadFailureKind::CorruptGzip;
        mFailure.reason = reason;
    } else if (code == Z_MEM_ERROR) {
        mFailure.kind = LoadFailureKind::Allocation;
        mFailure.reason = reason;
    } else if (code == Z_ERRNO) {
        noteReadError(error);
    } else {
        mFailure.kind = LoadFailureKind::Unreadable;
        mFailure.reason = reason;
    }
}

const char* GzipFileSource::zlibReason(int& code)
{
    const char* text = gzerror(mFile, &code);
    if (!text)
        return "";
    /* zlib writes "<path>: <reason>"; the host knows the path. */
    std::size_t const length = std::strlen(mFileName);
    if (std::strncmp(text, mFileName, length) == 0 && text[length] == ':' && text[length + 1] == ' ')
        text += length + 2;
    return text;
}

} // namespace Ostrel
