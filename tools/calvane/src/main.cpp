// `calvane`: looks inside camera-module characterization blobs.
#include "dump.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef CALVANE_TOOL_VERSION
#error "CALVANE_TOOL_VERSION must be defined by the build"
#endif

namespace {

// Printed by -h or --help, and is the text usage_error points to.
const char kUsage[] = "Usage: calvane dump [BLOB] [--nvm FILE] [--json] [-v | -vv]\n"
                      "       calvane dump [BLOB] [--nvm FILE] --plane N [-o FILE] [--before FILE]\n"
                      "  or:  calvane --help | --version\n"
                      "\n"
                      "Reads a camera-module characterization blob with libcalvane and shows what\n"
                      "it holds: the container header (its size and which checksum form it\n"
                      "satisfies: whole blob, or records only); every record in blob order (offset,\n"
                      "id, version, size, and what the parser did with it: the cmc_t slots it\n"
                      "filled, or why it was refused, not used, or skipped); a summary of every\n"
                      "filled slot of the resulting cmc_t; then the lens-shading plane maps as 4x4\n"
                      "grids, with each table's plane numbers. With --nvm, last, what the module\n"
                      "memory's lens-shading correction did to lens_shading4x4: the library's word\n"
                      "on it and, per table, the module table used, how many of its planes were\n"
                      "corrected, and their samples' range before and after.\n"
                      "\n"
                      "With --plane, it writes one lens-shading plane as a 16-bit PGM image\n"
                      "instead (white: the plane's largest sample). N counts the planes of\n"
                      "lens_shading4x4 table by table, each table's colour cells row by row;\n"
                      "ratio:N those of lens_shading_ratio. The image goes to -o FILE, or to\n"
                      "standard output when that is not a terminal. With --nvm the plane is the\n"
                      "corrected one; --before FILE also writes it as the blob gave it, before the\n"
                      "module correction, to FILE.\n"
                      "\n"
                      "BLOB defaults to the bundled sample (share/calvane/sample_module.cmc next\n"
                      "to the tool's bin/ folder); '-' reads it from standard input. A file that\n"
                      "cannot be read (BLOB or the module memory: missing, a directory, not a\n"
                      "regular file, unreadable, empty, larger than a blob can be) or a rejected\n"
                      "blob gets one line, \"calvane: FILE: CAUSE\", and exit status 1.\n"
                      "\n"
                      "Options (before or after the command):\n"
                      "  --nvm FILE     also read this module-memory blob (sample: sample_module.nvm);\n"
                      "                 '-' reads it from standard input\n"
                      "  --json         print one JSON document instead: blob, header, accepted, error,\n"
                      "                 module_memory, records, walk_stopped, slots, others\n"
                      "  --plane N      write lens-shading plane N (or ratio:N) as a PGM image\n"
                      "  -o FILE        the image's file (with --plane)\n"
                      "  --before FILE  with --plane and --nvm: the plane before the module\n"
                      "                 correction, to FILE\n"
                      "  -v, --verbose  print the library's errors and warnings on standard error;\n"
                      "                 -vv also its information and debug messages\n"
                      "  -h, --help     show this help\n"
                      "  --version      print the version\n"
                      "\n"
                      "Exit status: 0 when the blob was accepted, 1 when it was rejected or a file\n"
                      "could not be read, 2 on a usage error.\n";

// share/calvane/ relative to the running executable's bin/ folder.
std::string sample_dir()
{
    char path[PATH_MAX];
    // readlink does not add a terminating NUL, so only n bytes are used; on failure, for example
    // without /proc, the sample path is taken relative to the current folder.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "share/calvane/";
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    const std::string bin = slash == std::string::npos ? "." : exe.substr(0, slash);
    // For an executable at /opt/x/bin/calvane this gives /opt/x/bin/../share/calvane/; a name
    // without a slash gives ./../share/calvane/.
    return bin + "/../share/calvane/";
}

int usage_error(const char* message)
{
    std::fprintf(stderr, "calvane: %s (see 'calvane --help')\n", message);
    // Exit status 2 marks a usage error, as the help text says.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    CalvaneTool::DumpOptions options;
    std::string command;
    // Options may come before or after the command; --help and --version exit as soon as they are
    // met, unless an earlier argument has already caused a usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("calvane %s\n", CALVANE_TOOL_VERSION);
            return 0;
        }
        if (arg == "-v" || arg == "--verbose") {
            // Each -v adds one, capped at 2, so "-v -v" equals -vv.
            options.verbosity = std::min(options.verbosity + 1, 2);
        } else if (arg == "-vv") {
            options.verbosity = 2;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--nvm") {
            // An option that takes a value consumes the next argument whatever it looks like, so
            // "--nvm -" reads the module memory from standard input.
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
        } else if (arg == "--before") {
            if (++i == argc)
                return usage_error("--before needs a file");
            options.before = argv[i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error(("unknown option '" + arg + "'").c_str());
        } else if (command.empty()) {
            command = arg;
            if (command != "dump")
                return usage_error(("unknown command '" + command + "'").c_str());
        } else if (options.blob_path.empty()) {
            options.blob_path = arg;
        } else {
            return usage_error("only one blob can be dumped at a time");
        }
    }
    if (command.empty())
        return usage_error("missing command");
    // Standard input can feed only one reader, so the blob and the module memory cannot both be
    // "-".
    if (options.blob_path == "-" && options.nvm_path == "-")
        return usage_error("standard input can be read once: the blob or the module memory");
    if (!options.output.empty() && options.plane.empty())
        return usage_error("-o names the file of a --plane image");
    // --before needs both a plane to write and module memory whose correction it precedes.
    if (!options.before.empty() && (options.plane.empty() || options.nvm_path.empty()))
        return usage_error("--before names the file of a --plane image before the --nvm correction");
    // With no BLOB argument, the bundled sample next to the executable is used.
    if (options.blob_path.empty())
        options.blob_path = sample_dir() + "sample_module.cmc";
    const int status = CalvaneTool::dump(options, stdout, stderr);
    // Buffered output reaches its destination only here, so a full disk or a closed pipe surfaces
    // now and turns any status into 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "calvane: standard output: write error\n");
        return 1;
    }
    return status;
}
