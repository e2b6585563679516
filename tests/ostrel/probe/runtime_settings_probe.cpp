/* Prints the runtime's debug settings as the library left them at load,
 * then after vo_css_debug_level re-reads them. The settings tests run this
 * with an environment of their choosing: the load-time reading can only be
 * seen in a fresh process. */
#include <cstdio>
#include <cstring>

#include <ostrel/vo_css_log.h>

namespace {

void report(const char* when)
{
    std::printf("%s level=0x%x path=%s path_length=%zu trace=0x%x dump=%d burst=%d\n", when,
                static_cast<unsigned>(g_vo_log_common_level), vo_css_debug_dump_path(), std::strlen(g_vo_log_dump_path),
                static_cast<unsigned>(g_vo_trace_level), g_vo_dump_enabled, g_vo_burstisp_dump_enable);
}

} // namespace

int main()
{
    report("load");
    int const mask = vo_css_debug_level();
    report("after");
    std::printf("returned=0x%x\n", static_cast<unsigned>(mask));
    return 0;
}
