/* Stream wrappers: the stream stays an opaque pointer for the callers. A
 * null stream answers the failure value of the function instead of
 * crashing inside the C library. */
#include <ostrel/vo_cipr.h>

#include <cstdio>

namespace {

FILE* asStream(void* stream) { return static_cast<FILE*>(stream); }

} // namespace

extern "C" {

void* vo_cipr_fopen(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    return std::fopen(path, mode);
}

int vo_cipr_fclose(void* stream) { return stream != nullptr ? std::fclose(asStream(stream)) : EOF; }

size_t vo_cipr_fread(void* buffer, size_t size, size_t count, void* stream)
{
    if (buffer == nullptr || stream == nullptr)
        return 0;
    return std::fread(buffer, size, count, asStream(stream));
}

size_t vo_cipr_fwrite(const void* buffer, size_t size, size_t count, void* stream)
{
    if (buffer == nullptr || stream == nullptr)
        return 0;
    return std::fwrite(buffer, size, count, asStream(stream));
}

int vo_cipr_fseek(void* stream, long offset, int whence)
{
    return stream != nullptr ? std::fseek(asStream(stream), offset, whence) : -1;
}

long vo_cipr_ftell(void* stream) { return stream != nullptr ? std::ftell(asStream(stream)) : -1L; }

int vo_cipr_ferror(void* stream) { return stream != nullptr ? std::ferror(asStream(stream)) : 1; }

void vo_cipr_clearerr(void* stream)
{
    if (stream != nullptr)
        std::clearerr(asStream(stream));
}

} /* extern "C" */
