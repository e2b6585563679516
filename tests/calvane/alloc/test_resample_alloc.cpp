// The resampling and matrix routines, and the module-memory lens-shading
// tables, when memory runs out: every allocation of a call fails in turn;
// the call answers 4 (the tables: null), leaks nothing and leaves its
// outputs as they were.
//
// This binary replaces malloc and its kin to fail the n-th allocation, so it
// is built only without the sanitizers (which bring their own); it counts
// live blocks itself to find leaks.
#include <calvane/calvane.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "malloc_failure.h"

// Runs call once failing allocation fail_at (0: none); returns its result.
int run(const std::function<int()>& call, long fail_at)
{
    g_allocations = 0;
    g_fail_at = fail_at;
    g_failed = false;
    g_armed = true;
    const int rc = call();
    g_armed = false;
    return rc;
}

// A call together with a snapshot of its outputs.
struct Case {
    const char* name;
    std::function<int()> call;
    std::function<std::vector<float>()> outputs;
};

TEST(CalvaneResampleAllocationFailure, EveryFailureAnswersFourAndLeaksNothing)
{
    std::vector<uint16_t> src16(5 * 4);
    std::vector<uint8_t> src8(5 * 4);
    std::vector<float> src32(5 * 4);
    for (size_t k = 0; k < src16.size(); ++k) {
        src16[k] = uint16_t(k * 37);
        src8[k] = uint8_t(k * 11);
        src32[k] = float(k) / 3;
    }
    std::vector<uint16_t> dst16(9 * 7, 0xABCD);
    std::vector<float> dst32a(9 * 7, -1.0f), dst32b(9 * 7, -1.0f);
    const uint16_t* planes16[2] = {src16.data(), src16.data()};
    const uint8_t* planes8[1] = {src8.data()};
    float* out_planes[2] = {dst32a.data(), dst32b.data()};
    const float matrix[9] = {4, 1, 0, 1, 4, 1, 0, 1, 4};
    std::vector<float> lu(15 * 15, -1.0f), design(12 * 15, -1.0f), design_t(12 * 15, -1.0f);
    std::vector<uint32_t> perm(15, 99);

    auto as_floats = [](const auto& v) { return std::vector<float>(v.begin(), v.end()); };
    auto images = [&] {
        auto all = as_floats(dst16);
        all.insert(all.end(), dst32a.begin(), dst32a.end());
        all.insert(all.end(), dst32b.begin(), dst32b.end());
        return all;
    };
    auto factors = [&] {
        auto all = lu;
        all.insert(all.end(), perm.begin(), perm.end());
        return all;
    };
    // clang-format off
    const Case cases[] = {
        {"bicubic_resize_u16_to_u16",
         [&] { return bicubic_resize_u16_to_u16(src16.data(), 4, 5, 2, dst16.data(), 7, 9); }, images},
        {"bicubic_resize_32f_to_u16p10",
         [&] { return bicubic_resize_32f_to_u16p10(src32.data(), 4, 5, dst16.data(), 7, 9); }, images},
        {"image_bicubic_upscale_uint16_to_float",
         [&] { return image_bicubic_upscale_uint16_to_float(planes16, out_planes, 5, 4, 9, 7, 2); }, images},
        {"image_bicubic_upscale_uint8_to_float",
         [&] { return image_bicubic_upscale_uint8_to_float(planes8, out_planes, 5, 4, 9, 7, 1); }, images},
        {"lu_decomposition_m",
         [&] { return lu_decomposition_m(matrix, 12, 4, perm.data(), lu.data(), 12, 4, 3); }, factors},
        // The design matrices may be filled before the working copy of the
        // factorisation fails; lu and perm are not.
        {"lu_decomposition",
         [&] { return lu_decomposition(design.data(), design_t.data(), lu.data(), perm.data(), 4, 3, 15); }, factors},
    };
    // clang-format on
    auto reset = [&] {
        std::fill(dst16.begin(), dst16.end(), 0xABCD);
        std::fill(dst32a.begin(), dst32a.end(), -1.0f);
        std::fill(dst32b.begin(), dst32b.end(), -1.0f);
        std::fill(lu.begin(), lu.end(), -1.0f);
        std::fill(perm.begin(), perm.end(), 99u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long live_before = g_live;
        reset();
        ASSERT_EQ(run(c.call, 0), 0);
        const long total = g_allocations;
        ASSERT_GT(total, 0) << "allocates nothing";
        ASSERT_EQ(g_live, live_before) << "the plain call leaks";
        const std::vector<float> done = c.outputs();

        for (long n = 1; n <= total; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " fails");
            reset();
            const std::vector<float> before = c.outputs();
            const long live_at_start = g_live;
            const int rc = run(c.call, n);
            const long leaked = g_live - live_at_start;
            EXPECT_TRUE(g_failed);
            EXPECT_EQ(rc, 4);
            EXPECT_EQ(leaked, 0) << "blocks leaked";
            EXPECT_EQ(c.outputs(), before) << "outputs written";
        }
        // And once more with memory: the same result as the first time.
        reset();
        ASSERT_EQ(run(c.call, 0), 0);
        EXPECT_EQ(c.outputs(), done);
    }
}

} // namespace

// The module-memory tables: every failed allocation gives null and leaks
// nothing. The module data is laid out by hand at the agreed offsets.
TEST(CalvaneResampleAllocationFailure, ModuleTablesGiveNullAndLeakNothing)
{
    const int gw = 6, gh = 5;
    std::vector<uint16_t> samples(4 * gw * gh);
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = uint16_t(1024 + (k * 13) % 200);
    alignas(8) unsigned char descriptors[2][40] = {};
    for (auto& d : descriptors) {
        d[0] = 10; // fraction bits: 16-bit samples
        for (int c = 0; c < 4; ++c) {
            const uint16_t* plane = samples.data() + c * gw * gh;
            std::memcpy(d + 8 + 8 * c, &plane, sizeof plane);
        }
    }
    alignas(8) unsigned char module[128] = {};
    module[40] = 2;
    module[64] = gw;
    module[65] = gh;
    const void* table_array = descriptors;
    std::memcpy(module + 72, &table_array, sizeof table_array);
    const nvm_data* nvm = reinterpret_cast<const nvm_data*>(module);

    using Upscaler = computed_lsc_tables* (*)(uint16_t, uint16_t, const nvm_data*, int);
    const std::pair<const char*, Upscaler> upscalers[] = {{"polynomial", compute_upscaled_lsc_tables_polynom4th},
                                                          {"bicubic", compute_upscaled_lsc_tables_bicubic}};
    for (const auto& [name, upscale] : upscalers) {
        SCOPED_TRACE(name);
        computed_lsc_tables* result = nullptr;
        std::vector<float> done;
        done.reserve(4 * 11 * 9); // before counting: the test's own block
        const long live_before = g_live;
        run([&] { return (result = upscale(11, 9, nvm, 3)) != nullptr ? 0 : 1; }, 0);
        const long total = g_allocations;
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->count, 2);
        done.assign(result->tables[1], result->tables[1] + 4 * 11 * 9);
        deinit_computed_upscale_lsc_tables(result);
        ASSERT_EQ(g_live, live_before);
        ASSERT_GE(total, 4) << "result, table array, work area, tables";
        for (long n = 1; n <= total; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " fails");
            const long live_at_start = g_live;
            run([&] { return (result = upscale(11, 9, nvm, 3)) != nullptr ? 0 : 1; }, n);
            EXPECT_TRUE(g_failed);
            EXPECT_EQ(result, nullptr);
            deinit_computed_upscale_lsc_tables(result);
            EXPECT_EQ(g_live - live_at_start, 0) << "blocks leaked";
        }
        run([&] { return (result = upscale(11, 9, nvm, 3)) != nullptr ? 0 : 1; }, 0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::vector<float>(result->tables[1], result->tables[1] + 4 * 11 * 9), done);
        deinit_computed_upscale_lsc_tables(result);
    }
}
