/* calvane_deinit: every section releases what its handler allocated. */
#include "cmc_internal.h"

#include <stdlib.h>

void calvane_deinit(cmc_t *cmc)
{
    if (cmc == NULL)
        return;
    cmc_release_record_1(cmc);
    free(cmc->record_2_descriptor);
    free(cmc->record_5);
    cmc_release_record_6(cmc);
    free(cmc->record_7);
    free(cmc->record_8);
    free(cmc->record_9);
    cmc_release_record_13(cmc);
    cmc_release_record_14(cmc);
    cmc_release_record_16(cmc);
    cmc_release_record_17(cmc);
    cmc_release_record_18(cmc);
    cmc_release_record_19(cmc);
    cmc_release_record_20(cmc);
    free(cmc->record_23);
    free(cmc->record_21);
    cmc_release_record_25(cmc);
    free(cmc->record_26_params);
    cmc_release_record_29(cmc);
    free(cmc->record_31);
    free(cmc->record_32);
    free(cmc->record_34);
    free(cmc->record_37);
    /* source belongs to the caller; others to whoever asked for it. */
    free(cmc);
}
