/* The bundled sample files loaded into a query manager, result graphs
 * built from their settings, and the resolution records the kernel tests
 * compare. */
#ifndef OSTREL_TESTS_SAMPLE_GRAPHS_H
#define OSTREL_TESTS_SAMPLE_GRAPHS_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"

struct GraphDeleter {
    void operator()(Ostrel::IGraphConfig* graph) const { Ostrel::GraphQueryManager::destroyGraph(graph); }
};
using ResultGraph = std::unique_ptr<Ostrel::IGraphConfig, GraphDeleter>;

/* A record as text, copied out of the dump's shared buffer. */
inline std::string text(vo_isp_vorn_resolution_info const& info) { return Ostrel::VornTamsuUtils::resInfoToStr(info); }

/* A resolution record: input size and crop, output size, no output crop. */
inline vo_isp_vorn_resolution_info resolutionRecord(int iw, int ih, vo_rectangle crop, int ow, int oh)
{
    vo_isp_vorn_resolution_info record{};
    record.input_width = iw;
    record.input_height = ih;
    record.input_crop = crop;
    record.output_width = ow;
    record.output_height = oh;
    return record;
}

class SampleGraphs : public ::testing::Test {
protected:
    /* Loads data/<descriptor> and data/<settings> into mManager. */
    void loadSample(char const* descriptorFile, char const* settingsFile)
    {
        Ostrel::IGraphConfig* descriptor = nullptr;
        Ostrel::IGraphConfig* settings = nullptr;
        Ostrel::OstrelParser parser;
        parser.parseOstrelXmlFile((std::string(OSTREL_SAMPLE_DATA_DIR "/") + descriptorFile).c_str(), &descriptor);
        parser.parseOstrelXmlFile((std::string(OSTREL_SAMPLE_DATA_DIR "/") + settingsFile).c_str(), &settings);
        mDescriptor.reset(descriptor);
        mSettings.reset(settings);
        ASSERT_NE(mDescriptor, nullptr);
        ASSERT_NE(mSettings, nullptr);
        mManager.setGraphDescriptor(descriptor);
        mManager.setGraphSettings(settings);
    }

    /* The result graph of the settings whose `key` is `key`; the build must
     * succeed without a single error message. */
    ResultGraph build(int key)
    {
        std::vector<Ostrel::IGraphConfig*> found;
        EXPECT_EQ(mManager.queryGraphs({{Ostrel::ItemUID("key"), std::to_string(key)}}, found, true), OSTREL_OK);
        EXPECT_EQ(found.size(), 1u) << "settings key " << key;
        if (found.size() != 1)
            return nullptr;
        LogCapture log;
        Ostrel::IGraphConfig* graph = nullptr;
        EXPECT_EQ(mManager.createGraph(found.front(), &graph), OSTREL_OK) << "settings key " << key;
        ResultGraph result(graph);
        for (auto const& message : log.all())
            EXPECT_NE(message.level, VO_LOG_COMMON_ERROR) << "settings key " << key << ": " << message.text;
        return result;
    }

    std::unique_ptr<Ostrel::IGraphConfig> mDescriptor;
    std::unique_ptr<Ostrel::IGraphConfig> mSettings;
    Ostrel::GraphQueryManager mManager;
};

#endif
