/* The runtime context. It holds nothing yet; hosts create one before they
 * use the runtime so that state can be added without changing them. */
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_cipr_context.h>
#include <ostrel/vo_log_common.h>

#include "vo_cipr_internal.h"

extern "C" {

vo_cipr_context* vo_cipr_create(void)
{
    vo_log_common_debug(VO_LOG_COMMON_ENTRY, VO_CIPR_ANDROID_TAG, "E:%s", "vo_cipr_create");
    return static_cast<vo_cipr_context*>(
        vo_cipr_calloc(1, sizeof(vo_cipr_context), "vo_cipr_create", __FILE__, __LINE__));
}

void vo_cipr_destroy(vo_cipr_context* context) { vo_cipr_free(context, "vo_cipr_destroy"); }

} /* extern "C" */
