// `calvane dump`.
#include "dump.h"

#include "blob_builder.h"
#include "file_input.h"
#include "plane_image.h"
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

// Collects the library's messages; echoes them to stderr when verbose.
struct LogCapture {
    std::vector<std::string> lines;
    bool echo = false;
    std::FILE *err = stderr;

    static void handler(int level, const char *message, void *user)
    {
        auto *self = static_cast<LogCapture *>(user);
        std::string text = message;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (self->echo)
            std::fprintf(self->err, "  [log %d] %s\n", level, text.c_str());
        self->lines.push_back(text);
    }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

// The part of a library message after its "calvane: record ... : " prefix.
std::string reason(std::string message)
{
    const std::string unused = "; record not used";
    if (message.size() > unused.size() && message.compare(message.size() - unused.size(), unused.size(), unused) == 0)
        message.resize(message.size() - unused.size());
    const size_t colon = message.find("): ");
    if (message.rfind("calvane: record", 0) == 0 && colon != std::string::npos)
        return message.substr(colon + 3);
    if (message.rfind("calvane: ", 0) == 0)
        return message.substr(9);
    return message;
}

std::string join_reasons(const std::vector<std::string> &messages)
{
    std::string out;
    for (const std::string &m : messages)
        out += (out.empty() ? "" : "; ") + reason(m);
    return out;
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

// Replays the record walk on a scratch structure to tell, record by record,
// what the parser did: which slots it filled, or why it refused.
void print_records(std::FILE *out, const Bytes &blob, nvm_data *nvm, LogCapture &log)
{
    const CalvaneBlob::Framing framing = CalvaneBlob::walk(blob.data(), blob.size());
    CmcPtr scratch(static_cast<cmc_t *>(std::calloc(1, sizeof(cmc_t))));
    if (!scratch)
        return;
    std::fprintf(out, "records:\n  %-7s %-5s %-4s %-6s %s\n", "offset", "id", "ver", "size", "result");
    for (const CalvaneBlob::RecordView &r : framing.records) {
        std::string result;
        if (r.id >= CMC_RECORD_ID_LIMIT) {
            result = r.id == CMC_RECORD_ID_OTHERS ? "skipped: read by vo_welkob_others_parser_init"
                                                  : "skipped: id of another reader";
        } else {
            const std::vector<uintptr_t> before = slot_values(*scratch);
            void *copy = std::malloc(r.size);
            if (copy == nullptr)
                return;
            std::memcpy(copy, blob.data() + r.offset, r.size);
            log.take();
            const int rc = cmc_parse(copy, scratch.get(), nvm);
            const std::vector<std::string> messages = log.take();
            if (rc != 0) {
                std::free(copy);
                result = "refused (" + std::to_string(rc) + "): " + join_reasons(messages);
            } else {
                const std::vector<uintptr_t> after = slot_values(*scratch);
                std::string slots;
                for (size_t i = 0; i < after.size(); ++i) {
                    if (after[i] != before[i])
                        slots += (slots.empty() ? "" : ", ") + std::string(slot_name(i));
                }
                result = slots.empty() ? "not used: " + join_reasons(messages) : "handled -> " + slots;
                if (!slots.empty() && !messages.empty())
                    result += " (" + join_reasons(messages) + ")";
            }
        }
        std::fprintf(out, "  %-7u %-5u %-4u %-6u %s\n", r.offset, r.id, r.version, r.size, result.c_str());
    }
    if (!framing.stop.empty())
        std::fprintf(out, "  walk stopped: %s; later bytes ignored\n", framing.stop.c_str());
}

void print_slots(std::FILE *out, const cmc_t &cmc, const cmc_blob &blob)
{
    std::fprintf(out, "slots:\n");
    for (const std::string &line : describe_slots(cmc))
        std::fprintf(out, "  %s\n", line.c_str());
    for (const std::string &line : section_details(cmc))
        std::fprintf(out, "%s\n", line.c_str());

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

// The one line a file that cannot be dumped gets; the exit status.
int fail(std::FILE *err, const std::string &path, const std::string &cause)
{
    std::fprintf(err, "calvane: %s: %s\n", printable_path(path).c_str(), cause.c_str());
    return 1;
}

} // namespace

int dump(const DumpOptions &options, std::FILE *out, std::FILE *err)
{
    Bytes blob;
    std::string cause;
    if (!read_blob_file(options.blob_path, blob, cause))
        return fail(err, options.blob_path, cause);
    std::optional<Bytes> nvm_bytes;
    if (!options.nvm_path.empty()) {
        nvm_bytes.emplace();
        if (!read_blob_file(options.nvm_path, *nvm_bytes, cause))
            return fail(err, options.nvm_path, cause);
    }

    // The record table is made of the library's diagnostics, so the tool
    // asks for all of them; -v shows them as they come.
    LogCapture log;
    log.echo = options.verbose;
    log.err = err;
    vo_log_set_handler(&LogCapture::handler, &log);
    calvane_set_diagnostics(3);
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
    if (!image)
        print_header(out, options.blob_path, blob);
    CmcPtr cmc(calvane_init_v1(&cmc_desc, nvm_bytes ? &nvm_desc : nullptr));
    const std::vector<std::string> init_messages = log.take();
    if (!cmc) {
        cause = init_messages.empty() ? "unknown cause" : reason(init_messages.back());
        return fail(err, options.blob_path, "rejected: " + cause);
    }
    if (image)
        return write_plane_image(options, *cmc, out, err);

    NvmPtr nvm;
    if (nvm_bytes) {
        nvm_data *parsed = nullptr;
        vo_nvm_parse(&nvm_desc, &parsed);
        nvm.reset(parsed);
        const std::vector<std::string> messages = log.take();
        if (nvm)
            print_nvm(out, nvm.get());
        else
            std::fprintf(out, "module memory: %s unusable: %s\n", options.nvm_path.c_str(),
                         messages.empty() ? "empty" : messages.back().c_str());
    }
    print_records(out, blob, nvm.get(), log);
    print_slots(out, *cmc, cmc_desc);
    return 0;
}

} // namespace CalvaneTool
