/* The kernel configuration records: their binding layout as a C caller
 * fills it, the rule that passes a resolution history through a kernel,
 * and the text dumps of records and imaging nodes. */
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

// Declared with C linkage so the records are filled by code compiled as C; the layout test then
// reads them back from C++ only through raw byte offsets, never through field names.
extern "C" void kernel_records_fill_from_c(vo_isp_vorn_run_kernels* kernel, vo_isp_vorn_resolution_info* info,
                                           vo_isp_vorn_program_group* group, vo_view_mbr_limits_t* limits);

namespace {

/* The value of type T stored `offset` bytes into `record`. */
template <typename T, typename Record> T at(Record const& record, size_t offset)
{
    // Copying with memcpy instead of casting the pointer keeps unaligned offsets and reading one
    // type's bytes as another well defined. There is no bounds check, so offset plus sizeof(T)
    // must stay inside the record.
    T value;
    std::memcpy(&value, reinterpret_cast<unsigned char const*>(&record) + offset, sizeof value);
    return value;
}

// Keeps only each captured message's text, in capture order, so a whole dump can be compared as
// one vector; levels are checked separately where they matter.
std::vector<std::string> texts(LogCapture const& log)
{
    std::vector<std::string> lines;
    for (auto const& m : log.all())
        lines.push_back(m.text);
    return lines;
}

// Fills the twelve int fields with first to first + 11 in declaration order: input width and
// height, input crop left, top, right and bottom, then output width and height and output crop.
// counting(1) therefore prints 1 through 12, and each dumped number shows which field it came
// from.
vo_isp_vorn_resolution_info counting(int first)
{
    return {first,     first + 1, {first + 2, first + 3, first + 4, first + 5},
            first + 6, first + 7, {first + 8, first + 9, first + 10, first + 11}};
}

// The 55-hyphen line that the record dump logs between records and the node visitor logs before
// each node.
std::string const kHyphens(55, '-');

} // namespace

/* What the consumer reads at each byte offset, written by a C caller. */
TEST(KernelRecords, LayoutAsACallerInCWritesIt)
{
    // Only info is zeroed here, so the zero checks on padding and reserved bytes below pass only
    // if the C filler itself clears those bytes.
    vo_isp_vorn_run_kernels kernel;
    vo_isp_vorn_resolution_info info[2] = {};
    vo_isp_vorn_program_group group;
    vo_view_mbr_limits_t limits;
    kernel_records_fill_from_c(&kernel, info, &group, &limits);

    // 80 bytes: fields up to offset 56, four padding bytes at 12 so the pointers at 16 and 24 are
    // 8-byte aligned, then padding and reserved words from 60 to 79. The 8-byte pointer slots
    // assume a 64-bit target.
    EXPECT_EQ(sizeof kernel, 80u);
    EXPECT_EQ(at<int32_t>(kernel, 0), 3);
    EXPECT_EQ(at<uint32_t>(kernel, 4), 0x9173u);
    EXPECT_EQ(at<int32_t>(kernel, 8), 2);
    EXPECT_EQ(at<uint32_t>(kernel, 12), 0u) << "padding";
    EXPECT_EQ(at<vo_isp_vorn_resolution_info*>(kernel, 16), &info[0]);
    EXPECT_EQ(at<vo_isp_vorn_resolution_info*>(kernel, 24), &info[1]);
    EXPECT_EQ(at<uint32_t>(kernel, 32), 11u);
    EXPECT_EQ(at<uint32_t>(kernel, 44), 14u);
    EXPECT_EQ(at<int32_t>(kernel, 48), 10);
    EXPECT_EQ(at<int32_t>(kernel, 52), 12);
    EXPECT_EQ(at<uint32_t>(kernel, 56), 2u);
    // Checks the five words at 60, 64, 68, 72 and 76.
    for (size_t offset = 60; offset < 80; offset += 4)
        EXPECT_EQ(at<uint32_t>(kernel, offset), 0u) << "padding and reserved at " << offset;

    // 48 bytes is twelve int32 words with no padding, in the same field order that counting()
    // uses.
    EXPECT_EQ(sizeof info[0], 48u);
    int32_t const infoWords[12] = {4208, 3120, 24, 0, 0, 390, 1920, 1080, 0, 7, 0, 9};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(at<int32_t>(info[0], 4 * i), infoWords[i]) << "word " << i;

    // The group keeps a 4-byte word at 0, then pads so the kernel pointer sits 8-aligned at offset
    // 8, followed by an int at 16.
    EXPECT_EQ(at<uint32_t>(group, 0), 1u);
    EXPECT_EQ(at<vo_isp_vorn_run_kernels*>(group, 8), &kernel);
    EXPECT_EQ(at<int32_t>(group, 16), 2);

    // 224 bytes is 56 floats. With rows of eight, offset 36 is float 9 (row one, column one), and
    // offset 220 is the last float, index 55.
    EXPECT_EQ(sizeof limits, 224u);
    EXPECT_EQ(at<float>(limits, 0), 0.0f);
    EXPECT_EQ(at<float>(limits, 4 * 8 + 4), 11.0f) << "rows of eight, row after row";
    EXPECT_EQ(at<float>(limits, 220), 67.0f);

    // Pins the container size so any added or reordered field shows up here.
    EXPECT_EQ(sizeof(KernelConfigContainer), 36u);
}

/* History H entering a kernel that crops its input by R and delivers
 * out. Scale = (source extent left after H's crops) x 1024 / arriving size,
 * truncated toward zero; each edge grows by (R edge x scale) >> 10 with an
 * arithmetic shift; products wrap at 32 bits. */
TEST(KernelRecords, PassingAHistoryThroughAKernel)
{
    // Each case gives the history arriving at the kernel, the kernel's crop R, the size it
    // delivers and the input crop expected afterwards.
    struct Case {
        char const* what;
        vo_isp_vorn_resolution_info history;
        vo_rectangle kernelCrop;
        int outWidth, outHeight;
        vo_rectangle wantCrop;
        // clang-format off
    } const cases[] = {
        /* 4208 x 1024 / 2104 = 2048 both ways: crops double. */
        {"binned by two", {4208, 3120, {0, 0, 0, 0}, 2104, 1560, {0, 0, 0, 0}}, {4, 2, 4, 2}, 1920, 1080,
         {8, 4, 8, 4}},
        /* Kept 4160 x 1024 / 1920 = 2218 (2218.67 truncated), 2340 x 1024 /
         * 1080 = 2218. 10 x 2218 = 22180 >> 10 = 21; 3: 6654 >> 10 = 6;
         * 1: 2218 >> 10 = 2. */
        {"crops so far shrink the scale", {4208, 3120, {24, 390, 24, 390}, 1920, 1080, {0, 0, 0, 0}},
         {10, 10, 3, 1}, 1280, 720, {24 + 21, 390 + 21, 24 + 6, 390 + 2}},
        /* Scale 1536: -1 x 1536 >> 10 is -2 (rounded down, not toward
         * zero); -3: -4608 >> 10 = -5; +1: 1. */
        {"negative crops shift down", {1536, 1536, {0, 0, 0, 0}, 1024, 1024, {0, 0, 0, 0}}, {-1, -3, 1, 0}, 1024,
         1024, {-2, -5, 1, 0}},
        /* Kept 100 - 60 - 60 = -20; -20 x 1024 / 3 = -6826.7, truncated
         * toward zero to -6826 (rounded down, -6827, would give -21 below).
         * 3 x -6826 = -20478 >> 10 = -20. Vertically 1024: 2 stays 2. */
        {"negative scale truncates toward zero", {100, 100, {60, 0, 60, 0}, 3, 100, {0, 0, 0, 0}}, {3, 2, 0, 0}, 3,
         100, {60 - 20, 2, 60, 0}},
        /* 2^21 x 1024 = 2^31 wraps to -2^31; >> 10 = -2^21. */
        {"the product wraps", {1024, 1024, {0, 0, 0, 0}, 1024, 1024, {0, 0, 0, 0}}, {1 << 21, 0, 0, 0}, 1024, 1024,
         {-(1 << 21), 0, 0, 0}},
        /* 2^22 x 1024 = 2^32 wraps to 0: scale 0, nothing added across. */
        {"the scale wraps", {1 << 22, 1, {0, 0, 0, 0}, 1, 1, {0, 0, 0, 0}}, {5, 5, 5, 5}, 1, 1, {0, 5, 0, 5}},
    };
    // clang-format on
    for (Case const& c : cases) {
        // The output crop is set to a known value before the call, so the test can see that it is
        // carried along and neither reset nor recomputed.
        SCOPED_TRACE(c.what);
        vo_isp_vorn_resolution_info h = c.history;
        h.output_crop = vo_rectangle{1, 2, 3, 4};
        // ASSERT stops this case on failure, so the field checks never run against a half-updated
        // history.
        ASSERT_EQ(VornTamsuUtils::passHistoryThroughKernel(h, c.kernelCrop, c.outWidth, c.outHeight), OSTREL_OK);
        EXPECT_EQ(h.input_crop.left, c.wantCrop.left);
        EXPECT_EQ(h.input_crop.top, c.wantCrop.top);
        EXPECT_EQ(h.input_crop.right, c.wantCrop.right);
        EXPECT_EQ(h.input_crop.bottom, c.wantCrop.bottom);
        EXPECT_EQ(h.output_width, c.outWidth);
        EXPECT_EQ(h.output_height, c.outHeight);
        // Only the input crop and the output size may change; the source size describes the sensor
        // side and must survive every kernel.
        EXPECT_EQ(h.input_width, c.history.input_width) << "the source size stays";
        EXPECT_EQ(h.input_height, c.history.input_height);
        EXPECT_EQ(std::vector<int>({h.output_crop.left, h.output_crop.top, h.output_crop.right, h.output_crop.bottom}),
                  std::vector<int>({1, 2, 3, 4}))
            << "the output crop is carried along";
    }

    /* Nothing arrives: refused, untouched, and left to the caller to say. */
    for (vo_isp_vorn_resolution_info h :
         {vo_isp_vorn_resolution_info{8, 8, {}, 0, 8, {}}, vo_isp_vorn_resolution_info{8, 8, {}, 8, 0, {}}}) {
        // A byte copy taken before the call; memcmp then proves the refused call wrote nothing at
        // all.
        vo_isp_vorn_resolution_info const before = h;
        LogCapture log;
        // A zero arriving width or height (the two loop values) would divide by zero in the scale,
        // so the call returns OSTREL_ERR_INTERNAL instead.
        EXPECT_EQ(VornTamsuUtils::passHistoryThroughKernel(h, vo_rectangle{1, 1, 1, 1}, 4, 4), OSTREL_ERR_INTERNAL);
        EXPECT_EQ(std::memcmp(&h, &before, sizeof h), 0);
        // The function logs nothing on refusal; reporting the error is left to its caller.
        EXPECT_TRUE(log.all().empty());
    }
}

TEST(KernelRecordDumps, ResInfoTextLivesInOneBuffer)
{
    // resInfoToStr returns a pointer into a single buffer that every call rewrites, so a caller
    // must copy the text before calling again.
    vo_isp_vorn_resolution_info const first = counting(1);
    char const* const a = VornTamsuUtils::resInfoToStr(first);
    EXPECT_STREQ(a, "(iw: 1 ih: 2 (l: 3, t: 4, r: 5, b: 6),ow: 7, oh: 8 (l: 9, t: 10, r: 11, b: 12)");
    char const* const b = VornTamsuUtils::resInfoToStr(counting(-5));
    // Both calls return the same address, which is why a pointer from the first call now reads the
    // second call's text.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "(iw: -5 ih: -4 (l: -3, t: -2, r: -1, b: 0),ow: 1, oh: 2 (l: 3, t: 4, r: 5, b: 6)")
        << "the first answer now shows the second";

    /* Twelve eleven-character numbers (195 characters) still fit. */
    vo_isp_vorn_resolution_info widest;
    // Filling every byte with 0x80 gives each int the most digits it can print, the worst case for
    // the buffer's length.
    std::memset(&widest, 0x80, sizeof widest);
    std::string const n = "-2139062144";
    EXPECT_EQ(std::string(VornTamsuUtils::resInfoToStr(widest)),
              "(iw: " + n + " ih: " + n + " (l: " + n + ", t: " + n + ", r: " + n + ", b: " + n + "),ow: " + n +
                  ", oh: " + n + " (l: " + n + ", t: " + n + ", r: " + n + ", b: " + n + ")");
}

TEST(KernelRecordDumps, KernelsWithLabelsAndSeparators)
{
    // Kernel 0 has one info, a history and bpp; kernel 1 has two infos and no history; kernel 2
    // has neither. Kernel 3 is dumped only on its own, for its enable label.
    vo_isp_vorn_resolution_info infos[2] = {counting(1), counting(13)};
    vo_isp_vorn_resolution_info history = counting(100);
    vo_isp_vorn_run_kernels kernels[4] = {};
    int const enables[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        kernels[i].kernel_uuid = 3100 + i;
        kernels[i].enable = enables[i];
        kernels[i].stream_id = i;
    }
    kernels[0].metadata[0] = 16;
    kernels[0].metadata[3] = 4;
    kernels[0].resolution_info = &infos[0];
    kernels[0].resolution_history = &history;
    kernels[0].bpp_info = {10, 12};
    // Kernel 0 keeps count 0 with a non-null pointer and prints one unindexed res_info line; a
    // count of 2 switches the dump to indexed lines.
    kernels[1].resolution_info = infos;
    kernels[1].resolution_info_count = 2;

    LogCapture log;
    // Only the first three records are passed. A separator follows every record but the last, and
    // NULL lines use "res info"/"res history" labels that differ from the non-null ones.
    VornTamsuUtils::dumpKernels(kernels, 3);
    std::string const i1 = "(iw: 1 ih: 2 (l: 3, t: 4, r: 5, b: 6),ow: 7, oh: 8 (l: 9, t: 10, r: 11, b: 12)";
    std::string const i13 = "(iw: 13 ih: 14 (l: 15, t: 16, r: 17, b: 18),ow: 19, oh: 20 (l: 21, t: 22, r: 23, b: 24)";
    std::vector<std::string> const expected = {
        "kernel_uuid: 3100 [BYPASS (0)]",
        "stream_id 0",
        "metadata: (16 0 0 4)",
        "res_info: " + i1,
        "resolution_history:(iw: 100 ih: 101 (l: 102, t: 103, r: 104, b: 105),ow: 106, oh: 107 (l: 108, t: 109, "
        "r: 110, b: 111)",
        "bpp_info in:10 out:12",
        kHyphens,
        "kernel_uuid: 3101 [ENABLED (1)]",
        "stream_id 1",
        "metadata: (0 0 0 0)",
        "res_info[0]: " + i1,
        "res_info[1]: " + i13,
        "res history: NULL",
        "bpp_info in:0 out:0",
        kHyphens,
        "kernel_uuid: 3102 [DISABLED (2)]",
        "stream_id 2",
        "metadata: (0 0 0 0)",
        "res info: NULL",
        "res history: NULL",
        "bpp_info in:0 out:0",
    };
    EXPECT_EQ(texts(log), expected);
    // Every dump line, separators included, is logged at error level.
    for (auto const& m : log.all())
        EXPECT_EQ(m.level, VO_LOG_COMMON_ERROR) << m.text;

    log.clear();
    VornTamsuUtils::dumpKernels(&kernels[3], 1);
    EXPECT_EQ(texts(log).front(), "kernel_uuid: 3103 [NOT SUPPORTED (3)]");
    // A single record prints its six lines (uuid, stream, metadata, two NULL lines, bpp) and no
    // separator.
    EXPECT_EQ(log.all().size(), 6u) << "one record: no separator";
    log.clear();
    VornTamsuUtils::dumpKernels(kernels, 0);
    // Kernel 2 has a null info pointer, so dumpResInfo prints nothing rather than a NULL line.
    VornTamsuUtils::dumpResInfo(kernels[2]);
    EXPECT_TRUE(log.all().empty()) << "nothing for no records, nor for no resolution info";
}

TEST(KernelRecordDumps, PortHistoryMapAndKernelLink)
{
    // The port's label is built from its program group's name and its own name, so the tree needs
    // both levels.
    std::unique_ptr<GraphConfigNode> root(new GraphConfigNode());
    GraphConfigNode* const pg = addChild(*root, OSTREL_KEY_PROGRAM_GROUP);
    pg->addValue(OSTREL_KEY_NAME, std::string("isys"));
    GraphConfigNode* const port = addChild(*pg, OSTREL_KEY_OUTPUT);
    port->addValue(OSTREL_KEY_TYPE, std::string("port"));
    port->addValue(OSTREL_KEY_NAME, std::string("output"));

    // Keyed by the IGraphConfig interface pointer; the GraphConfigNode converts implicitly.
    std::map<IGraphConfig*, vo_isp_vorn_resolution_info> map = {{port, counting(1)}};
    LogCapture log;
    VornTamsuUtils::dumpPortResHistoryMap(map);
    ASSERT_EQ(log.all().size(), 2u);
    // The header goes out at debug level and each entry at error level.
    EXPECT_EQ(log.all()[0].text, "dumpPortResHistoryMap");
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_DEBUG);
    EXPECT_EQ(log.all()[1].text,
              "port[isys:output]:(iw: 1 ih: 2 (l: 3, t: 4, r: 5, b: 6),ow: 7, oh: 8 (l: 9, t: 10, r: 11, b: 12)");
    EXPECT_EQ(log.all()[1].level, VO_LOG_COMMON_ERROR);

    // Joined as node:port->node:port; an empty port still leaves its colon, giving a trailing ':'.
    KernelLink const link{"demux", "1", "scaler", ""};
    EXPECT_EQ(link.toStr(), "demux:1->scaler:");
}

TEST(KernelRecordDumps, ImagingNodeVisitor)
{
    // The defaults: any type, no active path (-1), no run-kernel record, no flags.
    ImagingNode const fresh;
    EXPECT_EQ(fresh.type, IMAGING_ANY);
    EXPECT_EQ(fresh.activePath, -1);
    EXPECT_EQ(fresh.runKernel, nullptr);
    EXPECT_EQ(fresh.flags, 0u);

    ImagingNode mux;
    mux.type = IMAGING_MUX;
    mux.name = "yuv_pg:mux0";
    vo_isp_vorn_resolution_info info = counting(1);
    vo_isp_vorn_resolution_info history = counting(13);
    vo_isp_vorn_run_kernels record{};
    record.stream_id = 4;
    record.metadata[1] = 9;
    record.bpp_info = {8, 10};
    record.resolution_info = &info;
    record.resolution_history = &history;
    ImagingNode kernel;
    kernel.type = IMAGING_KERNEL;
    kernel.name = "tnr";
    kernel.kernelValues.kernel_uuid = 37235;
    kernel.kernelValues.enable = 2;
    kernel.runKernel = &record;

    LogCapture log;
    // A node whose type does not match the filter is skipped silently and still returns OK;
    // IMAGING_ANY matches every type.
    EXPECT_EQ(GraphUtil::dumpInnerNodeVisitor(&mux, IMAGING_KERNEL), OSTREL_OK);
    EXPECT_TRUE(log.all().empty()) << "filtered out";
    EXPECT_EQ(GraphUtil::dumpInnerNodeVisitor(&mux, IMAGING_ANY), OSTREL_OK);
    // The mux prints [1] and the kernel below prints [0]; each name is followed by a trailing
    // space.
    EXPECT_EQ(texts(log), (std::vector<std::string>{kHyphens, "[1]yuv_pg:mux0 "}));

    log.clear();
    EXPECT_EQ(GraphUtil::dumpInnerNodeVisitor(&kernel, IMAGING_KERNEL), OSTREL_OK);
    // The uuid and enable label come from kernelValues, while stream, metadata, resolutions and
    // bpp come from the runKernel record. This res_info format puts a space after the comma and
    // adds a closing parenthesis, unlike resInfoToStr.
    std::vector<std::string> const expected = {
        kHyphens,
        "[0]tnr ",
        "kernel_uuid: 37235 [DISABLED]",
        "stream_id 4",
        "metadata: (0 9 0 0)",
        "res_info: (iw: 1 ih: 2 (l: 3, t: 4, r: 5, b: 6), ow: 7, oh: 8 (l: 9, t: 10, r: 11, b: 12))",
        "res_history: (iw: 13 ih: 14 (l: 15, t: 16, r: 17, b: 18), ow: 19, oh: 20 (l: 21, t: 22, r: 23, b: 24))",
        "bpp_info in:8 out:10",
    };
    EXPECT_EQ(texts(log), expected);
    for (auto const& m : log.all())
        EXPECT_EQ(m.level, VO_LOG_COMMON_ERROR);

    /* The labels of this dump differ from the record dump's. */
    struct Label {
        int enable;
        char const* text;
    } const labels[] = {{0, "[BYPASSED]"}, {1, "[ENABLED]"}, {2, "[DISABLED]"}, {3, "INVALID!!"}, {-1, "INVALID!!"}};
    // With both pointers cleared, texts 5 and 6 become the NULL lines checked in the loop.
    record.resolution_info = nullptr;
    record.resolution_history = nullptr;
    for (Label const& l : labels) {
        kernel.kernelValues.enable = l.enable;
        log.clear();
        EXPECT_EQ(GraphUtil::dumpInnerNodeVisitor(&kernel, IMAGING_ANY), OSTREL_OK);
        EXPECT_EQ(texts(log)[2], std::string("kernel_uuid: 37235 ") + l.text);
        EXPECT_EQ(texts(log)[5], "res info: NULL");
        EXPECT_EQ(texts(log)[6], "res history: NULL");
    }

    /* A kernel without its record cannot be dumped. */
    kernel.runKernel = nullptr;
    log.clear();
    // A kernel node without its record is an error; the other node types need no record.
    EXPECT_EQ(GraphUtil::dumpInnerNodeVisitor(&kernel, IMAGING_ANY), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(texts(log).back(), "INVALID output!! Error");
}
