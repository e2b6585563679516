/*
 * Binds the characterization side of the calvane module. parse copies the blob and the optional
 * module memory into a shared Characterization, builds the structure with the GIL released, and
 * raises calvane.Error when the structure is refused. Each LensShadingTable and each zero-copy
 * numpy plane holds a shared_ptr to that Characterization, so the structure outlives anything
 * Python can still reach. Table properties go through viewOf, which reads the plain or the ratio
 * table at an index into one common shape, and through cellPlanes, which walks the plane map.
 * Messages logged during a call gather in a MessageScope on the calling thread.
 */
#include "characterization.h"

#include <cstring>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "module_files.h"
#include "record_results.h"
#include "slots.h"

namespace py = pybind11;

namespace calvane_python {
namespace {

using Holder = std::shared_ptr<Characterization>;

std::vector<uint8_t> bytesOf(py::object const& source)
{
    // The result covers info.size elements of info.itemsize bytes from info.ptr. For example, four
    // int32 items give 16 bytes.
    py::buffer_info const info = py::buffer(source).request();
    auto const* const data = static_cast<uint8_t const*>(info.ptr);
    return std::vector<uint8_t>(data, data + info.size * info.itemsize);
}

Holder parse(py::object const& data, py::object const& nvm)
{
    auto holder = std::make_shared<Characterization>();
    // Both inputs are copied into the holder, so the library's descriptors point into memory that
    // the holder owns and Python cannot change.
    holder->blob = bytesOf(data);
    if (!nvm.is_none()) {
        holder->nvm = bytesOf(nvm);
        // hasNvm records that module memory was passed even when it is empty. An empty one still
        // reaches calvane_init_v1 but is never parsed below.
        holder->hasNvm = true;
    }
    // The descriptors carry 32-bit sizes, so this check has to run before the static_casts
    // truncate a larger length.
    if (holder->blob.size() > UINT32_MAX || holder->nvm.size() > UINT32_MAX)
        throw py::value_error("a blob is larger than 4 GiB");

    // The scope opens before the GIL is released, so messages logged by the library on this thread
    // are captured in scope.log.
    MessageScope scope;
    {
        py::gil_scoped_release const release;
        // The descriptor is stored in the holder, not on the stack, because the structure keeps
        // pointing at it after init.
        holder->blobDescriptor = {holder->blob.data(), static_cast<uint32_t>(holder->blob.size())};
        cmc_blob const nvmDescriptor{holder->nvm.data(), static_cast<uint32_t>(holder->nvm.size())};
        holder->cmc.reset(calvane_init_v1(&holder->blobDescriptor, holder->hasNvm ? &nvmDescriptor : nullptr));
        // The module memory is parsed again only for the record walk. On failure the partial
        // result is released here instead of being kept.
        if (holder->cmc && holder->hasNvm && !holder->nvm.empty()) {
            nvm_data* parsed = nullptr;
            // parsed stays null unless vo_nvm_parse writes it, so the else branch may hand
            // vo_nvm_deinit a null pointer.
            if (vo_nvm_parse(&nvmDescriptor, &parsed) == VO_NVM_OK)
                holder->parsedNvm.reset(parsed);
            else
                vo_nvm_deinit(parsed);
        }
    }
    // raiseError runs after the GIL is back, because building the Error instance needs Python. The
    // last captured message, if any, ends the text.
    if (!holder->cmc) {
        std::vector<std::string> const& messages = scope.log.lines;
        raiseError("the characterization blob was refused" +
                       (messages.empty() ? std::string() : ": " + messages.back()),
                   py::int_(static_cast<int>(cmc_result_data)), messages);
    }
    return holder;
}

py::list records(Holder const& self)
{
    MessageScope scope;
    CalvaneTool::RecordReplay replay;
    {
        py::gil_scoped_release const release;
        // The walk replays the copied blob with the parsed module memory, or null when there is
        // none, and logs into this call's scope.
        replay = CalvaneTool::replay_records(self->blob, self->parsedNvm.get(), scope.log);
    }
    // pybind11 turns std::bad_alloc into MemoryError, so a walk that could not finish surfaces as
    // a Python memory error.
    if (!replay.complete)
        throw std::bad_alloc();
    py::list list;
    for (CalvaneTool::RecordResult const& r : replay.records) {
        py::dict d;
        d["offset"] = r.offset;
        d["id"] = r.id;
        d["version"] = r.version;
        d["size"] = r.size;
        d["outcome"] = CalvaneTool::outcome_name(r.outcome);
        // Only refused records carry a result code; every other outcome gives None.
        d["code"] =
            r.outcome == CalvaneTool::RecordResult::Refused ? py::object(py::int_(r.code)) : py::object(py::none());
        d["slots"] = r.slots;
        d["reason"] = r.reason.empty() ? py::object(py::none()) : py::object(py::str(r.reason));
        list.append(d);
    }
    return list;
}

/* One lens-shading table (or ratio table) of a characterization. */
struct LensTable {
    // Holding the shared owner keeps the cmc structure alive as long as this Python object exists.
    Holder owner;
    bool ratio = false;
    // tables() fills in index, always below the table_count of the slot chosen by ratio.
    size_t index = 0;
};

/* The fields both kinds of table share. */
struct TableView {
    int8_t const* planeMap;
    uint16_t width;
    uint16_t height;
    uint32_t id;
    float values[4];
    int16_t precision;
    // Points to a CMC_LSC_CELLS x CMC_LSC_CELLS grid of sample pointers, indexed [row][column].
    uint16_t* const (*plane)[CMC_LSC_CELLS];
};

TableView viewOf(LensTable const& t)
{
    // cmc is never null here, because parse raises before returning a holder without one.
    cmc_t const& c = *t.owner->cmc;
    if (t.ratio) {
        cmc_lens_shading_ratio const& s = *c.lens_shading_ratio;
        cmc_lens_shading_ratio_entry const& e = s.entries[t.index];
        return {s.plane_map, s.width, s.height, e.id, {e.value_a, e.value_b, e.value_c, e.value_d},
                e.precision, e.plane};
    }
    cmc_lens_shading4x4 const& s = *c.lens_shading4x4;
    cmc_lens_shading_entry const& e = s.entries[t.index];
    return {s.plane_map, s.width, s.height, e.id, {e.value_a, e.value_b, e.value_c, e.value_d}, e.precision, e.plane};
}

/* The sample arrays of the cells that have a plane, row by row: each cell
 * holds its own samples, the plane map only says which colour it is. */
std::vector<uint16_t const*> cellPlanes(TableView const& v, std::vector<std::pair<int, int>>* cells = nullptr)
{
    std::vector<uint16_t const*> planes;
    // Cells are numbered row-major, so with CMC_LSC_CELLS of 4, cell 6 is row 1, column 2.
    for (int cell = 0; cell < CMC_LSC_CELLS * CMC_LSC_CELLS; ++cell) {
        // A negative plane-map entry marks a cell with no plane. Such a cell adds neither a
        // pointer nor a (row, column) pair.
        if (v.planeMap[cell] < 0)
            continue;
        planes.push_back(v.plane[cell / CMC_LSC_CELLS][cell % CMC_LSC_CELLS]);
        if (cells)
            cells->emplace_back(cell / CMC_LSC_CELLS, cell % CMC_LSC_CELLS);
    }
    return planes;
}

void readOnly(py::array& array) { array.attr("setflags")(py::arg("write") = false); }

/* (cells, height, width) uint16. A view into the structure when the
 * planes lie at equal distances, else a copy; read-only either way, and
 * the view keeps the structure alive. */
py::array planes(LensTable const& t)
{
    TableView const v = viewOf(t);
    std::vector<uint16_t const*> const ptrs = cellPlanes(v);
    size_t const count = ptrs.size();
    size_t const plane = size_t(v.width) * v.height;
    bool evenly = true;
    // Equal spacing means each pointer is non-null and each gap equals the first gap. A single
    // non-null plane counts as evenly spaced.
    for (size_t p = 0; p < count; ++p)
        evenly = evenly && ptrs[p] && (p == 0 || ptrs[p] - ptrs[p - 1] == ptrs[1] - ptrs[0]);
    // A gap smaller than one plane, including a negative one, would make numpy planes share
    // samples, so such tables fall back to the copy.
    if (count > 1 && evenly && ptrs[1] - ptrs[0] < static_cast<ptrdiff_t>(plane))
        evenly = false; /* overlapping planes would alias */
    std::vector<py::ssize_t> const shape = {py::ssize_t(count), v.height, v.width};
    if (count > 0 && evenly) {
        // Strides are in bytes. For example, width 16 and a gap of 192 elements give a plane
        // stride of 384 and a row stride of 32.
        py::ssize_t const planeStride = count > 1 ? (ptrs[1] - ptrs[0]) * py::ssize_t(sizeof(uint16_t)) : 0;
        std::vector<py::ssize_t> const strides = {planeStride, py::ssize_t(v.width * sizeof(uint16_t)),
                                                  py::ssize_t(sizeof(uint16_t))};
        // The capsule owns a Holder copy, which numpy keeps as the array's base, so the samples
        // stay valid until the view is collected.
        py::capsule const keep(new Holder(t.owner), [](void* p) { delete static_cast<Holder*>(p); });
        py::array array(py::dtype::of<uint16_t>(), shape, strides, ptrs[0], keep);
        readOnly(array);
        return array;
    }
    // The copy path also takes planes with no pointer: those are filled with zeros instead of
    // being read.
    py::array_t<uint16_t> array(shape);
    uint16_t* out = array.mutable_data();
    for (size_t p = 0; p < count; ++p, out += plane) {
        if (ptrs[p])
            std::memcpy(out, ptrs[p], plane * sizeof(uint16_t));
        else
            std::memset(out, 0, plane * sizeof(uint16_t));
    }
    readOnly(array);
    return std::move(array);
}

std::vector<LensTable> tables(Holder const& self, bool ratio)
{
    cmc_t const& c = *self->cmc;
    size_t count = 0;
    // Without the slot or its entries the count stays 0, so the property gives an empty list.
    if (ratio && c.lens_shading_ratio && c.lens_shading_ratio->entries)
        count = c.lens_shading_ratio->table_count;
    if (!ratio && c.lens_shading4x4 && c.lens_shading4x4->entries)
        count = c.lens_shading4x4->table_count;
    std::vector<LensTable> list;
    for (size_t i = 0; i < count; ++i)
        list.push_back({self, ratio, i});
    return list;
}

py::object sampleFiles()
{
    std::string const directory = python_common::bundledDirectory(
        {CALVANE_PYTHON_DATA_FROM_BUILD, CALVANE_PYTHON_DATA_FROM_INSTALL}, "sample_module.cmc");
    // An empty directory is taken to mean the sample is not bundled, and the function then gives
    // None.
    if (directory.empty())
        return py::none();
    return py::make_tuple(directory + "/sample_module.cmc", directory + "/sample_module.nvm");
}

} // namespace

void bindCharacterization(py::module_& module)
{
    py::class_<LensTable>(module, "LensShadingTable", R"(One lens-shading (or ratio) table.

.planes: numpy uint16 array (cells, height, width), one plane per colour
cell that has one, row by row (.cells names them), read-only and keeping
the characterization alive (copy it to change it); .plane_map: 4 x 4 int8
array, the colour plane index of each cell (-1: none); .id, .values (the
four values a to d), .precision (fraction bits of the samples);
.module_table for a ratio table (1-based module-memory table), else None.)")
        .def_property_readonly("id", [](LensTable const& t) { return viewOf(t).id; })
        .def_property_readonly("values",
                               [](LensTable const& t) {
                                   TableView const v = viewOf(t);
                                   return py::make_tuple(v.values[0], v.values[1], v.values[2], v.values[3]);
                               })
        .def_property_readonly("precision", [](LensTable const& t) { return viewOf(t).precision; })
        .def_property_readonly("width", [](LensTable const& t) { return viewOf(t).width; })
        .def_property_readonly("height", [](LensTable const& t) { return viewOf(t).height; })
        .def_property_readonly("planes", &planes)
        .def_property_readonly(
            "cells",
            [](LensTable const& t) {
                std::vector<std::pair<int, int>> cells;
                cellPlanes(viewOf(t), &cells);
                return cells;
            },
            "(row, column) of each plane in .planes.")
        .def_property_readonly("plane_map",
                               [](LensTable const& t) {
                                   // Unlike .planes, this is a fresh writable copy of the map's
                                   // CMC_LSC_CELLS squared bytes.
                                   py::array_t<int8_t> map({CMC_LSC_CELLS, CMC_LSC_CELLS});
                                   std::memcpy(map.mutable_data(), viewOf(t).planeMap, CMC_LSC_CELLS * CMC_LSC_CELLS);
                                   return map;
                               })
        .def_property_readonly("module_table",
                               [](LensTable const& t) -> py::object {
                                   if (!t.ratio)
                                       return py::none();
                                   // The ratio check above keeps this branch off the plain tables,
                                   // whose structure has no such field.
                                   return py::int_(t.owner->cmc->lens_shading_ratio->entries[t.index].module_table);
                               })
        .def("__repr__", [](LensTable const& t) {
            TableView const v = viewOf(t);
            return std::string("<calvane.LensShadingTable ") + (t.ratio ? "ratio " : "") + "id " +
                   std::to_string(v.id) + ", " + std::to_string(v.width) + "x" + std::to_string(v.height) + ">";
        });

    // Holder as the holder type lets Python share ownership with LensTable.owner and with the
    // plane capsules.
    py::class_<Characterization, Holder>(module, "Characterization",
                                         "The characterization structure calvane.parse built.")
        .def_property_readonly("records", &records,
                               R"(The record walk: a list of dicts {offset, id, version, size,
outcome ("handled", "refused", "not_used" or "skipped"), code (the
parser's result when refused, else None), slots (the structure's slots
the record filled), reason (what the library said, or None)}, in blob order.)")
        .def_property_readonly(
            "lens_shading", [](Holder const& self) { return tables(self, false); },
            "The lens-shading tables (corrected when module memory was given).")
        .def_property_readonly(
            "lens_shading_ratio", [](Holder const& self) { return tables(self, true); }, "The ratio tables.")
        .def_property_readonly(
            "corrected", [](Characterization const& self) { return self.hasNvm && !self.nvm.empty(); },
            "True when module memory was given.")
        .def(
            "describe", [](Characterization const& self) { return CalvaneTool::describe_slots(*self.cmc); },
            "One line per filled slot of the structure, as `calvane dump` shows them.");

    module.def("parse", &parse, py::arg("data"), py::arg("nvm") = py::none(),
               R"(Builds the characterization of a blob (bytes-like), with the
module memory `nvm` (bytes-like) when given: its lens-shading tables are
then corrected. Raises calvane.Error when the blob is refused. The GIL is
released while the library works; both blobs are copied.)");
    module.def("sample_files", &sampleFiles,
               "(blob path, module-memory path) of the bundled sample, or None when it is not there.");
}

} // namespace calvane_python
