/* A characterization blob and an optional module-memory blob, cut from one
 * input: byte 0 chooses whether the checksum is repaired first (so that the
 * record walk is reached, not only the header check), bytes 1-2 where the
 * module-memory part starts. */
#include <cstddef>
#include <cstdint>
#include <vector>

#include <calvane/calvane.h>

#include "blob_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    bool const repair = data[0] & 1;
    bool const recordsForm = data[0] & 2;
    size_t const split = static_cast<size_t>(data[1] | (data[2] << 8));
    data += 3;
    size -= 3;
    size_t const cmcSize = split < size ? split : size;

    std::vector<uint8_t> cmc(data, data + cmcSize);
    std::vector<uint8_t> const nvm(data + cmcSize, data + size);
    if (repair && cmc.size() >= CMC_BLOB_HEADER_SIZE) {
        /* The size field agrees with the blob, the checksum holds. */
        uint32_t const total = static_cast<uint32_t>(cmc.size());
        for (int i = 0; i < 4; ++i)
            cmc[4 + i] = static_cast<uint8_t>(total >> (8 * i));
        CalvaneBlob::seal(cmc, recordsForm ? CalvaneBlob::Checksum::Records : CalvaneBlob::Checksum::Whole);
    }
    cmc_blob const cmcBlob = {cmc.data(), static_cast<uint32_t>(cmc.size())};
    cmc_blob const nvmBlob = {nvm.data(), static_cast<uint32_t>(nvm.size())};
    cmc_t* const parsed = calvane_init_v1(&cmcBlob, nvm.empty() ? nullptr : &nvmBlob);
    calvane_deinit(parsed);
    return 0;
}
