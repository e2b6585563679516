// Names of the cmc_t slots and readable summaries of what they hold.
#pragma once

#include <calvane/calvane.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CalvaneTool {

// The slot values of a structure, in slot order.
std::vector<uintptr_t> slot_values(const cmc_t& cmc);

const char* slot_name(size_t index);

// One line per filled slot: name, what it holds, a summary of the value.
std::vector<std::string> describe_slots(const cmc_t& cmc);

} // namespace CalvaneTool
