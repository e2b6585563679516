// What the parser did with each record of a blob, found by replaying the
// record walk on a scratch structure; the text and the JSON dump both show
// it.
#pragma once

#include "blob_builder.h"
#include "messages.h"

#include <vo_nvm/vo_nvm.h>

#include <string>
#include <vector>

namespace CalvaneTool {

struct RecordResult {
    enum Outcome { Handled, Refused, NotUsed, Skipped };

    uint32_t offset = 0;
    uint32_t id = 0;
    uint32_t version = 0;
    uint32_t size = 0;
    Outcome outcome = Skipped;
    int code = 0;                   // the parser's result when refused
    std::vector<std::string> slots; // the cmc_t slots it filled
    std::string reason;             // what the library said, or why it was skipped
};

const char* outcome_name(RecordResult::Outcome outcome); // "handled", "refused", "not_used", "skipped"

struct RecordReplay {
    std::vector<RecordResult> records;
    std::string stop;     // why the walk ended early, or empty
    bool complete = true; // false when memory ran out part way
};

RecordReplay replay_records(const CalvaneBlob::Bytes& blob, nvm_data* nvm, LogCapture& log);

} // namespace CalvaneTool
