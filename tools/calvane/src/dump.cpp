// `calvane dump`.
#include "dump.h"

#include "blob_builder.h"
#include "dump_json.h"
#include "input.h"
#include "messages.h"
#include "record_results.h"
#include "slots.h"

#include <calvane/calvane.h>
#include <vo_log/vo_log.h>
#include <vo_nvm/vo_nvm.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace CalvaneTool {
namespace {

using CalvaneBlob::Bytes;

std::optional<Bytes> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

struct CmcDeleter {
    void operator()(cmc_t *c) const { calvane_deinit(c); }
};
using CmcPtr = std::unique_ptr<cmc_t, CmcDeleter>;

struct NvmDeleter {
    void operator()(nvm_data *d) const { vo_nvm_deinit(d); }
};
using NvmPtr = std::unique_ptr<nvm_data, NvmDeleter>;

void print_header(std::FILE *out, const std::string &path, const Bytes &blob)
{
    std::fprintf(out, "blob: %s (%zu bytes)\n", path.c_str(), blob.size());
    if (blob.size() < CalvaneBlob::kHeaderSize)
        return;
    const uint32_t declared = uint32_t{blob[4]} | uint32_t{blob[5]} << 8 | uint32_t{blob[6]} << 16 |
                              uint32_t{blob[7]} << 24;
    const uint32_t checksum = uint32_t{blob[20]} | uint32_t{blob[21]} << 8 | uint32_t{blob[22]} << 16 |
                              uint32_t{blob[23]} << 24;
    std::fprintf(out, "header: size %u (%s), checksum 0x%08x, form accepted: %s\n", declared,
                 declared == blob.size() ? "matches" : "differs", checksum,
                 CalvaneBlob::to_string(CalvaneBlob::checksum_form(blob.data(), blob.size())));
}

void print_nvm(std::FILE *out, const nvm_data *nvm)
{
    std::fprintf(out, "module memory: module 0x%x, serial \"%s\", %u sections, %u lens-shading tables of %ux%u",
                 nvm->module_id, nvm->serial, nvm->section_count, nvm->lsc_table_count, nvm->lsc_width,
                 nvm->lsc_height);
    if (nvm->grid_present)
        std::fprintf(out, ", grid %ux%u shift %u", nvm->grid->width, nvm->grid->height, nvm->grid->shift);
    std::fprintf(out, "\n");
}

// Record by record, what the parser did: which slots it filled, or why it
// refused.
void print_records(std::FILE *out, const Bytes &blob, nvm_data *nvm, LogCapture &log)
{
    const RecordReplay replay = replay_records(blob, nvm, log);
    std::fprintf(out, "records:\n  %-7s %-5s %-4s %-6s %s\n", "offset", "id", "ver", "size", "result");
    for (const RecordResult &r : replay.records) {
        std::string result;
        switch (r.outcome) {
        case RecordResult::Skipped: result = "skipped: " + r.reason; break;
        case RecordResult::Refused: result = "refused (" + std::to_string(r.code) + "): " + r.reason; break;
        case RecordResult::NotUsed: result = "not used: " + r.reason; break;
        case RecordResult::Handled:
            for (const std::string &slot : r.slots)
                result += (result.empty() ? "handled -> " : ", ") + slot;
            if (!r.reason.empty())
                result += " (" + r.reason + ")";
            break;
        }
        std::fprintf(out, "  %-7u %-5u %-4u %-6u %s\n", r.offset, r.id, r.version, r.size, result.c_str());
    }
    if (!replay.stop.empty())
        std::fprintf(out, "  walk stopped: %s; later bytes ignored\n", replay.stop.c_str());
}

void print_slots(std::FILE *out, const cmc_t &cmc, const cmc_blob &blob)
{
    std::fprintf(out, "slots:\n");
    for (const std::string &line : describe_slots(cmc))
        std::fprintf(out, "  %s\n", line.c_str());

    cmc_t others_holder{};
    vo_welkob_others_parser_init(&blob, &others_holder);
    if (others_holder.others != nullptr) {
        const cmc_others *o = others_holder.others;
        std::fprintf(out, "others (record %u): value %u, %u values:", CMC_RECORD_ID_OTHERS, o->value, o->count);
        for (uint32_t i = 0; i < o->count; ++i)
            std::fprintf(out, " 0x%llx", static_cast<unsigned long long>(o->values[i]));
        std::fprintf(out, "\n");
        std::free(others_holder.others);
    }
}

} // namespace

int dump(const DumpOptions &options, std::FILE *out, std::FILE *err)
{
    const std::optional<Bytes> blob = is_standard_input(options.blob_path) ? read_standard_input() : read_file(options.blob_path);
    if (!blob) {
        std::fprintf(err, "calvane dump: cannot read %s\n", options.blob_path.c_str());
        return 1;
    }
    if (blob->size() > UINT32_MAX) {
        std::fprintf(err, "calvane dump: %s is too large for a characterization blob\n", options.blob_path.c_str());
        return 1;
    }
    std::optional<Bytes> nvm_bytes;
    if (!options.nvm_path.empty()) {
        nvm_bytes = is_standard_input(options.nvm_path) ? read_standard_input() : read_file(options.nvm_path);
        if (!nvm_bytes) {
            std::fprintf(err, "calvane dump: cannot read %s\n", options.nvm_path.c_str());
            return 1;
        }
    }

    LogCapture log;
    log.verbosity = options.verbosity;
    log.err = err;
    vo_log_set_handler(&LogCapture::handler, &log);
    struct Restore {
        ~Restore() { vo_log_set_handler(nullptr, nullptr); }
    } restore;

    const cmc_blob cmc_desc{blob->data(), static_cast<uint32_t>(blob->size())};
    cmc_blob nvm_desc{nullptr, 0};
    if (nvm_bytes)
        nvm_desc = {nvm_bytes->data(), static_cast<uint32_t>(nvm_bytes->size())};

    if (!options.json)
        print_header(out, input_name(options.blob_path), *blob);
    CmcPtr cmc(calvane_init_v1(&cmc_desc, nvm_bytes ? &nvm_desc : nullptr));
    const std::vector<std::string> init_messages = log.take();
    if (!cmc) {
        const std::string cause = init_messages.empty() ? "unknown cause" : reason(init_messages.back());
        std::fprintf(err, "calvane dump: %s rejected: %s\n", input_name(options.blob_path).c_str(), cause.c_str());
        if (options.json)
            print_rejected_json(out, options, *blob, cause);
        return 1;
    }

    NvmPtr nvm;
    std::string nvm_problem;
    if (nvm_bytes) {
        nvm_data *parsed = nullptr;
        vo_nvm_parse(&nvm_desc, &parsed);
        nvm.reset(parsed);
        const std::vector<std::string> messages = log.take();
        nvm_problem = messages.empty() ? "empty" : messages.back();
        if (!options.json && nvm)
            print_nvm(out, nvm.get());
        else if (!options.json)
            std::fprintf(out, "module memory: %s unusable: %s\n", input_name(options.nvm_path).c_str(),
                         nvm_problem.c_str());
    }
    if (options.json) {
        print_json(out, options, *blob, nvm_bytes ? nvm.get() : nullptr, nvm_bytes && !nvm ? nvm_problem : "", *cmc,
                   cmc_desc, log);
        return 0;
    }
    print_records(out, *blob, nvm.get(), log);
    print_slots(out, *cmc, cmc_desc);
    return 0;
}

} // namespace CalvaneTool
