// `calvane dump` as a person runs it.
#include "section_records.h"
#include "support.h"
#include "test_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using CalvaneBlob::Record;
using CalvaneTest::Bytes;
using CalvaneTest::CmcPtr;

// Result of one tool run: the exit code, or -1 if the pipe could not be opened or the tool did not
// exit normally, and everything it wrote to standard output and standard error, in the order it
// arrived.
struct ToolRun {
    int status;
    std::string output;
};

// Runs the tool through the shell with the given arguments, which the shell splits on spaces. The
// emulator prefix and the tool path are joined as adjacent literals. Merging standard error into
// the pipe lets the checks find error messages in the same text as the dump.
ToolRun run(const std::string& args)
{
    const std::string command = std::string(OSTREL_TEST_EMULATOR_SHELL CALVANE_TOOL_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun result{-1, {}};
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    // Reads to end of file before pclose, so a long dump cannot fill the pipe and leave the tool
    // blocked while pclose waits for it.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    // A tool killed by a signal reports -1, which no check mistakes for the 0, 1 or 2 the tool
    // exits with.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Writes the bytes to the test temporary directory, replacing any earlier file of that name. The
// unnamed stream is closed at the end of the statement, so the file is complete before the path is
// handed to the tool.
std::string write_temp(const CalvaneBlob::Bytes& data, const std::string& name)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

// With no file argument the tool dumps the sample it carries, which has every record well formed.
TEST(CalvaneTool, DumpsTheBundledSample)
{
    const ToolRun r = run("dump");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("form accepted: whole blob"), std::string::npos);
    EXPECT_NE(r.output.find("handled -> record_1, record_1_name, record_1_pair_count, record_1_pairs"),
              std::string::npos);
    EXPECT_NE(r.output.find("skipped: id of another reader"), std::string::npos);
    // The leading newline and two spaces pin the match to the start of an indented line of its
    // own.
    EXPECT_NE(r.output.find("\n  record_34 [record 34 curve set (parsed, or built from records 19 and 20)]: v100"),
              std::string::npos)
        << "built from records 19 and 20";
    EXPECT_NE(r.output.find("\n  record_13_param [four parameters of record 13 (value slot)]: -4 2 300 1200\n"),
              std::string::npos);
    EXPECT_NE(r.output.find("others (record 722): value 5, 3 values"), std::string::npos);
    // Any record the library could not use would be reported as "not used", so the text must
    // appear nowhere.
    EXPECT_EQ(r.output.find("not used"), std::string::npos) << "every sample record is well formed";
}

TEST(CalvaneTool, ShowsWhyRecordsWereRefusedOrNotUsed)
{
    using CalvaneBlob::Record;
    // Checksum::Records makes the blob acceptable only as records, and the zero 16-bit field in
    // record 14 is what the dump reports as "not used: step 0".
    const auto path = write_temp(
        CalvaneBlob::build_blob({Record(4), Record(14).u16(12, 0), Record(5)}, CalvaneBlob::Checksum::Records),
        "refused.cmc");
    const ToolRun r = run("dump " + path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("form accepted: records only"), std::string::npos);
    EXPECT_NE(r.output.find("refused (8): id not handled"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("not used: step 0"), std::string::npos) << r.output;
}

TEST(CalvaneTool, RejectedBlobGivesOneLineAndFailure)
{
    using CalvaneBlob::Record;
    // A wrong checksum fails the whole blob: exit 1 with a single rejection line. Unreadable input
    // also exits 1, an unknown command exits 2, and help exits 0.
    const auto path = write_temp(CalvaneBlob::build_blob({Record(5)}, CalvaneBlob::Checksum::Wrong), "bad.cmc");
    const ToolRun r = run("dump " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("rejected: checksum mismatch"), std::string::npos) << r.output;

    EXPECT_EQ(run("dump /nonexistent/blob").status, 1);
    EXPECT_EQ(run("frobnicate").status, 2);
    const ToolRun help = run("dump --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: calvane dump"), std::string::npos);
}

TEST(CalvaneTool, ReadsModuleMemory)
{
    const auto nvm = write_temp(CalvaneBlob::sample_nvm(), "sample.nvm");
    const ToolRun r = run("dump --nvm " + nvm);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("2 lens-shading tables of 9x7, grid 13x9 shift 2"), std::string::npos) << r.output;
}

TEST(CalvaneTool, ShowsLensShadingAndCompoundSections)
{
    const ToolRun r = run("dump");
    ASSERT_EQ(r.status, 0) << r.output;
    // The legacy record is converted first, then replaced by record 28.
    EXPECT_NE(r.output.find("record_10_extra, lens_shading4x4\n"), std::string::npos) << r.output;
    // The columns are matched with their exact spacing, so a change to the table layout breaks
    // this check.
    EXPECT_NE(r.output.find(" 28    100  3616   handled -> lens_shading4x4\n"), std::string::npos);
    const char* expected[] = {
        "]: record 28 v100: 2 tables of 17x13, 4 planes over 12 colour cells, precision 12\n",
        "]: record 33 v100: 2 tables of 17x13, 4 planes over 12 colour cells, precision 12, module tables 1, 2\n",
        // The plane map as a 4 x 4 grid.
        "lens_shading4x4: 2 tables of 17x13; plane map (plane per colour cell, - none):\n"
        "      0   1   2   1\n"
        "      3   -   3   -\n"
        "      2   1   0   1\n"
        "      3   -   3   -\n"
        "  table 0: id 2800, values 0.25 1.5 0.28 -1, precision 12, planes 0-11, samples 4096..8602\n",
        "module table 2, planes ratio:12-23",
        "]: grids of 3x2 for 2 tags (1, 2), 1 blocks, 2 items of 3, 1 values\n",
        "]: 3 items of 2, 0, 3 values\n",
        "]: record 27 v101: 2 entries of 2 planes of 6 samples, with tail\n",
        "]: 2 items, grid 5x3 (centre 100), block 2x3\n",
        "]: 4 points, value 2.2: P 4, Q 4, R 3\n",
        "]: 4 points, value 2.2: Q 4, P 4, S 3\n",
        "]: 4 points: 0, 1024, 2048, 4095 -> 0, 4096, 65536, 1048575\n",
        "]: 2 entries of 3, 1 value pairs\n",
    };
    // Each fragment is checked on its own, so a failure names the text that is missing.
    for (const char* text : expected)
        EXPECT_NE(r.output.find(text), std::string::npos) << "missing: " << text;

    // With the module memory, record 30's grid is the module's.
    const auto nvm = write_temp(CalvaneBlob::sample_nvm(), "sections.nvm");
    const ToolRun with_module = run("dump --nvm " + nvm);
    // The 13x9 grid is the module memory's grid, the same one ReadsModuleMemory finds.
    EXPECT_NE(with_module.output.find("]: 2 items, grid 13x9 (centre "), std::string::npos) << with_module.output;
}

// Header fields of a binary PGM and its samples widened to 16 bits, in row order.
struct Pgm {
    unsigned width = 0, height = 0, maxval = 0;
    std::string comment;
    std::vector<uint16_t> samples;
};

// Reads a binary PGM as written by the tool (one comment line).
bool read_pgm(const std::string& data, Pgm& out)
{
    // The format must be exactly a P5 line, one comment line, then width, height and maxval
    // separated by whitespace and a single newline before the raster. A second comment line, or
    // none at all, makes this fail.
    std::istringstream in(data);
    std::string magic;
    std::getline(in, magic);
    std::getline(in, out.comment);
    if (magic != "P5" || !(in >> out.width >> out.height >> out.maxval) || in.get() != '\n')
        return false;
    // Above 255 each sample takes two bytes with the high byte first, so a 17x13 plane with maxval
    // 4096 needs 2 * 221 = 442 raster bytes.
    const size_t bytes = out.maxval > 255 ? 2 : 1;
    std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Short or trailing raster bytes both fail the read.
    if (pixels.size() != bytes * out.width * out.height)
        return false;
    for (size_t i = 0; i < size_t{out.width} * out.height; ++i) {
        const auto hi = static_cast<uint8_t>(pixels[bytes * i]);
        // Samples are appended, so the caller passes a fresh Pgm.
        out.samples.push_back(bytes == 2 ? static_cast<uint16_t>(hi << 8 | static_cast<uint8_t>(pixels[2 * i + 1]))
                                         : hi);
    }
    return true;
}

// A missing file gives an empty string, which read_pgm then refuses at the magic line.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CalvaneTool, WritesOneLensShadingPlaneAsPgm)
{
    // What the library makes of the sample, to compare with.
    const Bytes blob = CalvaneBlob::sample_blob();
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    CmcPtr cmc(calvane_init(&desc));
    ASSERT_TRUE(cmc);
    const cmc_lens_shading4x4* tables = cmc->lens_shading4x4;
    ASSERT_NE(tables, nullptr);
    // Samples per plane, 17 * 13 = 221 for the sample blob. The ratio check below reuses this
    // count.
    const size_t cells = size_t{tables->width} * tables->height;

    // Plane 16 is table 1's fifth cell with a plane: row 1, column 0.
    const std::string path = testing::TempDir() + "plane16.pgm";
    const ToolRun r = run("dump --plane 16 -o " + path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "plane 16: lens_shading4x4 table 1 cell (1,0), 17x13, written to " + path + "\n");
    Pgm image;
    ASSERT_TRUE(read_pgm(slurp(path), image));
    EXPECT_EQ(image.width, tables->width);
    EXPECT_EQ(image.height, tables->height);
    // Indexes are table, row, column. With twelve planes per table, plane 16 is 16 - 12 = 4, the
    // fifth plane of table 1.
    const uint16_t* plane = tables->entries[1].plane[1][0];
    const std::vector<uint16_t> want(plane, plane + cells);
    EXPECT_EQ(image.samples, want);
    // The tool sets maxval to the largest sample in the plane, not to the top of the 12-bit
    // precision.
    EXPECT_EQ(image.maxval, *std::max_element(want.begin(), want.end()));
    EXPECT_NE(image.comment.find("table 1 cell (1,0), precision 12"), std::string::npos) << image.comment;

    // To standard output, the note to standard error.
    const std::string out = testing::TempDir() + "ratio.pgm", err = testing::TempDir() + "ratio.err";
    // Run through std::system rather than run() so standard output (the image) and standard error
    // (the note) land in separate files.
    const std::string command =
        std::string(OSTREL_TEST_EMULATOR_SHELL CALVANE_TOOL_PATH) + " dump --plane ratio:2 >" + out + " 2>" + err;
    // std::system returns the raw wait status, which is 0 only for a normal exit with code 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(slurp(err).find("plane ratio:2: lens_shading_ratio table 0 cell (0,2)"), std::string::npos);
    Pgm ratio;
    ASSERT_TRUE(read_pgm(slurp(out), ratio));
    const uint16_t* ratio_plane = cmc->lens_shading_ratio->entries[0].plane[0][2];
    EXPECT_EQ(ratio.samples, std::vector<uint16_t>(ratio_plane, ratio_plane + cells));
}

TEST(CalvaneTool, PlaneChoicesItCannotMeet)
{
    // Two tables of twelve planes give planes 0 to 23, so 24 is one past the end.
    const ToolRun past = run("dump --plane 24");
    EXPECT_EQ(past.status, 1);
    EXPECT_NE(past.output.find("no plane 24, lens_shading4x4 has planes 0 to 23"), std::string::npos) << past.output;

    // A blob holding only record 5 has no lens-shading tables. The file path comes before the
    // options here, so options after the path are accepted.
    const auto plain = write_temp(CalvaneBlob::build_blob({Record(5)}), "plain.cmc");
    const ToolRun none = run("dump " + plain + " --plane 0 -o " + testing::TempDir() + "none.pgm");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("plain.cmc: no lens_shading4x4 planes"), std::string::npos) << none.output;

    const ToolRun unwritable = run("dump --plane 0 -o /nonexistent/dir/p.pgm");
    EXPECT_EQ(unwritable.status, 1);
    // The message carries the system's error text for the failed open.
    EXPECT_NE(unwritable.output.find("p.pgm: cannot be written: No such file or directory"), std::string::npos);

    // A malformed plane, a missing value, or -o without --plane is a usage error, exit 2, not a
    // failure to read.
    EXPECT_EQ(run("dump --plane 3x -o /dev/null").status, 2);
    EXPECT_EQ(run("dump --plane ratio: -o /dev/null").status, 2);
    EXPECT_EQ(run("dump -o /dev/null").status, 2) << "-o without --plane";
    EXPECT_EQ(run("dump --plane").status, 2);
}

// With module memory, the dump ends with what the correction did, and the
// plane images show the corrected plane and, with --before, the plane as
// the blob gave it.
TEST(CalvaneTool, ShowsTheModuleLensShadingCorrection)
{
    const Bytes nvm = CalvaneBlob::sample_nvm();
    const auto nvm_path = write_temp(nvm, "correction.nvm");
    const Bytes blob = CalvaneBlob::sample_blob();
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    const cmc_blob nvm_desc{nvm.data(), static_cast<uint32_t>(nvm.size())};
    // One result without module memory and one with it, so the corrected and uncorrected planes
    // can be compared sample by sample.
    CmcPtr plain(calvane_init_v1(&desc, nullptr));
    CmcPtr corrected(calvane_init_v1(&desc, &nvm_desc));
    ASSERT_TRUE(plain && corrected);

    const ToolRun r = run("dump --nvm " + nvm_path);
    ASSERT_EQ(r.status, 0) << r.output;
    // The sample's colour pattern is a 2 x 2 one (code 1): of the twelve
    // planes per table, those of the three cells of the quad that have one.
    const uint16_t* after = corrected->lens_shading4x4->entries[1].plane[0][0];
    const uint16_t* before = plain->lens_shading4x4->entries[1].plane[0][0];
    const size_t cells = 17 * 13;
    // The correction must actually change this plane, or the image checks below could not tell the
    // two apart.
    EXPECT_NE(std::vector<uint16_t>(after, after + cells), std::vector<uint16_t>(before, before + cells));
    EXPECT_NE(r.output.find("\nlens-shading correction from module memory: lens shading corrected with 2 module "
                            "tables of 17x13\n  table 0: id 2800, module table 1, 3 of 12 planes corrected, samples "),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("\n  table 1: id 6500, module table 2, 3 of 12 planes corrected"), std::string::npos);
    // The correction section is printed only when --nvm is given.
    EXPECT_EQ(run("dump").output.find("lens-shading correction"), std::string::npos) << "only with --nvm";

    // Without record 17 there is no correction, and the dump says why.
    CalvaneBlob::LscTable table;
    table.planes.assign(4, CalvaneBlob::Plane(4, 4096));
    // A 4 x 4 map in row order: cells (0,0), (0,1), (1,0) and (1,1) get planes 0 to 3, and -1
    // marks a cell with no plane.
    const CalvaneBlob::PlaneMap map = {0, 1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const auto no_orientation = write_temp(
        CalvaneBlob::build_blob({CalvaneBlob::record28(map, 2, 2, {table}), CalvaneBlob::record33(map, 2, 2, {table})}),
        "no_orientation.cmc");
    const ToolRun missing = run("dump " + no_orientation + " --nvm " + nvm_path);
    // A missing record only drops the correction; the dump still succeeds.
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.output.find("lens-shading correction from module memory: lens shading, ratios, record 17 or "
                                  "record 2 missing: no module lens-shading correction\n"),
              std::string::npos)
        << missing.output;
    EXPECT_EQ(missing.output.find("planes corrected"), std::string::npos);

    // Plane 12 is table 1, cell (0,0): corrected, and before the correction.
    const std::string after_path = testing::TempDir() + "after.pgm", before_path = testing::TempDir() + "before.pgm";
    // --before writes the same plane as the blob gave it, next to the corrected one written by -o.
    const ToolRun images = run("dump --nvm " + nvm_path + " --plane 12 -o " + after_path + " --before " + before_path);
    ASSERT_EQ(images.status, 0) << images.output;
    EXPECT_EQ(images.output, "plane 12 after the module correction: lens_shading4x4 table 1 cell (0,0), 17x13, "
                             "written to " +
                                 after_path +
                                 "\nplane 12 before the module correction: lens_shading4x4 "
                                 "table 1 cell (0,0), 17x13, written to " +
                                 before_path + "\n");
    Pgm after_image, before_image;
    ASSERT_TRUE(read_pgm(slurp(after_path), after_image));
    ASSERT_TRUE(read_pgm(slurp(before_path), before_image));
    EXPECT_EQ(after_image.samples, std::vector<uint16_t>(after, after + cells));
    EXPECT_EQ(before_image.samples, std::vector<uint16_t>(before, before + cells));
    EXPECT_NE(before_image.comment.find(", before the module correction"), std::string::npos) << before_image.comment;

    // Without --nvm the plane is the blob's, as before.
    const ToolRun plain_image = run("dump --plane 12 -o " + after_path);
    ASSERT_EQ(plain_image.status, 0);
    Pgm plain_pgm;
    ASSERT_TRUE(read_pgm(slurp(after_path), plain_pgm));
    // Without --nvm, the -o image matches the earlier before-correction image exactly.
    EXPECT_EQ(plain_pgm.samples, before_image.samples);

    // --before needs both --nvm and --plane, and a path of its own; any of these missing is a
    // usage error.
    EXPECT_EQ(run("dump --plane 12 --before " + before_path).status, 2) << "--before without --nvm";
    EXPECT_EQ(run("dump --nvm " + nvm_path + " --before " + before_path).status, 2) << "--before without --plane";
    EXPECT_EQ(run("dump --nvm " + nvm_path + " --plane 12 --before").status, 2);
}

} // namespace
