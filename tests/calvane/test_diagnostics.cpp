// The library's diagnostics reach the host's family logger only when asked
// for; the bounded copy's messages always do.
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace CalvaneTest;

// Sets the environment variable for the life of the object and puts back
// what was there.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* value)
    {
        if (const char* old = std::getenv(CALVANE_DIAGNOSTICS_ENV))
            saved_ = old;
        if (value != nullptr)
            setenv(CALVANE_DIAGNOSTICS_ENV, value, 1);
        else
            unsetenv(CALVANE_DIAGNOSTICS_ENV);
    }
    ~ScopedEnv()
    {
        if (saved_)
            setenv(CALVANE_DIAGNOSTICS_ENV, saved_->c_str(), 1);
        else
            unsetenv(CALVANE_DIAGNOSTICS_ENV);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::optional<std::string> saved_;
};

// Everything the library says about the sample (with its module memory), a
// blob with refused and unusable records, and a rejected blob.
void parse_everything()
{
    const Bytes sample = CalvaneBlob::sample_blob();
    const Bytes nvm = CalvaneBlob::sample_nvm();
    const cmc_blob sample_desc{sample.data(), static_cast<uint32_t>(sample.size())};
    const cmc_blob nvm_desc{nvm.data(), static_cast<uint32_t>(nvm.size())};
    CmcPtr cmc(calvane_init_v1(&sample_desc, &nvm_desc));
    ASSERT_TRUE(cmc);
    vo_welkob_others_parser_init(&sample_desc, cmc.get());
    std::free(cmc->others);
    cmc->others = nullptr;

    EXPECT_TRUE(parse({Record(4), Record(14).u16(12, 0), Record(1).length(16), Record(64)})->cmc);
    EXPECT_FALSE(parse({Record(5)}, Checksum::Wrong)->cmc);
}

int highest(const std::vector<int>& levels) { return *std::max_element(levels.begin(), levels.end()); }

TEST(CalvaneDiagnostics, OffByDefault)
{
    ScopedEnv env(nullptr);
    LogCapture log(LogCapture::kDefault);
    parse_everything();
    EXPECT_TRUE(log.lines.empty()) << log.lines.size() << " message(s), first: " << log.lines.front();
}

TEST(CalvaneDiagnostics, TheCallPassesEveryLevelUpToItsOwn)
{
    ScopedEnv env(nullptr);
    {
        LogCapture log(3);
        parse_everything();
        EXPECT_TRUE(log.contains("calvane: checksum mismatch"));                     // level 0
        EXPECT_TRUE(log.contains("record 4 v100 (8 bytes): id not handled"));        // level 1
        EXPECT_TRUE(log.contains("not used"));                                       // level 1
        EXPECT_TRUE(log.contains("curve set built from record 19 and 20"));          // level 2
        EXPECT_TRUE(log.contains("record 64 v100 (8 bytes): id of another reader")); // level 3
    }
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        LogCapture log(level);
        parse_everything();
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(highest(log.levels), level);
        EXPECT_TRUE(log.contains("checksum mismatch"));
    }
    // Switched off again, nothing more arrives.
    LogCapture log(-1);
    parse_everything();
    EXPECT_TRUE(log.lines.empty());
}

TEST(CalvaneDiagnostics, TheEnvironmentVariableSwitchesThemOnWithoutACall)
{
    struct Case {
        const char* value;
        int highest; // -1: nothing arrives
    };
    const Case cases[] = {{"3", 3}, {"1", 1}, {"0", 0}, {"", -1}, {"-1", -1}, {"loud", -1}, {"2x", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value '") + c.value + "'");
        ScopedEnv env(c.value);
        LogCapture log(LogCapture::kDefault);
        parse_everything();
        if (c.highest < 0) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_FALSE(log.lines.empty());
            EXPECT_EQ(highest(log.levels), c.highest);
        }
    }
    // Whichever of call and variable allows more wins.
    ScopedEnv env("0");
    LogCapture log(2);
    parse_everything();
    EXPECT_EQ(highest(log.levels), 2);
}

} // namespace
