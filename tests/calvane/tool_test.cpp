// `calvane dump` as a person runs it.
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace {

// Exit code of one tool run, -1 if it did not exit normally, and its merged standard output and
// standard error.
struct ToolRun {
    int status;
    std::string output;
};

// Runs the tool directly, with no emulator prefix. Standard error is merged into the captured
// output, and the pipe is read to end of file before pclose so the tool cannot block on a full
// pipe.
ToolRun run(const std::string &args)
{
    const std::string command = std::string(CALVANE_TOOL_PATH) + " " + args + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ToolRun result{-1, {}};
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string write_temp(const CalvaneBlob::Bytes &data, const std::string &name)
{
    const std::string path = testing::TempDir() + name;
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
    return path;
}

TEST(CalvaneTool, DumpsTheBundledSample)
{
    // With no file argument the tool dumps the sample it carries.
    const ToolRun r = run("dump");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("form accepted: whole blob"), std::string::npos);
    EXPECT_NE(r.output.find("handled -> record_1, record_1_name, record_1_pair_count, record_1_pairs"),
              std::string::npos);
    EXPECT_NE(r.output.find("skipped: id of another reader"), std::string::npos);
    // A looser match than in test_tool.cpp: only the name and version, anywhere in the output.
    EXPECT_NE(r.output.find("record_34: v100"), std::string::npos) << "built from records 19 and 20";
    EXPECT_NE(r.output.find("others (record 722): value 5, 3 values"), std::string::npos);
    EXPECT_EQ(r.output.find("not used"), std::string::npos) << "every sample record is well formed";
}

TEST(CalvaneTool, ShowsWhyRecordsWereRefusedOrNotUsed)
{
    using CalvaneBlob::Record;
    // The Records checksum gives the records-only form, and the zero 16-bit field in record 14 is
    // reported as "not used: step 0".
    const auto path = write_temp(CalvaneBlob::build_blob({Record(4), Record(14).u16(12, 0), Record(5)},
                                                         CalvaneBlob::Checksum::Records),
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
    const auto path = write_temp(CalvaneBlob::build_blob({Record(5)}, CalvaneBlob::Checksum::Wrong), "bad.cmc");
    const ToolRun r = run("dump " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("rejected: checksum mismatch"), std::string::npos) << r.output;

    // Unreadable input exits 1, like a rejected blob; an unknown command is a usage error and
    // exits 2.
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

} // namespace
