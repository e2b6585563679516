/* Internal: the 32-bit signed arithmetic of the resolution rules and the
 * sensor frame parameters. The consumers of those records computed them
 * with 32-bit integers that wrap on overflow and shift right keeping the
 * sign; these helpers give the same numbers without the undefined
 * behaviour of overflowing an int. */
#ifndef OSTREL_SRC_COMMON_WRAPPING_INT32_H
#define OSTREL_SRC_COMMON_WRAPPING_INT32_H

#include <cstdint>

namespace Ostrel {
namespace wrap32 {

/* The low 32 bits of `value` as a signed number. */
inline int32_t narrow(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

inline int32_t add(int32_t a, int32_t b) { return narrow(static_cast<int64_t>(a) + b); }
inline int32_t sub(int32_t a, int32_t b) { return narrow(static_cast<int64_t>(a) - b); }
inline int32_t mul(int32_t a, int32_t b) { return narrow(static_cast<int64_t>(a) * b); }

/* Truncates toward zero; the one quotient that does not fit (the smallest
 * number divided by -1) wraps to itself. `b` must not be 0. */
inline int32_t div(int32_t a, int32_t b) { return narrow(static_cast<int64_t>(a) / b); }

/* Arithmetic shift: negative numbers round toward minus infinity (-1
 * shifted stays -1). Written on the complement so that it holds whatever
 * the compiler does with a negative number shifted right. */
inline int32_t shiftRight(int32_t a, unsigned bits) { return a >= 0 ? (a >> bits) : ~(~a >> bits); }

} // namespace wrap32
} // namespace Ostrel

#endif
