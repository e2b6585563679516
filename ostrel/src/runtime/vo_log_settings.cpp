/* The debug settings: a level mask, dump switches, the dump directory and
 * the trace level, read from environment variables so that a deployed
 * host can be made verbose without rebuilding it. */
#include <ostrel/vo_css_log.h>
#include <ostrel/vo_log_common.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vo_cipr_internal.h"

namespace {

// Variable names read at init: the level, the two dump switches and the trace level go through
// vo_log_get_config_int32, while the dump path is read as raw text.
constexpr char kLevelVariable[] = "camera_css_debug";
constexpr char kStatsDumpVariable[] = "stats_dump";
constexpr char kBurstIspDumpVariable[] = "Enable_BurstIsp_Dump";
constexpr char kDumpPathVariable[] = "camera_css_debug_dump_path";
constexpr char kTraceVariable[] = "camera_css_trace";

/* Identifies the revision of the runtime's exported interface; changes
 * only when that interface does. */
constexpr char kVersion[] = "060df95a5e7100bb42c96174830b524eb5053c28";
static_assert(sizeof kVersion == 41, "the version is 40 hexadecimal digits");

void setDumpPath(const char* path)
{
    // At most size minus one bytes are copied and the memset zeroes the rest, so the buffer always
    // ends in a zero byte and a longer path is cut short.
    std::size_t const length = strnlen(path, sizeof g_vo_log_dump_path - 1);
    std::memset(g_vo_log_dump_path, 0, sizeof g_vo_log_dump_path);
    std::memcpy(g_vo_log_dump_path, path, length);
}

} // namespace

extern "C" {

// Errors and warnings are on from the start; vo_log_common_init only ORs environment bits in, so
// they cannot be switched off that way.
int g_vo_log_common_level = VO_LOG_COMMON_ERROR | VO_LOG_COMMON_WARNING;
int g_vo_dump_enabled = 0;
int g_vo_burstisp_dump_enable = 0;
char g_vo_log_dump_path[VO_LOG_DUMP_PATH_SIZE] = ".";
int g_vo_trace_level = 0;

int vo_log_get_config_int32(const char* name)
{
    const char* const value = name != nullptr ? std::getenv(name) : nullptr;
    if (value == nullptr)
        return 0;
    // Base 0 takes "0x10" as 16, "010" as 8 and "16" as 16, and text with no number gives 0; the
    // casts keep the low 32 bits.
    unsigned long const parsed = std::strtoul(value, nullptr, 0);
    return static_cast<int>(static_cast<uint32_t>(parsed));
}

void vo_log_set_debug_level(void)
{
    // In vo_css_debug_level this runs before vo_log_common_init, so the logged mask lacks the bits
    // that call is about to add.
    vo_log_common_debug(VO_LOG_COMMON_INFO, VO_LOG_TAG, "Debug level is 0x%x",
                        static_cast<unsigned>(g_vo_log_common_level));
    const char* const path = std::getenv(kDumpPathVariable);
    if (path != nullptr) {
        vo_log_common_debug(VO_LOG_COMMON_INFO, VO_LOG_TAG, "Debug dump path set to %s", path);
        setDumpPath(path);
    }
    g_vo_trace_level = vo_log_get_config_int32(kTraceVariable);
    vo_log_common_debug(VO_LOG_COMMON_INFO, VO_LOG_TAG, "vo trace level is 0x%x",
                        static_cast<unsigned>(g_vo_trace_level));
}

void vo_log_common_init(void)
{
    g_vo_log_common_level |= vo_log_get_config_int32(kLevelVariable);
    // The dump switches are replaced on every call, unlike the level, which only gains bits.
    g_vo_dump_enabled = vo_log_get_config_int32(kStatsDumpVariable);
    g_vo_burstisp_dump_enable = vo_log_get_config_int32(kBurstIspDumpVariable);
    vo_log_common_debug(VO_LOG_COMMON_INFO, VO_LOG_TAG, "Libvocss version: %s\n", vo_css_get_version_string());
}

int vo_css_debug_level(void)
{
    vo_log_set_debug_level();
    vo_log_common_init();
    return g_vo_log_common_level;
}

const char* vo_css_debug_dump_path(void) { return g_vo_log_dump_path; }

const char* vo_css_get_version_string(void) { return kVersion; }

} /* extern "C" */
