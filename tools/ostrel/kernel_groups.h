/* The run-kernel records of every stream or program group of a graph,
 * whichever kernel configuration generator made them. `ostrel kernels`
 * prints them; the Python module hands them out as dictionaries. */
#ifndef OSTREL_TOOL_KERNEL_GROUPS_H
#define OSTREL_TOOL_KERNEL_GROUPS_H

#include <string>
#include <vector>

#include <ostrel/vo_isp_kernel_records.h>
#include <ostrel/vorn_tamsu_utils.h>

namespace ostrel_tool {

/* One set of records with the title it is printed under. The records
 * point into the generator, which must outlive them. */
struct RecordGroup {
    std::string kind; /* "stream" or "program_group" */
    std::string name;
    vo_isp_vorn_program_group records{};
    /* A stream holding its own source: its records are handed out as
     * allocated (uuid 0, bypass), which is what the consumer expects
     * there; printed as such, not as kernels in bypass. */
    bool sourceStream = false;
};

/* The records of every stream, or of every program group, in id order,
 * from whichever generator `tamsu` ran. False when a program group's
 * records cannot be read. */
bool collectGroups(Ostrel::VornTamsuUtils& tamsu, bool perProgramGroup, std::vector<RecordGroup>& groups);

} // namespace ostrel_tool

#endif
