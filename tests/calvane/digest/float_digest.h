// The float digest: a hash per group of libcalvane routines whose float
// results must come out bit for bit the same on every machine and compiler
// (x86-64 and aarch64 alike). A group's hash covers every output value and
// every result code of its calls, so one changed bit anywhere changes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace FloatDigest {

// 64-bit FNV-1a over values written little-endian, so that the hash names
// the values and not the byte order of the machine that made them.
class Hash {
public:
    void byte(uint8_t b)
    {
        state_ ^= b;
        state_ *= 0x100000001b3ull;
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    template <typename T> void values(const std::vector<T>& v)
    {
        u32(static_cast<uint32_t>(v.size()));
        for (const T& x : v)
            value(x);
    }
    uint64_t state() const { return state_; }

private:
    void value(uint8_t v) { byte(v); }
    void value(uint16_t v) { u32(v); }
    void value(uint32_t v) { u32(v); }
    void value(int32_t v) { i32(v); }
    void value(float v) { f32(v); }

    uint64_t state_ = 0xcbf29ce484222325ull;
};

// A reproducible stream of test samples (xorshift32); the standard
// library's distributions are not the same everywhere, this is.
class Samples {
public:
    explicit Samples(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // n values in [0, range).
    template <typename T> std::vector<T> below(size_t n, uint32_t range)
    {
        std::vector<T> v(n);
        for (T& x : v)
            x = static_cast<T>(next() % range);
        return v;
    }
    // n floats in [low, low + span) on a grid of 1/256: exact in any float
    // arithmetic, so that the inputs themselves cannot differ.
    std::vector<float> floats(size_t n, float low, uint32_t span)
    {
        std::vector<float> v(n);
        for (float& x : v)
            x = low + static_cast<float>(next() % (span * 256)) / 256.0f;
        return v;
    }

private:
    uint32_t state_;
};

// One line of the digest: a group name and its hash.
using Line = std::pair<std::string, uint64_t>;

// The groups, in the digest's order. A routine that refuses a case the
// digest means to cover throws std::runtime_error naming it: a digest of
// refusals would match on every machine and prove nothing.
std::vector<Line> resample_lines();
std::vector<Line> lens_shading_lines();

// Throws std::runtime_error when rc is not 0.
void expect_ok(int rc, const std::string& what);

} // namespace FloatDigest
