// The stand-in family libraries: module memory, tagged records, logger.
#include "support.h"

#include <vo_nvm/vo_nvm.h>
#include <vo_welkob_parser/vo_welkob_parser.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace CalvaneTest;

// Builds the module content used by both memory tests: a 3x2 grid gives 6 cells, so each of the
// four channels of both tables gets 6 values. The wide table stores 1000*c+i and the narrow one
// 10*c+i, which keeps every value distinct and easy to predict in the assertions.
CalvaneBlob::NvmContent small_content()
{
    CalvaneBlob::NvmContent content;
    content.module_id = 77;
    content.serial = "S1";
    content.width = 3;
    content.height = 2;
    CalvaneBlob::NvmTable wide{10, {}}, narrow{8, {}};
    for (int c = 0; c < 4; ++c) {
        for (uint16_t i = 0; i < 6; ++i) {
            wide.channel[c].push_back(static_cast<uint16_t>(1000 * c + i));
            narrow.channel[c].push_back(static_cast<uint16_t>(10 * c + i));
        }
    }
    content.tables = {wide, narrow};
    content.has_grid = true;
    content.grid = {2, 2, 3, {-1, 2, -3, 4}};
    return content;
}

TEST(VoNvm, ParsesTablesAndGrid)
{
    const Bytes blob = CalvaneBlob::build_nvm(small_content());
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    nvm_data* data = nullptr;
    // The parser allocates the result and hands it back through data; every successful parse in
    // these tests is paired with vo_nvm_deinit.
    ASSERT_EQ(vo_nvm_parse(&desc, &data), VO_NVM_OK);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->module_id, 77u);
    EXPECT_STREQ(data->serial, "S1");
    EXPECT_EQ(data->lsc_table_count, 2);
    EXPECT_EQ(data->lsc_width, 3);
    EXPECT_EQ(data->lsc_height, 2);
    EXPECT_EQ(data->lsc_tables[0].fraction_bits, 10);
    // Channels come back untyped; the table with 10 fraction bits is read as u16, so channel 3,
    // cell 5 is 1000*3+5 = 3005.
    EXPECT_EQ(static_cast<const uint16_t*>(data->lsc_tables[0].channel[3])[5], 3005);
    // The table with 8 fraction bits is read one byte per value, so channel 2, cell 4 is 10*2+4 =
    // 24.
    EXPECT_EQ(static_cast<const uint8_t*>(data->lsc_tables[1].channel[2])[4], 24);
    ASSERT_EQ(data->grid_present, 1);
    EXPECT_EQ(data->grid->width, 2);
    EXPECT_EQ(data->grid->shift, 3);
    EXPECT_EQ(data->grid->values[2], -3);
    vo_nvm_deinit(data);
    // A null pointer must be accepted by deinit without effect.
    vo_nvm_deinit(nullptr);
}

TEST(VoNvm, EveryTruncationAndBadHeaderYieldsNoData)
{
    const Bytes blob = CalvaneBlob::build_nvm(small_content());
    // Every prefix, with its size field adjusted so only the content is short.
    for (size_t n = 0; n < blob.size(); ++n) {
        Bytes cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
        // Once the prefix holds the u32 size field at offset 8, it is rewritten little-endian to
        // n; a 100-byte prefix gets 100,0,0,0. This keeps the header self-consistent, so the
        // failure has to come from the short content.
        if (n >= 12)
            for (int i = 0; i < 4; ++i)
                cut[8 + i] = static_cast<uint8_t>(n >> (8 * i));
        const cmc_blob desc{cut.data(), static_cast<uint32_t>(n)};
        // Starts as a non-null junk pointer so the test can see that a failed parse writes nullptr
        // rather than leaving the old value.
        nvm_data* data = reinterpret_cast<nvm_data*>(&cut); // must be overwritten
        const int rc = vo_nvm_parse(&desc, &data);
        // The second valid length is 32+8+4+(4+48)+(4+24) = 124: the wide table takes 2 bytes per
        // value and the narrow one 1, and the grid that follows is not required.
        if (n == 32 || n == 32 + 8 + 4 + (4 + 4 * 6 * 2) + (4 + 4 * 6)) {
            // Ends exactly after the header, or after the table section: valid.
            EXPECT_EQ(rc, VO_NVM_OK) << n;
            vo_nvm_deinit(data);
            continue;
        }
        EXPECT_NE(rc, VO_NVM_OK) << n;
        EXPECT_EQ(data, nullptr) << n;
    }
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Each case corrupts a single byte of an otherwise valid blob: the magic, the version, the
    // size field, or the section size at offset 36.
    const Case cases[] = {{"magic", 0, 'x'}, {"version", 4, 2}, {"size field", 8, 1}, {"section size", 36, 1}};
    for (const Case& c : cases) {
        Bytes bad = blob;
        bad[c.offset] = c.value;
        const cmc_blob desc{bad.data(), static_cast<uint32_t>(bad.size())};
        nvm_data* data = nullptr;
        EXPECT_NE(vo_nvm_parse(&desc, &data), VO_NVM_OK) << c.what;
        EXPECT_EQ(data, nullptr) << c.what;
    }
    nvm_data* data = nullptr;
    // A null descriptor is rejected as an argument error before any data is written.
    EXPECT_EQ(vo_nvm_parse(nullptr, &data), VO_NVM_ERR_ARGUMENT);
}

TEST(VoWelkob, Record34OffsetsAreValidatedBeforeAnyFixUp)
{
    CalvaneBlob::Record34Entry entry{0, 1, {{1.0f, 2.0f, 3, 4, 5}}, {{0.5f, 6}}, true, 0x77};
    // The entry's trailing 0x77 is its packed value and the item's fourth field is 4; both are
    // checked after the good parse.
    const Bytes good = CalvaneBlob::record34({entry}).bytes();
    struct Case {
        const char* what;
        size_t offset; // of a u64 to overwrite
        uint64_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"entries past the end", 16, 4096},  {"entries in the header", 16, 8},
        {"items unaligned", 32 + 16, 76},    {"items past the end", 32 + 16, good.size() - 8},
        {"points absent but counted", 32 + 24, 0}, {"packed past the end", 32 + 32, good.size()},
        {"items inside the entries", 32 + 16, 40},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        // Writes the case's value little-endian over the 8-byte offset field, so only that one
        // offset is wrong.
        for (int i = 0; i < 8; ++i)
            bad[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        const Bytes before = bad;
        EXPECT_EQ(vo_welkob_parse_record(bad.data()), VO_WELKOB_ERR_DATA);
        // Every bad offset must be caught before any offset is turned into a pointer in place, so
        // the buffer stays byte-for-byte unchanged.
        EXPECT_EQ(bad, before); // untouched
    }
    Bytes ok = good;
    ASSERT_EQ(vo_welkob_parse_record(ok.data()), VO_WELKOB_OK);
    // On success the buffer is fixed up in place: its offsets become pointers, so the bytes can be
    // read directly as the record struct.
    const auto* rec = reinterpret_cast<const vo_welkob_record34*>(ok.data());
    EXPECT_EQ(rec->entries[0].items[0].value, 4u);
    EXPECT_FLOAT_EQ(rec->entries[0].points[0].position, 0.5f);
    EXPECT_EQ(*rec->entries[0].packed, 0x77u);

    EXPECT_EQ(vo_welkob_parse_record(nullptr), VO_WELKOB_ERR_ARGUMENT);
    Bytes other = Record(5).bytes();
    // A well-formed record of a different id is refused as unsupported instead of being parsed.
    EXPECT_EQ(vo_welkob_parse_record(other.data()), VO_WELKOB_ERR_UNSUPPORTED);
}

TEST(VoLog, HandlerGetsFormattedMessagesAndDefaultSinkIsQuiet)
{
    {
        LogCapture log;
        // While the capture is alive, each message arrives already formatted, together with its
        // level.
        vo_log(2, "value %d of %s\n", 7, "x");
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "value 7 of x\n");
        EXPECT_EQ(log.levels[0], 2);
    }
    // Without a handler and without the variable nothing is printed.
    unsetenv(VO_LOG_ENV);
    // With no handler installed and the variable unset, level 0 prints nothing; with the variable
    // set to 1, level 1 is printed with the prefix and level 2 is not.
    testing::internal::CaptureStderr();
    vo_log(0, "hidden\n");
    setenv(VO_LOG_ENV, "1", 1);
    vo_log(1, "shown\n");
    vo_log(2, "too detailed\n");
    // Unsets the variable again so later tests do not write to stderr.
    unsetenv(VO_LOG_ENV);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "VO_LOG[XOS] shown\n");
}

} // namespace
