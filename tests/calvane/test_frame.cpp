// Container checks, the record walk, ownership and the others set.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// The library's internal bounded copy, compiled into this test.
extern "C" int memcpy_s(void* dst, size_t destsz, const void* src, size_t count);

namespace {

using namespace CalvaneTest;

// Returns true when every member other than source is zero. It clears source in a copy and
// compares that copy byte for byte with a value-initialised cmc_t.
bool all_slots_empty_but_source(const cmc_t& c)
{
    cmc_t copy = c;
    copy.source = nullptr;
    const cmc_t zero{};
    return std::memcmp(&copy, &zero, sizeof copy) == 0;
}

TEST(CalvaneChecksum, HeaderOnlyBlobIsAcceptedAndEmpty)
{
    // With no records the blob is only the 24-byte header. The parse still succeeds, stores the
    // caller's descriptor as source and fills no slot.
    auto p = parse({});
    ASSERT_EQ(p->blob.size(), 24u);
    ASSERT_TRUE(p->cmc);
    EXPECT_EQ(p->cmc->source, &p->desc);
    EXPECT_TRUE(all_slots_empty_but_source(*p->cmc));
}

TEST(CalvaneChecksum, BothFormsAcceptedAnythingElseRejected)
{
    // Both checksum forms produced by the helper are accepted. A wrong checksum makes the parse
    // return no structure.
    const std::vector<Record> records = {Record(5).u32(8, 123), Record(7).u32(12, 0xffffffffu)};
    EXPECT_TRUE(parse(records, Checksum::Whole)->cmc);
    EXPECT_TRUE(parse(records, Checksum::Records)->cmc);
    EXPECT_FALSE(parse(records, Checksum::Wrong)->cmc);

    // A flipped bit anywhere in the records breaks the checksum.
    auto p = parse(records);
    // Byte 30 lies inside the first record, just after the 24-byte header. The blob is not
    // resealed, so the stored checksum no longer matches.
    p->blob[30] ^= 1;
    EXPECT_EQ(calvane_init(&p->desc), nullptr);
}

TEST(CalvaneChecksum, TrailingBytesOutsideWholeWordsAreNotSummed)
{
    // 24-byte header plus a 16-byte record plus 3 trailing bytes.
    Bytes blob = CalvaneBlob::build_blob({Record(5).u32(8, 5)});
    // The three extra bytes give 24 + 16 + 3 = 43, which fits the low byte of the size field at
    // offset 4, so only that byte is updated before resealing.
    blob.insert(blob.end(), {0xaa, 0xbb, 0xcc});
    blob[4] = static_cast<uint8_t>(blob.size());
    CalvaneBlob::seal(blob, Checksum::Whole);
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    LogCapture log;
    CmcPtr cmc(calvane_init(&desc));
    ASSERT_TRUE(cmc);
    // The checksum still matches even though the tail is not a whole word, and the record before
    // the tail is kept.
    EXPECT_NE(cmc->record_5, nullptr);
    EXPECT_TRUE(log.contains("stray bytes")); // the walk stops at them
}

TEST(CalvaneChecksum, SizeMismatchAndBadDescriptorsAreRejected)
{
    auto p = parse({Record(5).u32(8, 5)});
    // A descriptor size one below or one above the header's size field is refused.
    for (const uint32_t size : {p->desc.size - 1, p->desc.size + 1}) {
        const cmc_blob desc{p->blob.data(), size};
        EXPECT_EQ(calvane_init(&desc), nullptr) << size;
    }
    const cmc_blob null_data{nullptr, 24};
    EXPECT_EQ(calvane_init(&null_data), nullptr);
    EXPECT_EQ(calvane_init(nullptr), nullptr);

    // Shorter than the header: rejected without reading past the data.
    for (uint32_t size = 0; size < 24; ++size) {
        Bytes tiny(p->blob.begin(), p->blob.begin() + size);
        // From 8 bytes up, the size field is made to agree with the descriptor, so only the length
        // being under the 24-byte header can cause the refusal.
        if (size >= 8)
            tiny[4] = static_cast<uint8_t>(size), tiny[5] = tiny[6] = tiny[7] = 0;
        const cmc_blob desc{tiny.data(), size};
        EXPECT_EQ(calvane_init(&desc), nullptr) << size;
    }
}

TEST(CalvaneWalk, UnhandledIdsAreRefusedAndLaterIdsSkipped)
{
    std::vector<Record> records;
    // Ids 0, 4, 12 and 39 to 63 are refused, while 64 and 1000 are left to another reader; neither
    // case stops the walk.
    std::vector<uint16_t> refused = {0, 4, 12};
    for (uint16_t id = 39; id <= 63; ++id)
        refused.push_back(id);
    for (uint16_t id : refused)
        records.push_back(Record(id).u32(8, id));
    records.push_back(Record(64).u32(8, 64));
    records.push_back(Record(1000).u32(8, 1000));
    records.push_back(Record(5).u32(8, 5)); // the walk goes on after all of them
    LogCapture log;
    auto p = parse(records);
    ASSERT_TRUE(p->cmc);
    EXPECT_NE(p->cmc->record_5, nullptr);
    for (uint16_t id : refused)
        EXPECT_TRUE(log.contains("record " + std::to_string(id) + " v100 (16 bytes): refused with result 8")) << id;
    EXPECT_TRUE(log.contains("record 64 v100 (16 bytes): id of another reader"));
    EXPECT_TRUE(log.contains("record 1000 v100 (16 bytes): id of another reader"));
}

TEST(CalvaneWalk, UnhandledIdResultLeavesTheCopyToTheCaller)
{
    // cmc_parse gets a heap copy of one record. For these ids it returns cmc_result_data without
    // taking ownership, so each copy is freed here.
    auto cmc = empty_cmc();
    for (uint16_t id : {0, 4, 12, 39, 63}) {
        const Bytes bytes = Record(id).bytes();
        void* copy = std::malloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        EXPECT_EQ(cmc_parse(copy, cmc.get(), nullptr), cmc_result_data) << id;
        std::free(copy); // still ours: a double release would show in the sanitizer build
    }
    // A null record is reported as an argument error.
    EXPECT_EQ(cmc_parse(nullptr, cmc.get(), nullptr), cmc_result_argument);
}

TEST(CalvaneWalk, MalformedRecordSizeKeepsEarlierRecordsAndStops)
{
    struct Case {
        const char* what;
        uint32_t size_field;
    };
    // A size of 0, a size below the record header, and a size reaching past the blob each make the
    // record malformed.
    const Case cases[] = {{"size 0", 0}, {"smaller than a header", 7}, {"past the end", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bytes> raw = {Record(5).u32(8, 5).bytes(),
                                        Record(7).u32(8, 7).size_field(c.size_field).bytes(),
                                        Record(21).u32(8, 21).bytes()};
        Bytes blob = CalvaneBlob::build_blob_raw(raw);
        const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
        LogCapture log;
        CmcPtr cmc(calvane_init(&desc));
        ASSERT_TRUE(cmc);
        // Record 5, which comes before the bad record, is kept; the bad record and record 21 after
        // it stay unset because the walk stops there.
        EXPECT_NE(cmc->record_5, nullptr);
        EXPECT_EQ(cmc->record_7, nullptr);
        EXPECT_EQ(cmc->record_21, nullptr);
        EXPECT_TRUE(log.contains("has a bad size"));
    }
}

TEST(CalvaneWalk, RecordsAreHandledInBlobOrderLaterReplacesEarlier)
{
    auto p = parse({Record(5).u32(8, 1), Record(5).u32(8, 2)});
    ASSERT_TRUE(p->cmc);
    // Reads the 16-bit field at offset 8 of the kept record 5; the value 2 shows that the second
    // record replaced the first.
    EXPECT_EQ(rd16(p->cmc->record_5, 8), 2);
}

// What the sections of the sample hold in arrays of their own, or in their
// kept records, read through the structure's pointers.
std::string section_contents(const cmc_t& c)
{
    std::string out;
    // Appends the bytes behind a pointer, or nothing when it is null, and always appends a
    // separator. A section missing in one structure but present in the other therefore gives
    // different strings.
    const auto add = [&out](const void* p, size_t bytes) {
        if (p != nullptr)
            out.append(static_cast<const char*>(p), bytes);
        out += '|';
    };
    // The name and the pairs' keys and values are read as NUL-terminated strings.
    add(c.record_1_name, std::strlen(c.record_1_name));
    for (uint16_t i = 0; i < c.record_1_pair_count; ++i)
        out += std::string(c.record_1_pairs[i].key) + "=" + c.record_1_pairs[i].value + ";";
    add(c.record_2_descriptor, sizeof *c.record_2_descriptor);
    add(c.record_6_values, 8);
    add(c.record_15_a, 8);
    add(c.record_26_params, sizeof *c.record_26_params);
    const cmc_record_29_planes& planes = *c.record_29_planes;
    // Each plane holds h * g 32-bit values.
    for (uint32_t* plane : planes.plane)
        add(plane, 4 * size_t{planes.h} * planes.g);
    // Every table of a lens-shading section has a 4 by 4 grid of planes, where cell / 4 picks the
    // row and cell % 4 the column. Each plane holds width * height 16-bit values.
    const auto add_lsc = [&add](const auto& section) {
        for (uint16_t i = 0; i < section.table_count; ++i)
            for (int cell = 0; cell < 16; ++cell)
                add(section.entries[i].plane[cell / 4][cell % 4], 2 * size_t{section.width} * section.height);
    };
    add_lsc(*c.lens_shading4x4);
    add_lsc(*c.lens_shading_ratio);
    const cmc_geometric_distortion2_wfov& d = *c.geometric_distortion2_wfov;
    for (uint16_t i = 0; i < d.entry_count; ++i)
        add(d.entries[i].plane_a, 8 * size_t(d.width) * size_t(d.height));
    add(d.blocks, sizeof *d.blocks * size_t(d.block_count));
    // Both pipe curves are read with the wide curve's count: its first array as count + 1 values,
    // and the narrow curve's third array as count values.
    const size_t e = c.pipe_curve_wide_first->count;
    add(c.pipe_curve_wide_first->array[0], 4 * (e + 1));
    add(c.pipe_curve_narrow_first->array[2], 4 * e);
    add(c.sensor_decompand->output, 4 * size_t{c.sensor_decompand->count});
    add(c.cbd->second, 4 * size_t{c.cbd->count});
    for (uint16_t i = 0; i < c.record_24_set->count; ++i)
        add(c.record_24_set->items[i].values, 4 * size_t(c.record_24_set->items[i].head[2]));
    return out;
}

// Records whose sections are built from them are read where they lie in the
// caller's blob; nothing the structure keeps may point into that blob.
TEST(CalvaneWalk, NoSectionPointsIntoTheCallersBlob)
{
    const Bytes sample = CalvaneBlob::sample_blob();
    Bytes scribbled = sample;
    const cmc_blob intact{sample.data(), static_cast<uint32_t>(sample.size())};
    const cmc_blob desc{scribbled.data(), static_cast<uint32_t>(scribbled.size())};
    CmcPtr reference(calvane_init_v1(&intact, nullptr));
    CmcPtr parsed(calvane_init_v1(&desc, nullptr));
    ASSERT_TRUE(reference && parsed);
    // Overwrites the blob the second structure was parsed from. Any section still pointing into it
    // would now differ from the reference, which was parsed from the untouched copy.
    std::fill(scribbled.begin(), scribbled.end(), 0xa5);
    EXPECT_EQ(section_contents(*parsed), section_contents(*reference));
}

TEST(CalvaneModuleMemory, EmptyDescriptorIsTreatedAsAbsent)
{
    const Bytes nvm = CalvaneBlob::sample_nvm();
    // A zero size and a null data pointer both count as no module memory, so no module-memory
    // message may appear.
    const cmc_blob empty{nvm.data(), 0};
    const cmc_blob null_data{nullptr, static_cast<uint32_t>(nvm.size())};
    for (const cmc_blob* desc : {&empty, &null_data}) {
        LogCapture log;
        auto p = parse({Record(5).u32(8, 5)}, Checksum::Whole, desc);
        ASSERT_TRUE(p->cmc);
        EXPECT_FALSE(log.contains("vo_nvm")) << "the module-memory parser must not run";
        EXPECT_FALSE(log.contains("module-memory"));
    }
}

TEST(CalvaneModuleMemory, GoodAndBadModuleDataNeverStopTheParse)
{
    const Bytes nvm = CalvaneBlob::sample_nvm();
    const cmc_blob good{nvm.data(), static_cast<uint32_t>(nvm.size())};
    Bytes broken = nvm;
    // Changing the first byte spoils the module memory, yet the main parse must still succeed and
    // keep record 5.
    broken[0] = 'X';
    const cmc_blob bad{broken.data(), static_cast<uint32_t>(broken.size())};
    for (const cmc_blob* desc : {&good, &bad}) {
        auto p = parse({Record(5).u32(8, 5)}, Checksum::Whole, desc);
        ASSERT_TRUE(p->cmc);
        EXPECT_NE(p->cmc->record_5, nullptr);
    }
}

// Passing null must simply return.
TEST(CalvaneDeinit, NullIsIgnored) { calvane_deinit(nullptr); }

TEST(CalvaneOthers, FirstRecord722FillsTheSet)
{
    // Record 722 holds a value at offset 8, a count at offset 12 and 64-bit values from offset 16.
    // The second record 722 is ignored because the first one fills the set.
    auto p = parse({Record(5).u32(8, 5), Record(722).u32(8, 9).u32(12, 2).u64(16, 0x1122334455667788ull).u64(24, 7),
                    Record(722).u32(8, 1).u32(12, 0)});
    ASSERT_TRUE(p->cmc);
    EXPECT_EQ(p->cmc->others, nullptr); // only the dedicated call fills it
    vo_welkob_others_parser_init(&p->desc, p->cmc.get());
    ASSERT_NE(p->cmc->others, nullptr);
    EXPECT_EQ(p->cmc->others->value, 9u);
    ASSERT_EQ(p->cmc->others->count, 2u);
    EXPECT_EQ(p->cmc->others->values[0], 0x1122334455667788ull);
    EXPECT_EQ(p->cmc->others->values[1], 7u);
    // Slots past the count stay zero.
    EXPECT_EQ(p->cmc->others->values[2], 0u);
    // The caller releases the set with std::free.
    std::free(p->cmc->others);
}

TEST(CalvaneOthers, ASecondCallLeavesTheEarlierSetToItsOwner)
{
    const Bytes first_blob = CalvaneBlob::build_blob({Record(722).u32(8, 1).u32(12, 1).u64(16, 11)});
    const Bytes second_blob = CalvaneBlob::build_blob({Record(722).u32(8, 2).u32(12, 1).u64(16, 22)});
    const cmc_blob first_desc{first_blob.data(), static_cast<uint32_t>(first_blob.size())};
    const cmc_blob second_desc{second_blob.data(), static_cast<uint32_t>(second_blob.size())};
    cmc_t target{};
    vo_welkob_others_parser_init(&first_desc, &target);
    cmc_others* const first = target.others;
    ASSERT_NE(first, nullptr);

    // A second call stores a new set without releasing the first one, which is still read and then
    // freed here.
    vo_welkob_others_parser_init(&second_desc, &target);
    ASSERT_NE(target.others, nullptr);
    ASSERT_NE(target.others, first);
    EXPECT_EQ(target.others->values[0], 22u);
    // Still ours: reading and releasing it shows a use after free or a
    // double release in the sanitizer build.
    EXPECT_EQ(first->value, 1u);
    EXPECT_EQ(first->values[0], 11u);
    std::free(first);

    // A blob without record 722 leaves the current set where it is.
    const Bytes none = CalvaneBlob::build_blob({Record(5)});
    const cmc_blob none_desc{none.data(), static_cast<uint32_t>(none.size())};
    cmc_others* const second = target.others;
    // With no record 722, the call leaves target.others unchanged.
    vo_welkob_others_parser_init(&none_desc, &target);
    EXPECT_EQ(target.others, second);
    std::free(second);
}

TEST(CalvaneOthers, CountIsLimitedAndMustFitTheRecord)
{
    Record many(722);
    // Forty values are announced but only sixteen are written, at offsets 16 to 143, and the set
    // keeps sixteen.
    many.u32(12, 40);
    for (uint32_t i = 0; i < 16; ++i)
        many.u64(16 + 8 * i, i + 1);
    cmc_t target{};
    Bytes blob = CalvaneBlob::build_blob({many});
    cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    vo_welkob_others_parser_init(&desc, &target);
    ASSERT_NE(target.others, nullptr);
    EXPECT_EQ(target.others->count, 16u);
    EXPECT_EQ(target.others->values[15], 16u);
    std::free(target.others);
    target.others = nullptr;

    // Three values announced, room for one: nothing is read past the record.
    blob = CalvaneBlob::build_blob({Record(722).u32(12, 3).u64(16, 1)});
    desc = {blob.data(), static_cast<uint32_t>(blob.size())};
    vo_welkob_others_parser_init(&desc, &target);
    // An announced count that runs past the record gives no set at all.
    EXPECT_EQ(target.others, nullptr);

    // A header that claims more than the data holds is cut to the data.
    blob = CalvaneBlob::build_blob({Record(5).u32(8, 5), Record(722).u32(12, 1).u64(16, 5)});
    // The descriptor covers only the header and record 5, so record 722 lies outside the data read
    // and no set is made.
    desc = {blob.data(), 24 + 16};
    vo_welkob_others_parser_init(&desc, &target);
    EXPECT_EQ(target.others, nullptr);
}

TEST(CalvaneMemcpyS, CopiesBoundsAndZeroFills)
{
    LogCapture log(LogCapture::kDefault); // its two messages reach every host
    // The variable is unset and the capture keeps its default level, so any message that arrives
    // is one memcpy_s sends regardless of the diagnostics switch.
    ASSERT_EQ(std::getenv(CALVANE_DIAGNOSTICS_ENV), nullptr);
    uint8_t dst[4] = {9, 9, 9, 9};
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    // A count within destsz copies count bytes and returns 0, leaving the rest of dst untouched.
    EXPECT_EQ(memcpy_s(dst, 4, src, 3), 0);
    EXPECT_EQ(dst[2], 3);
    EXPECT_EQ(dst[3], 9);
    EXPECT_TRUE(log.lines.empty());

    // A count of 6 into 4 bytes copies only 4, returns nonzero and logs once at level 0.
    EXPECT_NE(memcpy_s(dst, 4, src, 6), 0);
    EXPECT_EQ(dst[3], 4);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "memcpy_s: count(6) > destsz(4), downsizing count to destsz\n");
    EXPECT_EQ(log.levels[0], 0);

    // A null source zero-fills count bytes of dst and still returns 0.
    EXPECT_EQ(memcpy_s(dst, 4, nullptr, 2), 0);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 0);
    EXPECT_EQ(dst[2], 3);

    // A null destination returns nonzero and logs its own message.
    EXPECT_NE(memcpy_s(nullptr, 4, src, 2), 0);
    EXPECT_EQ(log.lines.back(), "memcpy_s: nullptr received\n");
}

} // namespace
