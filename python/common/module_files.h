/* How a Python module of this project finds the files installed or built
 * beside it. Both modules include this; each gets its own copy, so each
 * answers for its own shared object. */
#ifndef PYTHON_COMMON_MODULE_FILES_H
#define PYTHON_COMMON_MODULE_FILES_H

#include <dlfcn.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>

namespace python_common {

/* The directory of the shared object this function was linked into. */
inline std::string moduleDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || !info.dli_fname)
        return ".";
    std::string const path = info.dli_fname;
    size_t const slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

/* The first of `relatives` (to the module's directory) that holds the
 * regular file `probe`; empty when none does. The build tree and an
 * install lay the bundled files out at different places. */
inline std::string bundledDirectory(std::initializer_list<char const*> relatives, char const* probe)
{
    std::string const here = moduleDirectory();
    for (char const* relative : relatives) {
        std::string const candidate = here + "/" + relative;
        struct stat info {};
        if (stat((candidate + "/" + probe).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return candidate;
    }
    return std::string();
}

} // namespace python_common

#endif
