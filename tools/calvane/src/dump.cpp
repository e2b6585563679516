// `calvane dump`.
#include "dump.h"

#include "blob_builder.h"
#include "correction.h"
#include "dump_json.h"
#include "file_input.h"
#include "input.h"
#include "messages.h"
#include "plane_image.h"
#include "record_results.h"
#include "sections.h"
#include "slots.h"

#include <calvane/calvane.h>
#include <vo_log/vo_log.h>
#include <vo_nvm/vo_nvm.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace CalvaneTool {
namespace {

using CalvaneBlob::Bytes;

// Reads a blob or module-memory file, or standard input for "-"; on
// failure sets `cause` to what the one-line message says.
bool read_input(const std::string& path, Bytes& data, std::string& cause)
{
    if (!is_standard_input(path))
        return read_blob_file(path, data, cause);
    return read_standard_input(data, cause);
}

struct CmcDeleter {
    // unique_ptr calls the deleter only for a non-null pointer, so a failed init is never passed
    // to calvane_deinit.
    void operator()(cmc_t* c) const { calvane_deinit(c); }
};
using CmcPtr = std::unique_ptr<cmc_t, CmcDeleter>;

struct NvmDeleter {
    void operator()(nvm_data* d) const { vo_nvm_deinit(d); }
};
using NvmPtr = std::unique_ptr<nvm_data, NvmDeleter>;

void print_header(std::FILE* out, const std::string& path, const Bytes& blob)
{
    std::fprintf(out, "blob: %s (%zu bytes)\n", path.c_str(), blob.size());
    // A blob shorter than the header gets only the first line.
    if (blob.size() < CalvaneBlob::kHeaderSize)
        return;
    // Bytes 4 to 7 are read as a little-endian u32, as are the checksum bytes 20 to 23: bytes 00
    // 01 00 00 give 256.
    const uint32_t declared =
        uint32_t{blob[4]} | uint32_t{blob[5]} << 8 | uint32_t{blob[6]} << 16 | uint32_t{blob[7]} << 24;
    const uint32_t checksum =
        uint32_t{blob[20]} | uint32_t{blob[21]} << 8 | uint32_t{blob[22]} << 16 | uint32_t{blob[23]} << 24;
    std::fprintf(out, "header: size %u (%s), checksum 0x%08x, form accepted: %s\n", declared,
                 declared == blob.size() ? "matches" : "differs", checksum,
                 CalvaneBlob::to_string(CalvaneBlob::checksum_form(blob.data(), blob.size())));
}

void print_nvm(std::FILE* out, const nvm_data* nvm)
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
void print_records(std::FILE* out, const Bytes& blob, nvm_data* nvm, LogCapture& log)
{
    // The replay is given the module memory, which may be null, and the same log, so its messages
    // are taken from the shared capture.
    const RecordReplay replay = replay_records(blob, nvm, log);
    std::fprintf(out, "records:\n  %-7s %-5s %-4s %-6s %s\n", "offset", "id", "ver", "size", "result");
    for (const RecordResult& r : replay.records) {
        std::string result;
        switch (r.outcome) {
        case RecordResult::Skipped: result = "skipped: " + r.reason; break;
        case RecordResult::Refused: result = "refused (" + std::to_string(r.code) + "): " + r.reason; break;
        case RecordResult::NotUsed: result = "not used: " + r.reason; break;
        case RecordResult::Handled:
            for (const std::string& slot : r.slots)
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

void print_slots(std::FILE* out, const cmc_t& cmc, const cmc_blob& blob)
{
    std::fprintf(out, "slots:\n");
    for (const std::string& line : describe_slots(cmc))
        std::fprintf(out, "  %s\n", line.c_str());
    for (const std::string& line : section_details(cmc))
        std::fprintf(out, "%s\n", line.c_str());

    cmc_t others_holder{};
    // A zeroed cmc_t receives only the others record from this separate parser. Its others
    // pointer, when set, is released here with std::free.
    vo_welkob_others_parser_init(&blob, &others_holder);
    if (others_holder.others != nullptr) {
        const cmc_others* o = others_holder.others;
        std::fprintf(out, "others (record %u): value %u, %u values:", CMC_RECORD_ID_OTHERS, o->value, o->count);
        for (uint32_t i = 0; i < o->count; ++i)
            std::fprintf(out, " 0x%llx", static_cast<unsigned long long>(o->values[i]));
        std::fprintf(out, "\n");
        std::free(others_holder.others);
    }
}

// The structure as the blob alone gives it, to compare the module
// correction with; its messages are not the dump's.
CmcPtr parse_without_module(const cmc_blob& desc, LogCapture& log)
{
    const int verbosity = log.verbosity;
    // Verbosity is zeroed so -v does not echo this second parse, and take() discards its messages
    // so they cannot mix with the dump's.
    log.verbosity = 0;
    // Passing no module memory gives the blob-only view.
    CmcPtr plain(calvane_init_v1(&desc, nullptr));
    log.take();
    log.verbosity = verbosity;
    return plain;
}

// --plane: the plane as parsed, and with --before the same plane before the
// module correction.
int write_images(const DumpOptions& options, const cmc_t& cmc, const cmc_blob& desc, LogCapture& log, std::FILE* out,
                 std::FILE* err)
{
    if (options.before.empty())
        return write_plane_image(options, cmc, options.output, "", out, err);
    // The after image is written first; a failure stops before the second parse and the before
    // image.
    const int status = write_plane_image(options, cmc, options.output, "after the module correction", out, err);
    if (status != 0)
        return status;
    CmcPtr plain = parse_without_module(desc, log);
    return write_plane_image(options, *plain, options.before, "before the module correction", out, err);
}

// The one line a file that cannot be dumped gets; the exit status.
int fail(std::FILE* err, const std::string& path, const std::string& cause)
{
    // Standard input is named by input_name, any other path by printable_path.
    const std::string name = is_standard_input(path) ? input_name(path) : printable_path(path);
    std::fprintf(err, "calvane: %s: %s\n", name.c_str(), cause.c_str());
    return 1;
}

} // namespace

int dump(const DumpOptions& options, std::FILE* out, std::FILE* err)
{
    Bytes blob;
    std::string cause;
    if (!read_input(options.blob_path, blob, cause))
        return fail(err, options.blob_path, cause);
    std::optional<Bytes> nvm_bytes;
    if (!options.nvm_path.empty()) {
        nvm_bytes.emplace();
        if (!read_input(options.nvm_path, *nvm_bytes, cause))
            return fail(err, options.nvm_path, cause);
    }

    // The record table is made of the library's diagnostics, so the tool
    // asks for all of them; -v shows them as they come.
    LogCapture log;
    log.verbosity = options.verbosity;
    log.err = err;
    // The handler is installed before any library call so that init and module-memory messages are
    // all captured.
    vo_log_set_handler(&LogCapture::handler, &log);
    calvane_set_diagnostics(3);
    // Restore's destructor undoes both settings on every return path, failures included.
    struct Restore {
        ~Restore()
        {
            calvane_set_diagnostics(-1);
            vo_log_set_handler(nullptr, nullptr);
        }
    } restore;

    const cmc_blob cmc_desc{blob.data(), static_cast<uint32_t>(blob.size())};
    cmc_blob nvm_desc{nullptr, 0};
    if (nvm_bytes)
        nvm_desc = {nvm_bytes->data(), static_cast<uint32_t>(nvm_bytes->size())};

    // An image leaves standard output to itself.
    const bool image = !options.plane.empty();
    if (!image && !options.json)
        print_header(out, input_name(options.blob_path), blob);
    CmcPtr cmc(calvane_init_v1(&cmc_desc, nvm_bytes ? &nvm_desc : nullptr));
    // Taken right after init so these messages belong to this parse alone; they supply both the
    // rejection cause and the correction status.
    const std::vector<std::string> init_messages = log.take();
    if (!cmc) {
        cause = init_messages.empty() ? "unknown cause" : reason(init_messages.back());
        // JSON mode also writes a rejection document to standard output, and the exit status is
        // still 1.
        if (options.json)
            print_rejected_json(out, options, blob, cause);
        return fail(err, options.blob_path, "rejected: " + cause);
    }

    // Parsed before anything is printed: when the module memory cannot be
    // used, no correction happens, and a script reading only the exit
    // status (0, as documented) must still be able to see that.
    NvmPtr nvm;
    std::string nvm_problem;
    std::vector<std::string> warnings;
    if (nvm_bytes) {
        nvm_data* parsed = nullptr;
        vo_nvm_parse(&nvm_desc, &parsed);
        nvm.reset(parsed);
        // Taken here so module-memory messages do not leak into a later take().
        const std::vector<std::string> messages = log.take();
        if (!nvm) {
            // The cause is the last message, or "empty" when there is none.
            nvm_problem = messages.empty() ? "empty" : messages.back();
            warnings.push_back("module memory " + input_name(options.nvm_path) + " unusable (" + nvm_problem +
                               "): no lens-shading correction was applied");
            std::fprintf(err, "calvane: warning: %s\n", warnings.back().c_str());
        }
    }
    if (image)
        return write_images(options, *cmc, cmc_desc, log, out, err);
    std::optional<CorrectionReport> correction;
    if (nvm_bytes) {
        // A second parse without module memory is the baseline the correction is measured against.
        CmcPtr plain = parse_without_module(cmc_desc, log);
        correction = correction_report(*plain, *cmc, init_messages);
    }

    if (options.json) {
        print_json(out, options, blob, nvm_bytes ? nvm.get() : nullptr, nvm_problem, warnings, *cmc, cmc_desc,
                   correction ? &*correction : nullptr, log);
        return 0;
    }
    // Three cases: parsed, given but unusable, or not given, in which case nothing is printed.
    if (nvm)
        print_nvm(out, nvm.get());
    else if (nvm_bytes)
        std::fprintf(out, "module memory: %s unusable: %s\n", input_name(options.nvm_path).c_str(),
                     nvm_problem.c_str());
    print_records(out, blob, nvm.get(), log);
    print_slots(out, *cmc, cmc_desc);
    if (correction) {
        for (const std::string& line : correction_lines(*correction))
            std::fprintf(out, "%s\n", line.c_str());
    }
    return 0;
}

} // namespace CalvaneTool
