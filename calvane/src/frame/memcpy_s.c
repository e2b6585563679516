/* Bounded copy used wherever a copy's size comes from data. */
#include "cmc_internal.h"

#include <string.h>

int memcpy_s(void* dst, size_t destsz, const void* src, size_t count)
{
    if (dst == NULL) {
        vo_log(0, "memcpy_s: nullptr received\n");
        return cmc_result_argument;
    }
    int rc = cmc_result_ok;
    /* An oversized count is cut to destsz; the shortened copy still happens, but the result is
       cmc_result_argument. */
    if (count > destsz) {
        vo_log(0, "memcpy_s: count(%zu) > destsz(%zu), downsizing count to destsz\n", count, destsz);
        count = destsz;
        rc = cmc_result_argument;
    }
    if (count == 0)
        return rc;
    /* A null src zero-fills the count bytes instead of copying. */
    if (src == NULL)
        memset(dst, 0, count);
    else
        memcpy(dst, src, count);
    return rc;
}
