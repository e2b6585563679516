// Lens shading: the polynomial fit by itself, both module-table upscalers,
// the record-30 blend, and the bundled sample's tables as calvane_init_v1
// corrects them with its module memory.
#include "float_digest.h"

#include "section_records.h"

#include <calvane/calvane.h>
#include <calvane/calvane_lsc.h>
#include <calvane/calvane_resample.h>
#include <vo_nvm/vo_nvm.h>

#include <memory>
#include <stdexcept>

namespace FloatDigest {

namespace {

struct CmcDeleter {
    void operator()(cmc_t* c) const { calvane_deinit(c); }
};
using CmcPtr = std::unique_ptr<cmc_t, CmcDeleter>;
struct NvmDeleter {
    void operator()(nvm_data* n) const { vo_nvm_deinit(n); }
};
using NvmPtr = std::unique_ptr<nvm_data, NvmDeleter>;
struct TablesDeleter {
    void operator()(computed_lsc_tables* t) const { deinit_computed_upscale_lsc_tables(t); }
};
using TablesPtr = std::unique_ptr<computed_lsc_tables, TablesDeleter>;

// A characterization blob parsed with module memory; the structure keeps
// pointers into the blob, so both live together.
struct Parsed {
    CalvaneBlob::Bytes blob, nvm;
    CmcPtr cmc;
};

std::unique_ptr<Parsed> parse(CalvaneBlob::Bytes blob, CalvaneBlob::Bytes nvm)
{
    auto p = std::make_unique<Parsed>();
    p->blob = std::move(blob);
    p->nvm = std::move(nvm);
    const cmc_blob desc{p->blob.data(), static_cast<uint32_t>(p->blob.size())};
    const cmc_blob nvm_desc{p->nvm.data(), static_cast<uint32_t>(p->nvm.size())};
    p->cmc.reset(calvane_init_v1(&desc, &nvm_desc));
    if (!p->cmc)
        throw std::runtime_error("calvane_init_v1 refused a blob");
    return p;
}

NvmPtr parse_nvm(const CalvaneBlob::Bytes& bytes)
{
    const cmc_blob desc{bytes.data(), static_cast<uint32_t>(bytes.size())};
    nvm_data* data = nullptr;
    expect_ok(vo_nvm_parse(&desc, &data), "vo_nvm_parse");
    return NvmPtr(data);
}

// The fit on module grids of several sizes, evaluated on larger and on
// smaller output grids.
Line fit()
{
    struct Sizes {
        uint8_t gw, gh;
        uint16_t width, height;
    };
    // clang-format off
    const Sizes sizes[] = {
        {9, 7, 64, 48},
        {17, 13, 33, 25},
        {5, 5, 101, 77},
        {23, 17, 12, 9},
    };
    // clang-format on
    Hash h;
    Samples s(0xf17);
    for (const Sizes& z : sizes) {
        const size_t cells = size_t{z.gw} * z.gh, n = size_t{z.width} * z.height;
        std::vector<float> design(cells * 15), design_t(cells * 15), lu(15 * 15);
        std::vector<uint32_t> perm(15);
        expect_ok(lu_decomposition(design.data(), design_t.data(), lu.data(), perm.data(), z.gw, z.gh, 15),
                  "lu_decomposition");
        h.values(design_t);
        h.values(lu);
        std::vector<float> src[4], out[4];
        const float* src_planes[4];
        float* dst_planes[4];
        for (int p = 0; p < 4; ++p) {
            src[p] = s.floats(cells, 1.0f, 2);
            out[p].assign(n, 0.0f);
            src_planes[p] = src[p].data();
            dst_planes[p] = out[p].data();
        }
        expect_ok(lsc_polynomial_upscale_float(design_t.data(), lu.data(), perm.data(), src_planes, dst_planes, z.gw,
                                               z.gh, z.width, z.height, 15),
                  "lsc_polynomial_upscale_float");
        for (const auto& plane : out)
            h.values(plane);
    }
    return {"lsc_fit", h.state()};
}

void hash_tables(Hash& h, const computed_lsc_tables& t, size_t plane_values)
{
    h.u32(t.count);
    for (uint8_t i = 0; i < t.count; ++i)
        h.values(std::vector<float>(t.tables[i], t.tables[i] + 4 * plane_values));
}

// Both upscalers of module tables, every orientation, on the sample's
// module memory.
Line module_tables()
{
    struct Sizes {
        uint16_t width, height;
    };
    const Sizes sizes[] = {{17, 13}, {64, 48}};
    const NvmPtr nvm = parse_nvm(CalvaneBlob::sample_nvm());
    Hash h;
    for (const Sizes& z : sizes) {
        for (int orientation = 0; orientation < 4; ++orientation) {
            TablesPtr fitted(compute_upscaled_lsc_tables_polynom4th(z.width, z.height, nvm.get(), orientation));
            TablesPtr bicubic(compute_upscaled_lsc_tables_bicubic(z.width, z.height, nvm.get(), orientation));
            if (!fitted || !bicubic)
                throw std::runtime_error("a module-table upscaler refused the sample module");
            hash_tables(h, *fitted, size_t{z.width} * z.height);
            hash_tables(h, *bicubic, size_t{z.width} * z.height);
        }
    }
    return {"lsc_module_tables", h.state()};
}

// Record 30 of version 101 blended with module grids whose windows hold
// values in and out of the accepted band, at every orientation and a few
// shifts; record 17 carries the orientation. The large centre values are
// past 2^24 / 0.4, where 0.4 times the centre is no longer a whole float
// step and a fused multiply-add rounds the sum differently.
Line blend()
{
    Hash h;
    Samples s(0xb1e4d);
    const uint8_t shifts[] = {0, 3, 7};
    const int32_t centres[] = {37, 20971519, 41943045};
    for (uint16_t orientation = 0; orientation < 4; ++orientation) {
        for (size_t i = 0; i < 3; ++i) {
            const uint8_t shift = shifts[i];
            CalvaneBlob::NvmContent content;
            content.has_tables = false;
            content.has_grid = true;
            content.grid.width = 23;
            content.grid.height = 17;
            content.grid.shift = shift;
            for (uint32_t v : s.below<uint32_t>(23 * 17, 1600))
                content.grid.values.push_back(static_cast<int32_t>(v) - 300);

            CalvaneBlob::R30 r;
            r.items = {{1, 2, 3, 4, 5, 6}};
            r.grid_width = 3;
            r.grid_height = 3;
            r.grid = {0, 0, 0, 0, centres[i] + 11 * orientation, 0, 0, 0, 0};
            const CalvaneBlob::Record r17 = CalvaneBlob::Record(17, 100).u16(12, orientation).length(16);
            auto p =
                parse(CalvaneBlob::build_blob({r17, CalvaneBlob::record30(r, 101)}), CalvaneBlob::build_nvm(content));
            const cmc_record_30_set* set = p->cmc->record_30_set;
            if (!set || !set->grid || set->grid_width != 23 || set->grid_height != 17)
                throw std::runtime_error("record 30 was not blended with the module grid");
            h.values(std::vector<int32_t>(set->grid, set->grid + 23 * 17));
        }
    }
    return {"record30_blend", h.state()};
}

// The sample as the tool shows it: its lens-shading tables corrected with
// the module memory's, and its record-30 grid blended with the module's.
Line sample()
{
    auto p = parse(CalvaneBlob::sample_blob(), CalvaneBlob::sample_nvm());
    const cmc_lens_shading4x4* t = p->cmc->lens_shading4x4;
    const cmc_record_30_set* grid = p->cmc->record_30_set;
    if (!t || !grid || !grid->grid)
        throw std::runtime_error("the sample lacks its lens-shading tables or its record-30 grid");
    Hash h;
    const size_t n = size_t{t->width} * t->height;
    h.u32(t->table_count);
    for (uint16_t i = 0; i < t->table_count; ++i) {
        const cmc_lens_shading_entry& e = t->entries[i];
        h.u32(e.id);
        h.f32(e.value_a);
        h.f32(e.value_b);
        h.f32(e.value_c);
        h.f32(e.value_d);
        h.i32(e.precision);
        for (const auto& row : e.plane) {
            for (const uint16_t* plane : row) {
                if (plane)
                    h.values(std::vector<uint16_t>(plane, plane + n));
                else
                    h.u32(0xffffffffu);
            }
        }
    }
    h.values(std::vector<int32_t>(grid->grid, grid->grid + size_t{grid->grid_width} * grid->grid_height));
    return {"sample_corrected", h.state()};
}

} // namespace

std::vector<Line> lens_shading_lines() { return {fit(), module_tables(), blend(), sample()}; }

} // namespace FloatDigest
