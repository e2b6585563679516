/* A module-memory blob parsed on its own and released. */
#include <cstddef>
#include <cstdint>

#include <vo_nvm/vo_nvm.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cmc_blob const blob = {data, static_cast<uint32_t>(size)};
    nvm_data* parsed = nullptr;
    (void)vo_nvm_parse(&blob, &parsed);
    vo_nvm_deinit(parsed);
    return 0;
}
