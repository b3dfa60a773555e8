/*
 * Tests FactoryPresets, which holds a bank's XML text and hands out the parsed bank and its
 * programs by number. Concurrent callers must all get the same bank element, and programs count
 * from 1, so 0 and numbers past the last give an empty name or null. Empty or unparsable text
 * gives no bank.
 */
#include "storage/presets/FactoryPresets.h"
#include "tests/storage/presets/PresetTestFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (FactoryPresets, ParsesOnceAndNumbersProgramsFromOne)
{
    FactoryPresets factory (preset_testing::makeBank (133)->toString());
    std::vector<const juce::XmlElement*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&, i] { seen[i] = factory.getBank(); });
    for (auto& t : threads)
        t.join();

    ASSERT_NE (seen[0], nullptr);
    for (const auto* bank : seen)
        EXPECT_EQ (bank, seen[0]);

    EXPECT_EQ (factory.getNumPresets(), 133);
    EXPECT_EQ (factory.getName (1), "P1");
    EXPECT_EQ (factory.getName (133), "P133");
    EXPECT_EQ (factory.getName (0), "");
    EXPECT_EQ (factory.getPreset (41)->getStringAttribute ("Name"), "P41");
    EXPECT_EQ (factory.getPreset (134), nullptr);
}

TEST (FactoryPresets, EmptyOrBrokenTextGivesNoBank)
{
    // A second call on empty text still gives nothing.
    FactoryPresets empty ({});
    EXPECT_EQ (empty.getBank(), nullptr);
    EXPECT_EQ (empty.getBank(), nullptr);
    EXPECT_EQ (empty.getNumPresets(), 0);

    FactoryPresets broken ("<Bank><Program>");
    EXPECT_EQ (broken.getBank(), nullptr);
    EXPECT_EQ (broken.getPreset (1), nullptr);
}
