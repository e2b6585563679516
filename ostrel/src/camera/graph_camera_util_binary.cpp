/* Number texts into little-endian byte arrays for the host. The arrays come
 * from the tracked allocator so that leaks show in its counters. */
#include <climits>
#include <cstdint>
#include <limits>

#include <ostrel/graph_camera_util.h>
#include <ostrel/vo_cipr.h>

namespace Ostrel {

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

/* Value of a hexadecimal digit, -1 for any other character. */
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Number of characters from `from` that satisfy `isDigit`. */
template <typename IsDigit> std::size_t countDigits(std::string const& text, std::size_t from, IsDigit isDigit)
{
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - from;
}

/* A zeroed tracked array; null when `count` does not fit the size the host
 * receives or the allocation fails. */
uint8_t* allocateBytes(std::size_t count)
{
    if (count > UINT_MAX)
        return nullptr;
    return static_cast<uint8_t*>(vo_cipr_calloc(count, 1, "numString2binary", __FILE__, __LINE__));
}

/* Hex digits at [from, from + n), last digit into the low nibble of byte 0. */
void packHex(std::string const& text, std::size_t from, std::size_t n, uint8_t* bytes)
{
    for (std::size_t j = 0; j < n; ++j) {
        unsigned const nibble = static_cast<unsigned>(hexValue(text[from + n - 1 - j]));
        bytes[j / 2] = static_cast<uint8_t>(bytes[j / 2] | (nibble << ((j % 2) * 4)));
    }
}

/* Decimal digits at [from, from + d) as an unsigned 64-bit value. False on
 * overflow, which includes the largest value itself (a saturating
 * conversion could not tell that value from an overflow). */
bool parseDecimal(std::string const& text, std::size_t from, std::size_t d, uint64_t& value)
{
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    value = 0;
    for (std::size_t i = 0; i < d; ++i) {
        unsigned const digit = static_cast<unsigned>(text[from + i] - '0');
        if (value > (max - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return value != max;
}

} // namespace

void* GraphCameraUtil::numString2binary(const std::string& number, unsigned* size)
{
    if (number.empty() || !isDecimalDigit(number[0]))
        return nullptr;

    std::size_t pos = 0;
    while (pos < number.size() && number[pos] == '0')
        ++pos;

    if (pos < number.size() && (number[pos] == 'x' || number[pos] == 'X')) {
        std::size_t const from = pos + 1;
        std::size_t const n = countDigits(number, from, [](char c) { return hexValue(c) >= 0; });
        std::size_t const count = n / 2 + 1;
        uint8_t* const bytes = allocateBytes(count);
        if (!bytes)
            return nullptr;
        packHex(number, from, n, bytes);
        if (size)
            *size = static_cast<unsigned>(count);
        return bytes;
    }

    std::size_t const d = countDigits(number, pos, isDecimalDigit);
    /* 27214 / 65536 is just above log2(10) / 8: bytes enough for d digits.
     * A digit count whose product would wrap cannot be held in any case. */
    if (d > std::numeric_limits<std::size_t>::max() / 27214)
        return nullptr;
    std::size_t const count = d * 27214 / 65536 + 1;
    uint8_t* const bytes = allocateBytes(count);
    if (!bytes)
        return nullptr;
    if (size)
        *size = static_cast<unsigned>(count);
    uint64_t value = 0;
    if (!parseDecimal(number, pos, d, value)) {
        vo_cipr_free(bytes, "numString2binary");
        return nullptr;
    }
    for (std::size_t i = 0; i < count && i < sizeof value; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

void GraphCameraUtil::releaseBinary(void* buffer) { vo_cipr_free(buffer, "releaseBinary"); }

} // namespace Ostrel
