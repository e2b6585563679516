/* The run-kernel records of one stream or program group, as text and as
 * JSON. Only the records are read (vo_isp_vorn_program_group and what it
 * points at), so records from either kernel configuration generator print
 * the same way. */
#ifndef OSTREL_TOOL_KERNEL_RECORDS_VIEW_H
#define OSTREL_TOOL_KERNEL_RECORDS_VIEW_H

#include <string>

#include <ostrel/vo_isp_kernel_records.h>

#include "json_output.h"

namespace ostrel_tool {

/* "stream 1: 10 kernels, tuning mode 0", then every record indented. */
void printKernelRecords(std::string const& title, vo_isp_vorn_program_group const& pg);

/* {"kernel_count": n, "tuning_mode": m, "kernels": [...]}; each kernel with
 * its uuid, stream, enable value and label, metadata, bpp, resolution
 * infos (null when the record has none) and history. */
Json kernelRecordsJson(vo_isp_vorn_program_group const& pg);

/* "ENABLED", "BYPASS", "DISABLED" or "NOT SUPPORTED". */
char const* enableLabel(int32_t enable);

} // namespace ostrel_tool

#endif
