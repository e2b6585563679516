// calvane_float_digest: prints the float digest, checks it against a
// committed one, or rewrites the committed one.
//
//   calvane_float_digest                 print the digest
//   calvane_float_digest --check FILE    exit 1 when a group differs from FILE
//   calvane_float_digest --update FILE   write this machine's digest to FILE
//
// The committed digest is made on x86-64; every other machine (aarch64
// under emulation included) must reproduce it. After an intended change of
// a float result, rewrite it with `cmake --build build --target
// update_float_digest` and commit the file with the change.
#include "float_digest.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

const char kHeader[] = "# Hashes of libcalvane's float results, one line per group of routines,\n"
                       "# made on x86-64 by tests/calvane/digest; every machine must reproduce them.\n"
                       "# After an intended change of a result: cmake --build build --target update_float_digest\n";

std::vector<FloatDigest::Line> digest()
{
    std::vector<FloatDigest::Line> lines = FloatDigest::resample_lines();
    for (auto& line : FloatDigest::lens_shading_lines())
        lines.push_back(line);
    return lines;
}

std::string hex(uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string text_of(const std::vector<FloatDigest::Line>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line.first + " " + hex(line.second) + "\n";
    return out;
}

// The groups of a digest file; comments and blank lines are skipped.
bool read_digest(const std::string& path, std::map<std::string, std::string>& groups)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, hash;
        if (fields >> name >> hash)
            groups[name] = hash;
    }
    return true;
}

int check(const std::vector<FloatDigest::Line>& lines, const std::string& path)
{
    std::map<std::string, std::string> committed;
    if (!read_digest(path, committed)) {
        std::cerr << "calvane_float_digest: cannot read " << path << "\n";
        return 1;
    }
    int differences = 0;
    for (const auto& line : lines) {
        const auto it = committed.find(line.first);
        const std::string mine = hex(line.second);
        if (it == committed.end()) {
            std::cerr << line.first << ": not in " << path << " (this machine: " << mine << ")\n";
            ++differences;
        } else if (it->second != mine) {
            std::cerr << line.first << ": " << path << " has " << it->second << ", this machine " << mine << "\n";
            ++differences;
        }
        if (it != committed.end())
            committed.erase(it);
    }
    for (const auto& left : committed) {
        std::cerr << left.first << ": in " << path << " but no longer computed\n";
        ++differences;
    }
    if (differences != 0) {
        std::cerr << "calvane_float_digest: " << differences << " group(s) differ from " << path << "\n";
        return 1;
    }
    std::cout << "calvane_float_digest: all " << lines.size() << " groups match " << path << "\n";
    return 0;
}

int update(const std::vector<FloatDigest::Line>& lines, const std::string& path)
{
    std::ofstream out(path, std::ios::trunc);
    out << kHeader << text_of(lines);
    out.close();
    if (!out) {
        std::cerr << "calvane_float_digest: cannot write " << path << "\n";
        return 1;
    }
    std::cout << "calvane_float_digest: wrote " << path << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(argc == 1 || (argc == 3 && (mode == "--check" || mode == "--update")))) {
        std::cerr << "usage: calvane_float_digest [--check FILE | --update FILE]\n";
        return 2;
    }
    std::vector<FloatDigest::Line> lines;
    try {
        lines = digest();
    } catch (const std::exception& e) {
        std::cerr << "calvane_float_digest: " << e.what() << "\n";
        return 1;
    }
    if (argc == 1) {
        std::cout << text_of(lines);
        return 0;
    }
    return mode == "--check" ? check(lines, argv[2]) : update(lines, argv[2]);
}
