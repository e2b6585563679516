// `calvane`: looks inside camera-module characterization blobs.
#include "dump.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: calvane dump [BLOB] [--nvm FILE] [-v]\n"
    "       calvane dump [BLOB] [--nvm FILE] --plane N [-o FILE]\n"
    "\n"
    "Reads a camera-module characterization blob with libcalvane and shows what\n"
    "it holds:\n"
    "  - the container header: its size and which checksum form it satisfies\n"
    "    (whole blob, or records only);\n"
    "  - every record in blob order: offset, id, version, size, and what the\n"
    "    parser did with it: the cmc_t slots it filled, or why it was refused,\n"
    "    not used, or skipped;\n"
    "  - a summary of every filled slot of the resulting cmc_t, then the\n"
    "    lens-shading plane maps as 4x4 grids, with each table's plane numbers.\n"
    "\n"
    "With --plane, it writes one lens-shading plane as a 16-bit PGM image\n"
    "instead (white: the plane's largest sample). N counts the planes of\n"
    "lens_shading4x4 table by table, each table's colour cells row by row;\n"
    "ratio:N those of lens_shading_ratio. The image goes to -o FILE, or to\n"
    "standard output when that is not a terminal.\n"
    "\n"
    "BLOB defaults to the bundled sample (share/calvane/sample_module.cmc next\n"
    "to the tool's bin/ folder). A file that cannot be read (BLOB or the module\n"
    "memory: missing, a directory, not a regular file, unreadable, empty, larger\n"
    "than a blob can be) or a rejected blob gets one line, \"calvane: FILE:\n"
    "CAUSE\", and exit status 1.\n"
    "\n"
    "options:\n"
    "  --nvm FILE   also read this module-memory blob (sample: sample_module.nvm)\n"
    "  -v           print the library's own messages to standard error\n"
    "  --plane N    write lens-shading plane N (or ratio:N) as a PGM image\n"
    "  -o FILE      the image's file (with --plane)\n"
    "  -h, --help   show this help\n";

// share/calvane/ relative to the running executable's bin/ folder.
std::string sample_dir()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "share/calvane/";
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    const std::string bin = slash == std::string::npos ? "." : exe.substr(0, slash);
    return bin + "/../share/calvane/";
}

int usage_error(const char *message)
{
    std::fprintf(stderr, "calvane: %s\n%s", message, kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage_error("missing command");
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command != "dump")
        return usage_error(("unknown command '" + command + "'").c_str());

    CalvaneTool::DumpOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--nvm") {
            if (++i == argc)
                return usage_error("--nvm needs a file");
            options.nvm_path = argv[i];
        } else if (arg == "--plane") {
            if (++i == argc)
                return usage_error("--plane needs a plane number");
            options.plane = argv[i];
        } else if (arg == "-o" || arg == "--output") {
            if (++i == argc)
                return usage_error("-o needs a file");
            options.output = argv[i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error(("unknown option '" + arg + "'").c_str());
        } else if (options.blob_path.empty()) {
            options.blob_path = arg;
        } else {
            return usage_error("only one blob can be dumped at a time");
        }
    }
    if (!options.output.empty() && options.plane.empty())
        return usage_error("-o names the file of a --plane image");
    if (options.blob_path.empty())
        options.blob_path = sample_dir() + "sample_module.cmc";
    return CalvaneTool::dump(options, stdout, stderr);
}
