/*
 * Builds the `--json` output of the dump as one ordered JSON document. skeleton lays down every
 * key in a fixed order, holding the values a rejected blob has. print_rejected_json then fills
 * only "error". print_json overwrites the keys an accepted blob has: module memory, replayed
 * records, where the record walk stopped, filled slots, the others record, the lens-shading
 * correction and the warnings. Because ordered_json keeps insertion order and these later writes
 * assign to existing keys, every document lists its keys in skeleton's order.
 */
#include "dump_json.h"

#include "record_results.h"
#include "slots.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace CalvaneTool {
namespace {

using Json = nlohmann::ordered_json;

// Assembles a little-endian 32-bit value, so bytes 01 02 03 04 give 0x04030201; it does no bounds
// check, so the caller must know at + 3 lies inside the blob.
uint32_t read_u32(const CalvaneBlob::Bytes& blob, size_t at)
{
    return uint32_t{blob[at]} | uint32_t{blob[at + 1]} << 8 | uint32_t{blob[at + 2]} << 16 |
           uint32_t{blob[at + 3]} << 24;
}

// Every key of the document, in order, with what a rejected blob has.
Json skeleton(const DumpOptions& options, const CalvaneBlob::Bytes& blob)
{
    // Stays JSON null when the blob is shorter than a header, so the "header" key is present
    // either way.
    Json header = nullptr;
    if (blob.size() >= CalvaneBlob::kHeaderSize) {
        // The declared size is read at offset 4 and the checksum at offset 20, both only once the
        // size check above has passed; "size_matches" compares the declared size with the number
        // of bytes actually read.
        const uint32_t declared = read_u32(blob, 4);
        header = {{"declared_size", declared},
                  {"size_matches", declared == blob.size()},
                  {"checksum", read_u32(blob, 20)},
                  {"form", CalvaneBlob::to_string(CalvaneBlob::checksum_form(blob.data(), blob.size()))}};
    }
    // Key order here is the order of the printed document; later assignments replace values
    // without moving keys.
    return {{"blob", {{"path", options.blob_path}, {"size", blob.size()}}},
            {"header", std::move(header)},
            {"accepted", false},
            {"error", nullptr},
            {"module_memory", nullptr},
            {"records", Json::array()},
            {"walk_stopped", nullptr},
            {"slots", Json::array()},
            {"others", nullptr},
            {"lens_shading_correction", nullptr},
            {"warnings", Json::array()}};
}

// Indents by two spaces; with the replace handler, bytes that are not valid UTF-8 come out as
// U+FFFD instead of making dump throw.
void print(std::FILE* out, const Json& document)
{
    // Names and pairs in a blob are the module maker's bytes, not always UTF-8.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fprintf(out, "%s\n", text.c_str());
}

// Without parsed module memory the object carries only the path and the problem, so its other keys
// are absent rather than null; "grid" is null when the memory has no grid.
Json module_memory_json(const std::string& path, const nvm_data* nvm, const std::string& problem)
{
    if (nvm == nullptr)
        return {{"path", path}, {"error", problem}};
    Json grid = nullptr;
    if (nvm->grid_present)
        grid = {{"width", nvm->grid->width}, {"height", nvm->grid->height}, {"shift", nvm->grid->shift}};
    return {{"path", path},
            {"module_id", nvm->module_id},
            {"serial", std::string(nvm->serial)},
            {"sections", nvm->section_count},
            {"lens_shading_tables", nvm->lsc_table_count},
            {"lens_shading_width", nvm->lsc_width},
            {"lens_shading_height", nvm->lsc_height},
            {"grid", std::move(grid)}};
}

// One object per replayed record in replay order; "code" is set only for a refused record and
// "reason" is null when the replay recorded none.
Json records_json(const RecordReplay& replay)
{
    Json records = Json::array();
    for (const RecordResult& r : replay.records)
        records.push_back({{"offset", r.offset},
                           {"id", r.id},
                           {"version", r.version},
                           {"size", r.size},
                           {"result", outcome_name(r.outcome)},
                           {"code", r.outcome == RecordResult::Refused ? Json(r.code) : Json(nullptr)},
                           {"slots", r.slots},
                           {"reason", r.reason.empty() ? Json(nullptr) : Json(r.reason)}});
    return records;
}

// Filled slots in slot order, each with the summary the text dump shows.
Json slots_json(const cmc_t& cmc)
{
    // Pairs the n-th non-zero slot with the n-th line of describe_slots; `line` advances only on
    // filled slots, and a slot left without a line gets an empty summary.
    Json slots = Json::array();
    const std::vector<uintptr_t> values = slot_values(cmc);
    const std::vector<std::string> lines = describe_slots(cmc);
    size_t line = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 0)
            continue;
        const std::string name = slot_name(i);
        std::string summary = line < lines.size() ? lines[line++] : std::string();
        // Drops the slot's own "name: " prefix from its line, so a line "name: 3 entries" gives
        // the summary "3 entries"; a line without that prefix is kept whole.
        if (summary.compare(0, name.size() + 2, name + ": ") == 0)
            summary.erase(0, name.size() + 2);
        slots.push_back({{"index", i}, {"name", name}, {"summary", summary}});
    }
    return slots;
}

Json others_json(const cmc_blob& descriptor)
{
    // Parses the others record again into a zeroed holder, so only that record's result lands in
    // it.
    cmc_t holder{};
    vo_welkob_others_parser_init(&descriptor, &holder);
    if (holder.others == nullptr)
        return nullptr;
    const cmc_others* o = holder.others;
    Json values = Json::array();
    for (uint32_t i = 0; i < o->count; ++i)
        values.push_back(o->values[i]);
    Json others = {{"record", CMC_RECORD_ID_OTHERS}, {"value", o->value}, {"values", std::move(values)}};
    // The values have already been copied into the JSON, so freeing the parsed record here leaves
    // the document intact.
    std::free(holder.others);
    return others;
}

// Each table's sample ranges before and after the correction become two-element [lo, hi] arrays.
Json correction_json(const CorrectionReport& report)
{
    Json tables = Json::array();
    for (const TableCorrection& c : report.tables) {
        tables.push_back({{"table", c.table},
                          {"id", c.id},
                          {"module_table", c.module_table},
                          {"planes", c.planes},
                          {"corrected_planes", c.corrected},
                          {"before", {c.before_lo, c.before_hi}},
                          {"after", {c.after_lo, c.after_hi}}});
    }
    return {{"status", report.status}, {"applied", report.applied}, {"tables", std::move(tables)}};
}

} // namespace

void print_rejected_json(std::FILE* out, const DumpOptions& options, const CalvaneBlob::Bytes& blob,
                         const std::string& cause)
{
    // "accepted" keeps the skeleton's false.
    Json document = skeleton(options, blob);
    document["error"] = cause;
    print(out, document);
}

void print_json(std::FILE* out, const DumpOptions& options, const CalvaneBlob::Bytes& blob, nvm_data* nvm,
                const std::string& nvm_problem, const std::vector<std::string>& warnings, const cmc_t& cmc,
                const cmc_blob& descriptor, const CorrectionReport* correction, LogCapture& log)
{
    Json document = skeleton(options, blob);
    document["accepted"] = true;
    // Module memory is reported only when --nvm was given; otherwise the key stays null.
    if (!options.nvm_path.empty())
        document["module_memory"] = module_memory_json(options.nvm_path, nvm, nvm_problem);
    // Records are replayed against the blob and module memory here, with the library's messages
    // going into `log`.
    const RecordReplay replay = replay_records(blob, nvm, log);
    document["records"] = records_json(replay);
    document["walk_stopped"] = replay.stop.empty() ? Json(nullptr) : Json(replay.stop);
    document["slots"] = slots_json(cmc);
    document["others"] = others_json(descriptor);
    if (correction != nullptr)
        document["lens_shading_correction"] = correction_json(*correction);
    document["warnings"] = warnings;
    print(out, document);
}

} // namespace CalvaneTool
