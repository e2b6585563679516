// Shared helpers of the calvane tests.
#pragma once

#include "blob_builder.h"

#include <calvane/calvane.h>
#include <vo_log/vo_log.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace CalvaneTest {

using CalvaneBlob::Bytes;
using CalvaneBlob::Checksum;
using CalvaneBlob::Record;

struct CmcDeleter {
    void operator()(cmc_t* c) const { calvane_deinit(c); }
};
using CmcPtr = std::unique_ptr<cmc_t, CmcDeleter>;

// Owns a blob and the structure built from it (the structure keeps a
// pointer to the descriptor, so both live together).
struct Parsed {
    Bytes blob;
    cmc_blob desc{};
    CmcPtr cmc;
};

inline std::unique_ptr<Parsed> parse(const std::vector<Record>& records, Checksum checksum = Checksum::Whole,
                                     const cmc_blob* nvm = nullptr)
{
    auto p = std::make_unique<Parsed>();
    p->blob = CalvaneBlob::build_blob(records, checksum);
    p->desc = {p->blob.data(), static_cast<uint32_t>(p->blob.size())};
    p->cmc.reset(calvane_init_v1(&p->desc, nvm));
    return p;
}

// Runs one record through cmc_parse as the walk does: a heap copy that the
// caller releases when the result is not 0.
inline int parse_one(const Record& record, cmc_t* cmc)
{
    const Bytes bytes = record.bytes();
    void* copy = std::malloc(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    const int rc = cmc_parse(copy, cmc, nullptr);
    if (rc != 0)
        std::free(copy);
    return rc;
}

inline CmcPtr empty_cmc() { return CmcPtr(static_cast<cmc_t*>(std::calloc(1, sizeof(cmc_t)))); }

// Collects every vo_log message while alive. The library's diagnostics are
// switched on up to `diagnostics` meanwhile (kDefault: left as a host finds
// them, off unless the environment says otherwise).
class LogCapture {
public:
    static constexpr int kDefault = -1;
    explicit LogCapture(int diagnostics = 3)
    {
        calvane_set_diagnostics(diagnostics);
        vo_log_set_handler(&LogCapture::handler, this);
    }
    ~LogCapture()
    {
        vo_log_set_handler(nullptr, nullptr);
        calvane_set_diagnostics(-1);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
    std::vector<int> levels;

private:
    static void handler(int level, const char* message, void* user)
    {
        auto* self = static_cast<LogCapture*>(user);
        self->lines.emplace_back(message);
        self->levels.push_back(level);
    }
};

inline uint16_t rd16(const void* p, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + offset, 2);
    return v;
}

inline const uint8_t* bytes_of(const void* p) { return static_cast<const uint8_t*>(p); }

} // namespace CalvaneTest
