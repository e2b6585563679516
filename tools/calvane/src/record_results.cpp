/*
 * Replays each framed record of a blob through cmc_parse on one zeroed scratch cmc_t and reports,
 * per record, whether the parser refused it, filled slots or accepted it without filling any.
 * Records go in walk order into the same scratch structure, so a later record meets the slots
 * earlier ones filled. Snapshots of the slot words before and after each parse are what tell
 * Handled from NotUsed.
 */
#include "record_results.h"

#include "slots.h"

#include <calvane/calvane.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace CalvaneTool {
namespace {

// Lets unique_ptr release the scratch structure through calvane_deinit on every return path.
struct CmcDeleter {
    void operator()(cmc_t* c) const { calvane_deinit(c); }
};

} // namespace

const char* outcome_name(RecordResult::Outcome outcome)
{
    switch (outcome) {
    case RecordResult::Handled: return "handled";
    case RecordResult::Refused: return "refused";
    case RecordResult::NotUsed: return "not_used";
    case RecordResult::Skipped: return "skipped";
    }
    return "?";
}

RecordReplay replay_records(const CalvaneBlob::Bytes& blob, nvm_data* nvm, LogCapture& log)
{
    RecordReplay replay;
    const CalvaneBlob::Framing framing = CalvaneBlob::walk(blob.data(), blob.size());
    replay.stop = framing.stop;
    std::unique_ptr<cmc_t, CmcDeleter> scratch(static_cast<cmc_t*>(std::calloc(1, sizeof(cmc_t))));
    if (!scratch) {
        replay.complete = false;
        return replay;
    }
    for (const CalvaneBlob::RecordView& r : framing.records) {
        RecordResult result;
        result.offset = r.offset;
        result.id = r.id;
        result.version = r.version;
        result.size = r.size;
        // Ids at or above CMC_RECORD_ID_LIMIT never reach cmc_parse; they are listed as Skipped,
        // with the reader they belong to as the reason.
        if (r.id >= CMC_RECORD_ID_LIMIT) {
            result.outcome = RecordResult::Skipped;
            result.reason =
                r.id == CMC_RECORD_ID_OTHERS ? "read by vo_welkob_others_parser_init" : "id of another reader";
            replay.records.push_back(result);
            continue;
        }
        const std::vector<uintptr_t> before = slot_values(*scratch);
        // The parser keeps pointers into the record it accepts; the scratch
        // structure then owns the copy.
        void* copy = std::malloc(r.size);
        // Running out of memory ends the replay with complete set to false; the records already
        // pushed stay in the result.
        if (copy == nullptr) {
            replay.complete = false;
            return replay;
        }
        std::memcpy(copy, blob.data() + r.offset, r.size);
        // Drops anything logged earlier, so the take after the parse holds only this record's
        // messages.
        log.take();
        const int rc = cmc_parse(copy, scratch.get(), nvm);
        const std::vector<std::string> messages = log.take();
        result.reason = join_reasons(messages);
        if (rc != 0) {
            std::free(copy);
            result.outcome = RecordResult::Refused;
            result.code = rc;
        } else {
            const std::vector<uintptr_t> after = slot_values(*scratch);
            // A slot counts as filled when its word changed; a record that sets only
            // lens_shading4x4 yields slots {"lens_shading4x4"} and Handled, and one that changes
            // no word yields NotUsed.
            for (size_t i = 0; i < after.size(); ++i) {
                if (after[i] != before[i])
                    result.slots.push_back(slot_name(i));
            }
            result.outcome = result.slots.empty() ? RecordResult::NotUsed : RecordResult::Handled;
        }
        replay.records.push_back(result);
    }
    return replay;
}

} // namespace CalvaneTool
