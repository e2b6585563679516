/* Writes the generated benchmark documents to a folder, so that a
 * benchmark outside this executable (the Python one) loads the same files:
 *   ostrel_bench_files DIR   ->  DIR/bench_descriptor.xml, DIR/bench_settings.xml */
#include <cstdio>
#include <string>

#include "graph_generator.h"

namespace {

bool writeFile(std::string const& path, std::string const& text)
{
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool const written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel_bench_files DIR\n");
        return 2;
    }
    std::string const directory = argv[1];
    /* The sizes of the C++ load benchmark. */
    if (!writeFile(directory + "/bench_descriptor.xml", bench::generateDescriptor(1200)) ||
        !writeFile(directory + "/bench_settings.xml", bench::generateSettings(4000))) {
        std::perror("ostrel_bench_files");
        return 1;
    }
    return 0;
}
