/* What a printer of the tools (which write to a FILE*) writes, as a string:
 * the modules hand Python the same text the command line shows. */
#ifndef PYTHON_COMMON_CAPTURED_TEXT_H
#define PYTHON_COMMON_CAPTURED_TEXT_H

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace python_common {

/* Calls `print(FILE*)` on an in-memory stream and returns what it wrote.
 * The stream and its buffer are released whether or not `print` throws. */
template <typename Print> std::string capturedText(Print const& print)
{
    struct Stream {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* file = nullptr;
        ~Stream()
        {
            if (file)
                std::fclose(file);
            std::free(buffer);
        }
    } stream;
    stream.file = open_memstream(&stream.buffer, &stream.size);
    if (!stream.file)
        throw std::bad_alloc();
    print(stream.file);
    std::fclose(stream.file);
    stream.file = nullptr;
    return std::string(stream.buffer, stream.size);
}

} // namespace python_common

#endif
