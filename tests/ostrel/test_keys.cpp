/* Item keys: the stock map, key numbering, the integer rule and ItemUID. */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <ostrel/ostrel.h>

#include "parser_fixtures.h"

using namespace Ostrel;

namespace {

/* The map as the library built it, taken while this binary starts: the
 * library's globals are built before the program's, and no test has run.
 * Other tests of the binary load files and so add keys; the numbering tests
 * need the stock map. */
std::map<std::string, uint32> mapAtStart()
{
    std::map<std::string, uint32> keys;
    getOstrelKeys(keys);
    return keys;
}
std::map<std::string, uint32> const kMapAtStart = mapAtStart();

/* Tests that grow or replace the process-wide map start from the stock map
 * and put the map back as they found it afterwards. */
class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        getOstrelKeys(saved);
        std::map<std::string, uint32> stock = kMapAtStart;
        copyOstrelKeys(stock);
    }
    void TearDown() override { copyOstrelKeys(saved); }
    std::map<std::string, uint32> saved;
};

struct StockKey {
    const char* text;
    uint32 constant;
};

} // namespace

TEST(StockKeys, EveryConstantNamesItsTextInTheMap)
{
    /* The constants and the map come from one list; this checks the list
     * itself against the numbering rules (consecutive ranges, markers). */
    std::vector<StockKey> const keys = {
// clang-format off
#define STOCK(suffix, text, number) {text, OSTREL_KEY_##suffix},
        // clang-format on
        OSTREL_STOCK_KEYS(STOCK)
#undef STOCK
    };
    ASSERT_EQ(keys.size(), OSTREL_STOCK_KEY_COUNT);
    for (auto const& key : keys)
        EXPECT_EQ(ItemUID::str2key(key.text), key.constant) << key.text;
    for (uint32 k = 0; k <= 72; ++k)
        EXPECT_EQ(keys[k].constant, k);
    for (uint32 k = 8193; k <= 8232; ++k)
        EXPECT_EQ(keys[k - 8193 + 75].constant, k) << keys[k - 8193 + 75].text;
    EXPECT_EQ(ItemUID::str2key("generic_keys_end"), 4095u);
    EXPECT_EQ(ItemUID::str2key("num_start"), 8192u);
    EXPECT_EQ(ItemUID::str2key("num_end"), 12287u);
    EXPECT_EQ(OSTREL_KEY_PORT, 34u);
    EXPECT_EQ(OSTREL_KEY_EXEC_CTX_ID, 8206u);
    EXPECT_EQ(OSTREL_KEY_HW_BITMAPS, 72u);
    EXPECT_EQ(OSTREL_KEY_WIDTH, 8232u);
}

TEST(StockKeys, TheMapStartsWithExactlyTheStockKeys)
{
    std::map<std::string, uint32> const stock = {
// clang-format off
#define STOCK(suffix, text, number) {text, OSTREL_KEY_##suffix},
        // clang-format on
        OSTREL_STOCK_KEYS(STOCK)
#undef STOCK
    };
    EXPECT_EQ(kMapAtStart, stock);
}

TEST(StockKeys, LookUpIsExactAndKeyTextFallsBackToFirstEntry)
{
    EXPECT_EQ(ItemUID::str2key("na"), 0u);
    EXPECT_EQ(ItemUID::str2key("no_such_key_text"), 0u);
    EXPECT_EQ(ItemUID::str2key("Port"), 0u);
    EXPECT_EQ(ItemUID::str2key("port"), 34u);
    EXPECT_STREQ(ItemUID::key2str(34), "port");
    EXPECT_STREQ(ItemUID::key2str(8232), "width");
    EXPECT_STREQ(ItemUID::key2str(99999), "active_input");
}

TEST(StockKeys, IntegerRuleExcludesTheMarkers)
{
    struct {
        uint32 key;
        bool integer;
    } const cases[] = {{0, false},   {34, false},  {4095, false}, {8192, false},
                       {8193, true}, {8232, true}, {12286, true}, {12287, false}};
    for (auto const& c : cases)
        EXPECT_EQ(ItemUID::isInteger(c.key), c.integer) << c.key;
}

TEST_F(KeyMapTest, GenerateKeyNumbersByMapSize)
{
    EXPECT_EQ(ItemUID::generateKey("brand_new_key"), 116u);
    EXPECT_EQ(ItemUID::str2key("brand_new_key"), 116u);
    /* A second call for the same text inserts nothing but still answers
     * the size the map had. */
    EXPECT_EQ(ItemUID::generateKey("brand_new_key"), 117u);
    EXPECT_EQ(ItemUID::str2key("brand_new_key"), 116u);
    EXPECT_EQ(ostrel_key_map.size(), 117u);
    EXPECT_EQ(ItemUID::generateKey("another_key"), 117u);
}

TEST_F(KeyMapTest, AddCustomKeyMapKeepsExistingNumbers)
{
    std::map<std::string, uint32> custom = {{"width", 5}, {"custom_integer", 9000}};
    ItemUID::addCustomKeyMap(custom);
    EXPECT_EQ(ItemUID::str2key("width"), 8232u);
    EXPECT_EQ(ItemUID::str2key("custom_integer"), 9000u);
    EXPECT_TRUE(ItemUID::isInteger(ItemUID::str2key("custom_integer")));
    std::map<std::string, uint32> empty;
    ItemUID::addCustomKeyMap(empty);
    EXPECT_EQ(ostrel_key_map.size(), 117u);
}

TEST_F(KeyMapTest, CopyAndGetReplaceWholeMaps)
{
    std::map<std::string, uint32> out = {{"stale", 1}};
    getOstrelKeys(out);
    EXPECT_EQ(out, kMapAtStart);
    EXPECT_EQ(out.count("stale"), 0u);

    std::map<std::string, uint32> small = {{"zeta", 3}, {"alpha", 7}};
    copyOstrelKeys(small);
    EXPECT_EQ(ostrel_key_map, small);
    EXPECT_EQ(ItemUID::str2key("port"), 0u);
    /* Numbering restarts at the map size, moved past numbers in use. */
    EXPECT_EQ(ItemUID::generateKey("beta"), 2u);
    EXPECT_EQ(ItemUID::generateKey("gamma"), 4u) << "the size is 3, but zeta holds 3";
    EXPECT_STREQ(ItemUID::key2str(34), "alpha");

    /* Copying the global map onto itself changes nothing. */
    copyOstrelKeys(ostrel_key_map);
    getOstrelKeys(ostrel_key_map);
    EXPECT_EQ(ostrel_key_map.size(), 4u);
}

TEST_F(KeyMapTest, NewKeysNeverShareANumberOrBecomeIntegers)
{
    /* A map grown to the integer range: the next new text would be numbered
     * 8193 (active_input's key, an integer key). */
    std::map<std::string, uint32> big = kMapAtStart;
    for (uint32 i = 0; big.size() < 8193; ++i)
        big.emplace("filler_" + std::to_string(i), 20000 + i);
    copyOstrelKeys(big);
    uint32 const key = ItemUID::generateKey("late_name");
    EXPECT_FALSE(ItemUID::isInteger(key));
    EXPECT_GT(key, OSTREL_KEY_NUM_END);
    EXPECT_STREQ(ItemUID::key2str(key), "late_name");
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_ACTIVE_INPUT), "active_input");
    /* 20000.. are taken by the fillers. */
    std::map<std::string, uint32> more = {{"filler_x", 12288}};
    ItemUID::addCustomKeyMap(more);
    uint32 const next = ItemUID::generateKey("later_name");
    EXPECT_NE(next, 12288u);
    EXPECT_NE(next, key);
    EXPECT_FALSE(ItemUID::isInteger(next));
}

TEST_F(KeyMapTest, NewKeysFollowTheNumberingRuleAcrossTakenNumbersAndTheIntegerRange)
{
    /* A map just below the integer range, with numbers taken around it and
     * past it; each new key must be what the rule gives, worked out here by
     * the plain walk the rule describes. */
    std::map<std::string, uint32> start = kMapAtStart;
    for (uint32 i = 0; start.size() < 8150; ++i)
        start.emplace("filler_" + std::to_string(i), 20000 + i);
    for (uint32 number : {8150u, 8151u, 8153u, 8191u, 12288u, 12289u, 12291u, 12300u})
        start.emplace("taken_" + std::to_string(number), number);
    copyOstrelKeys(start);

    std::set<uint32> used;
    for (auto const& entry : start)
        used.insert(entry.second);
    for (int i = 0; i < 200; ++i) {
        uint32 expected = static_cast<uint32>(ostrel_key_map.size());
        while (used.count(expected) != 0 || (expected >= OSTREL_KEY_NUM_START && expected <= OSTREL_KEY_NUM_END))
            ++expected;
        std::string const text = "generated_" + std::to_string(i);
        ASSERT_EQ(ItemUID::generateKey(text), expected) << text;
        used.insert(expected);
        EXPECT_STREQ(ItemUID::key2str(expected), text.c_str());
    }
}

TEST_F(KeyMapTest, KeyTextIsTheFirstTextInTextOrderHoldingTheNumber)
{
    std::map<std::string, uint32> custom = {{"aaa_port", OSTREL_KEY_PORT}, {"zzz_format", OSTREL_KEY_FORMAT}};
    ItemUID::addCustomKeyMap(custom);
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_PORT), "aaa_port");
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_FORMAT), "format");
    EXPECT_EQ(ItemUID::str2key("port"), OSTREL_KEY_PORT);
    EXPECT_EQ(ItemUID::str2key("zzz_format"), OSTREL_KEY_FORMAT);
}

TEST_F(KeyMapTest, EditsMadeDirectlyToTheMapAreSeen)
{
    /* The map is exported: hosts may write to it without the library. */
    ASSERT_STREQ(ItemUID::key2str(OSTREL_KEY_PORT), "port");
    ostrel_key_map.emplace("direct_entry", 117);
    EXPECT_STREQ(ItemUID::key2str(117), "direct_entry");
    EXPECT_EQ(ItemUID::generateKey("after_direct"), 118u) << "117 is the size, and taken";

    /* Same size, one text swapped for another under the same number. */
    ostrel_key_map.erase("port");
    ostrel_key_map.emplace("harbour", OSTREL_KEY_PORT);
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_PORT), "harbour");

    ostrel_key_map.clear();
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_PORT), "");
    EXPECT_EQ(ItemUID::generateKey("alone"), 0u);
    EXPECT_STREQ(ItemUID::key2str(0), "alone");
}

namespace {

/* A settings document of one node named `name`, loaded from memory. */
Tree loadNamed(std::string const& name)
{
    return parseText("<graph_settings><" + name + " width=\"1\"/></graph_settings>");
}

} // namespace

TEST_F(KeyMapTest, HostEditsThatChangeTheSizeReachEveryLookUp)
{
    ASSERT_EQ(ItemUID::str2key("port"), OSTREL_KEY_PORT);
    ostrel_key_map.emplace("host_text", 5000);
    EXPECT_EQ(ItemUID::str2key("host_text"), 5000u);
    EXPECT_STREQ(ItemUID::key2str(5000), "host_text");

    ostrel_key_map.erase("port");
    EXPECT_EQ(ItemUID::str2key("port"), 0u);
    auto const root = loadNamed("port");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getDescendant(OSTREL_KEY_PORT), nullptr) << "the erased text must not keep its number";
    uint32 const renumbered = ItemUID::str2key("port");
    EXPECT_NE(renumbered, 0u);
    EXPECT_NE(renumbered, OSTREL_KEY_PORT);
    EXPECT_NE(root->getDescendant(renumbered), nullptr);

    /* Numbers changed in place, then the size: all of it is seen. */
    ostrel_key_map["port"] = OSTREL_KEY_PORT;
    ostrel_key_map["host_text"] = 5001;
    ostrel_key_map.erase("tpg");
    EXPECT_EQ(ItemUID::str2key("port"), OSTREL_KEY_PORT);
    EXPECT_EQ(ItemUID::str2key("host_text"), 5001u);
    EXPECT_EQ(ItemUID::str2key("tpg"), 0u);
    EXPECT_STREQ(ItemUID::key2str(5001), "host_text");
}

TEST_F(KeyMapTest, TextsAHostAddsWithoutChangingTheSizeAreFoundInTheMap)
{
    ostrel_key_map.erase("tpg");
    ostrel_key_map.emplace("harbour", OSTREL_KEY_PORT);
    std::size_t const size = ostrel_key_map.size();
    EXPECT_EQ(ItemUID::str2key("harbour"), OSTREL_KEY_PORT);
    EXPECT_EQ(ItemUID::generateKey("harbour"), size) << "present: nothing is added";
    /* A load interns element names: the host's number, not a new one. */
    auto const root = loadNamed("harbour");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getDescendant(OSTREL_KEY_PORT), nullptr);
    EXPECT_EQ(ostrel_key_map.size(), size);
    EXPECT_EQ(ostrel_key_map.at("harbour"), OSTREL_KEY_PORT);

    /* Copying the map onto itself brings the library's index up to date
     * with any edit. */
    copyOstrelKeys(ostrel_key_map);
    EXPECT_EQ(ItemUID::str2key("tpg"), 0u);
    EXPECT_EQ(ItemUID::str2key("harbour"), OSTREL_KEY_PORT);
}

TEST(ItemUIDPath, SplitsAtColonsLikeLineReading)
{
    struct {
        const char* path;
        std::vector<uint32> keys;
        const char* text;
        // clang-format off
    } const cases[] = {
        {"port:format", {34, 16}, "port.format"},
        {"unknown_a::unknown_b", {0, 0, 0}, "na.na.na"},
        {":port", {0, 34}, "na.port"},
        {"port:", {34}, "port"},
        {"", {}, ""},
        {"port :format", {0, 16}, "na.format"},
        {"node:port:width", {30, 34, 8232}, "node.port.width"},
    };
    // clang-format on
    for (auto const& c : cases) {
        ItemUID const uid(c.path);
        EXPECT_EQ(uid.keys(), c.keys) << c.path;
        EXPECT_EQ(uid.toString(), c.text) << c.path;
    }
}

TEST(ItemUIDValue, BuildsOrdersAndKeysAMap)
{
    ItemUID uid({OSTREL_KEY_APPLY, OSTREL_KEY_PORT});
    uid.push_back(OSTREL_KEY_WIDTH);
    ASSERT_EQ(uid.size(), 3u);
    EXPECT_EQ(uid[1], OSTREL_KEY_PORT);
    EXPECT_EQ(uid.back(), OSTREL_KEY_WIDTH);
    EXPECT_TRUE(ItemUID().empty());

    std::map<ItemUID, std::string> search;
    search[ItemUID("sensor:mode_id")] = "2";
    search[ItemUID("key")] = "3";
    search[ItemUID({OSTREL_KEY_KEY})] = "4";
    EXPECT_EQ(search.size(), 2u);
    EXPECT_EQ(search[ItemUID("key")], "4");
    EXPECT_TRUE(ItemUID("port") < ItemUID("port:format"));
    EXPECT_FALSE(ItemUID("port:format") < ItemUID("port"));
}
