/* One tagged record handed to the record reader in place. The caller of
 * the reader guarantees that the size field does not claim more bytes than
 * the record has; everything else in the record is hostile. */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <vo_welkob_parser/vo_welkob_parser.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(vo_welkob_header) || size > (1u << 20))
        return 0;
    /* Records sit 8-aligned inside their container. */
    std::vector<uint64_t> storage((size + 7) / 8);
    std::memcpy(storage.data(), data, size);
    vo_welkob_header header;
    std::memcpy(&header, storage.data(), sizeof header);
    if (header.size > size)
        header.size = static_cast<uint32_t>(size);
    std::memcpy(storage.data(), &header, sizeof header);
    (void)vo_welkob_parse_record(storage.data());
    return 0;
}
