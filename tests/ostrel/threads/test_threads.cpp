/* Independent trees on different threads: four threads each load their own
 * copy of the bundled sample (two plain, two gzip), search every settings
 * node and build its result graph, all at once and from a key map reset to
 * the stock keys, so that the four loads intern the sample's names against
 * each other. Each thread must end with what the same work gives when done
 * one run after another. Built with -DOSTREL_TSAN=ON, ThreadSanitizer
 * watches the same run for races in the library's process-wide tables. */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include <ostrel/ostrel.h>

using namespace Ostrel;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 3;

std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(std::string const& path, std::string const& bytes, bool gzip)
{
    if (gzip) {
        gzFile const file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
        EXPECT_EQ(gzclose(file), Z_OK);
    } else {
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

/* A tree as text, by key texts rather than numbers: the numbers new names
 * get depend on which load interned them first. Items under one text keep
 * their order, items under different texts are put in text order. */
void describe(GraphConfigNode const& node, std::string const& indent, std::ostringstream& out)
{
    std::vector<std::pair<std::string, GraphConfigItem const*>> items;
    for (auto const& entry : node)
        items.emplace_back(ItemUID::key2str(entry.first), entry.second);
    std::stable_sort(items.begin(), items.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (auto const& item : items) {
        out << indent << item.first;
        if (item.second->type == ITEM_INT_ATTRIBUTE) {
            int32_t value = static_cast<GraphConfigIntAttribute const*>(item.second)->value;
            out << " = " << value << '\n';
        } else if (item.second->type == ITEM_STR_ATTRIBUTE) {
            out << " = \"" << static_cast<GraphConfigStrAttribute const*>(item.second)->value << "\"\n";
        } else if (item.second->type == ITEM_NODE) {
            out << " {\n";
            describe(*static_cast<GraphConfigNode const*>(item.second), indent + "  ", out);
            out << indent << "}\n";
        } else {
            out << " (type " << item.second->type << ")\n";
        }
    }
}

std::string describe(IGraphConfig const* tree)
{
    auto const* node = dynamic_cast<GraphConfigNode const*>(tree);
    if (!node)
        return "(none)";
    std::ostringstream out;
    describe(*node, "", out);
    return out.str();
}

/* Everything one camera does with its own files, as text. */
std::string runCamera(std::string const& descriptorPath, std::string const& settingsPath)
{
    std::ostringstream out;
    IGraphConfig* descriptor = nullptr;
    IGraphConfig* settings = nullptr;
    OstrelParser parser;
    parser.parseOstrelXmlFile(descriptorPath.c_str(), &descriptor);
    parser.parseOstrelXmlFile(settingsPath.c_str(), &settings);
    std::unique_ptr<IGraphConfig> const ownDescriptor(descriptor);
    std::unique_ptr<IGraphConfig> const ownSettings(settings);
    if (!descriptor || !settings)
        return "load failed";
    out << describe(descriptor) << describe(settings);

    GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor);
    manager.setGraphSettings(settings);
    out << "valid " << manager.validateSettingsAgainstDescriptor() << '\n';
    for (int key = 1; key <= 7; ++key) {
        std::vector<IGraphConfig*> found;
        out << "query " << key << ' ' << manager.queryGraphs({{ItemUID("key"), std::to_string(key)}}, found, true)
            << ' ' << found.size() << '\n';
        if (found.size() != 1)
            continue;
        IGraphConfig* graph = nullptr;
        out << "build " << manager.createGraph(found.front(), &graph) << '\n' << describe(graph);
        GraphQueryManager::destroyGraph(graph);
    }
    return out.str();
}

class TwoCameras : public ::testing::Test {
protected:
    void SetUp() override
    {
        getOstrelKeys(mStock);
        char pattern[] = "/tmp/ostrel_threads_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
        std::string const descriptor = readFile(OSTREL_SAMPLE_DATA_DIR "/graph_descriptor.xml");
        std::string const settings = readFile(OSTREL_SAMPLE_DATA_DIR "/graph_settings.xml");
        ASSERT_FALSE(descriptor.empty());
        ASSERT_FALSE(settings.empty());
        for (int i = 0; i < kThreads; ++i) {
            bool const gzip = i % 2 == 1;
            std::string const stem = mDirectory + "/camera" + std::to_string(i);
            mFiles.emplace_back(stem + "_descriptor.xml" + (gzip ? ".gz" : ""),
                                stem + "_settings.xml" + (gzip ? ".gz" : ""));
            writeFile(mFiles.back().first, descriptor, gzip);
            writeFile(mFiles.back().second, settings, gzip);
        }
    }

    void TearDown() override
    {
        copyOstrelKeys(mStock);
        for (auto const& files : mFiles) {
            unlink(files.first.c_str());
            unlink(files.second.c_str());
        }
        rmdir(mDirectory.c_str());
    }

    std::map<std::string, uint32> mStock;
    std::string mDirectory;
    std::vector<std::pair<std::string, std::string>> mFiles;
};

} // namespace

TEST_F(TwoCameras, FourThreadsGetWhatOneAfterTheOtherGets)
{
    std::vector<std::string> sequential;
    for (auto const& files : mFiles)
        sequential.push_back(runCamera(files.first, files.second));
    ASSERT_NE(sequential[0].find("query 7 0 1\nbuild 0"), std::string::npos) << sequential[0].substr(0, 2000);
    for (int i = 1; i < kThreads; ++i)
        ASSERT_EQ(sequential[i], sequential[0]) << "plain and gzip copies load alike";

    /* Start again from the stock keys, so that the threads add the sample's
     * names to the map at the same time; they start together, and do it a
     * few times over, so that their loads overlap. */
    for (int round = 0; round < kRounds; ++round) {
        copyOstrelKeys(mStock);
        std::vector<std::string> parallel(kThreads);
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                parallel[i] = runCamera(mFiles[i].first, mFiles[i].second);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < kThreads; ++i)
            EXPECT_EQ(parallel[i], sequential[i]) << "round " << round << ", thread " << i;
    }
    /* Every name the threads added went in once, under a number of its own. */
    std::map<uint32, std::string> taken;
    for (auto const& entry : mStock)
        taken.emplace(entry.second, entry.first);
    EXPECT_GT(ostrel_key_map.size(), mStock.size());
    for (auto const& entry : ostrel_key_map) {
        if (mStock.count(entry.first) != 0)
            continue;
        auto const added = taken.emplace(entry.second, entry.first);
        EXPECT_TRUE(added.second) << entry.first << " shares " << entry.second << " with " << added.first->second;
    }
}

/* A host may free a tree on another thread than the one that loaded it:
 * each loader hands its trees, described first, to the thread of the next
 * camera, which frees them while the loaders go on loading. Every tree
 * reads as the sequential load's did. */
TEST_F(TwoCameras, TreesFreedOnAnotherThreadThanTheirLoad)
{
    std::vector<std::string> expected;
    for (auto const& files : mFiles) {
        OstrelParser parser;
        IGraphConfig* tree = nullptr;
        parser.parseOstrelXmlFile(files.first.c_str(), &tree);
        expected.push_back(describe(tree));
        delete tree;
    }
    ASSERT_NE(expected[0], "(none)");

    std::vector<std::mutex> locks(kThreads);
    std::vector<std::vector<IGraphConfig*>> handedOver(kThreads);
    std::vector<std::vector<std::string>> seen(kThreads);
    /* Frees what the previous camera handed over so far; true if it freed any. */
    auto const freeHandedOver = [&](int i) {
        std::vector<IGraphConfig*> mine;
        {
            std::lock_guard<std::mutex> const hold(locks[i]);
            mine.swap(handedOver[i]);
        }
        for (IGraphConfig* tree : mine)
            delete tree;
        return !mine.empty();
    };
    std::atomic<int> loading{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            int const next = (i + 1) % kThreads;
            for (int round = 0; round < kRounds * 4; ++round) {
                OstrelParser parser;
                IGraphConfig* tree = nullptr;
                parser.parseOstrelXmlFile(mFiles[i].first.c_str(), &tree);
                seen[i].push_back(describe(tree));
                {
                    std::lock_guard<std::mutex> const hold(locks[next]);
                    handedOver[next].push_back(tree);
                }
                freeHandedOver(i);
            }
            loading.fetch_sub(1);
            while (freeHandedOver(i) || loading.load() > 0)
                std::this_thread::yield();
            freeHandedOver(i);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        for (std::string const& text : seen[i])
            EXPECT_EQ(text, expected[i]) << "thread " << i;
}
