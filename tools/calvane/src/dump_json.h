// `calvane dump --json`: the same facts as the text dump, as one JSON
// document whose keys are the same for an accepted and a rejected blob
// (the README documents them).
#pragma once

#include "blob_builder.h"
#include "correction.h"
#include "dump.h"
#include "messages.h"

#include <calvane/calvane.h>
#include <vo_nvm/vo_nvm.h>

#include <cstdio>
#include <string>

namespace CalvaneTool {

// A blob the library rejected, with the cause.
void print_rejected_json(std::FILE* out, const DumpOptions& options, const CalvaneBlob::Bytes& blob,
                         const std::string& cause);

// An accepted blob: its records replayed, its filled slots. `nvm` is the
// parsed module memory, or null with `nvm_problem` saying why when one was
// given and could not be used. `correction` is what the module memory's
// lens-shading correction did, or null without module memory.
void print_json(std::FILE* out, const DumpOptions& options, const CalvaneBlob::Bytes& blob, nvm_data* nvm,
                const std::string& nvm_problem, const std::vector<std::string>& warnings, const cmc_t& cmc,
                const cmc_blob& descriptor, const CorrectionReport* correction, LogCapture& log);

} // namespace CalvaneTool
