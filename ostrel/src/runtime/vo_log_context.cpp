/* Log contexts: a four-letter name per numeric id, short enough to tag
 * every line of a stream or a request in a log. */
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_css_log.h>

/* Hosts that read contexts as raw memory expect 16 bytes on 64-bit. */
static_assert(sizeof(void*) != 8 || sizeof(vo_log_context) == 16, "a log context is 16 bytes");

extern "C" {

void _prettify(vo_log_context* context, uint64_t id)
{
    if (context == nullptr)
        return;
    /* One letter per two-digit decimal group, most significant first. */
    static const uint64_t kGroups[] = {1000000u, 10000u, 100u, 1u};
    for (unsigned i = 0; i < 4; ++i)
        context->text[i] = static_cast<char>('A' + id / kGroups[i] % 100 % 26);
    context->text[4] = '\0';
    context->name = context->text;
}

vo_log_context* vo_log_create_context(uint64_t id)
{
    auto* const context = static_cast<vo_log_context*>(
        vo_cipr_malloc(sizeof(vo_log_context), "vo_log_create_context", __FILE__, __LINE__));
    _prettify(context, id);
    return context;
}

void vo_log_destroy_context(vo_log_context* context) { vo_cipr_free(context, "vo_log_destroy_context"); }

} /* extern "C" */
