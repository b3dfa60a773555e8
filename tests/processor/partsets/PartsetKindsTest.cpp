/*
 * Checks the seven partsets: Grain and Tracking, then one per voice, each with a kind, a title, an
 * anchor and elements that pair an attribute name with a parameter index. The definitions are
 * compared with hand-written lists. Voice partsets must hold only their voice's 12 sound rows, and
 * no index may appear in two partsets. registerAll must send the three kinds' factory resources
 * before the seven ids. A PartsetRegistry filled through registerWith must return matching
 * descriptors.
 */
#include "processor/partsets/PartsetKinds.h"

#include "processor/params/ParameterIndex.h"
#include "processor/params/ParameterTable.h"
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
struct Expected
{
    // The partset's position in getPartsets.
    int id;
    const char* kind;
    const char* title;
    int x, y;
    std::vector<std::pair<const char*, const char*>> elements; // attribute, parameter id
};

// Attribute, then the parameter's base name; the voice number follows the base name.
const std::vector<std::pair<const char*, const char*>> voiceElements {
    { "Volume", "WetVolume" },      { "Pan", "Pan" },
    { "Resonance", "FltrRes" },     { "Cutoff", "FltrCutoff" },
    { "FilterType", "FilterType" }, { "DiatonicTranspose", "DiatonicTune" },
    { "LinearTranspose", "Tune" },  { "ShiftMode", "ShiftMode" },
    { "Feedback", "Feedback" },     { "SyncTime", "SyncTime" },
    { "DelayTime", "DelayTime" },   { "On", "On" },
};

// Rebuilds a row's name from its definition: base name plus its number when that is not negative,
// e.g. On with 4 gives On4.
std::string parameterId (int index)
{
    const auto& d = getParameterDefinition (index);
    return d.baseName + (d.number >= 0 ? std::to_string (d.number) : std::string());
}

// Logs each registrar call as a string, so both order and arguments compare as one vector.
struct Recorder : PartsetRegistrar
{
    void setFactoryPartsets (const PartsetKindDefinition& kind) override
    {
        calls.push_back (std::string ("kind ") + kind.kindName + " " + kind.factoryResource);
    }
    void registerPartset (const PartsetDefinition& partset) override
    {
        calls.push_back ("partset " + std::to_string (partset.id));
    }
    std::vector<std::string> calls;
};
} // namespace

TEST (PartsetKindsTest, SevenPartsetsWithTheirElementsInOrder)
{
    std::vector<Expected> expected {
        { 0,
          "Grain",
          "Grain",
          360,
          190,
          { { "Envelope", "GrainShape" }, { "Range", "GrainRange" }, { "Size", "GrainSize" } } },
        { 1,
          "Tracking",
          "Tracking",
          260,
          190,
          { { "Speed", "TrackSpeed" }, { "LP", "TrackLP" }, { "HP", "TrackHP" }, { "Channel", "TrackChannel" } } },
    };
    for (int v = 1; v <= 5; ++v)
        expected.push_back ({ 1 + v, "Voice", nullptr, 445, 95, voiceElements });
    const std::string titles[] = { "Voice 1", "Voice 2", "Voice 3", "Voice 4", "Voice 5" };

    const auto& partsets = PartsetKinds::getPartsets();
    ASSERT_EQ (partsets.size(), 7u);
    ASSERT_EQ (PartsetKinds::numPartsets, 7);
    for (size_t i = 0; i < partsets.size(); ++i)
    {
        const auto& p = partsets[i];
        const auto& e = expected[i];
        SCOPED_TRACE (p.id);
        EXPECT_EQ (p.id, e.id);
        EXPECT_STREQ (p.kindName, e.kind);
        EXPECT_EQ (std::string (p.title), e.title != nullptr ? std::string (e.title) : titles[i - 2]);
        EXPECT_EQ (p.anchorX, e.x);
        EXPECT_EQ (p.anchorY, e.y);
        ASSERT_EQ (p.elements.size(), e.elements.size());
        for (size_t k = 0; k < p.elements.size(); ++k)
        {
            EXPECT_STREQ (p.elements[k].attributeName, e.elements[k].first);
            // Partset 2 holds voice 1, so the suffix is id - 1, e.g. WetVolume3 in partset 4.
            const auto suffix = p.id >= 2 ? std::to_string (p.id - 1) : std::string();
            EXPECT_EQ (parameterId (p.elements[k].parameterIndex), e.elements[k].second + suffix);
        }
    }
}

TEST (PartsetKindsTest, VoicePartsetsHoldOnlyTheirVoicesSoundParameters)
{
    for (int v = 0; v < 5; ++v)
    {
        SCOPED_TRACE (v);
        const auto& partset = PartsetKinds::getPartsets()[static_cast<size_t> (2 + v)];
        const auto indices = PartsetKinds::getParameterIndices (partset);
        const std::set<int> got (indices.begin(), indices.end());
        std::set<int> wanted;
        for (int k = 1; k <= 12; ++k)
            wanted.insert (26 * v + k);
        EXPECT_EQ (got, wanted);
        EXPECT_EQ (indices.size(), 12u);
    }
    // Voice 4 is partset 5: indices 79 to 90 and none of its modulation.
    const auto voice4 = PartsetKinds::getParameterIndices (PartsetKinds::getPartsets()[5]);
    EXPECT_EQ (*std::min_element (voice4.begin(), voice4.end()), 79);
    EXPECT_EQ (*std::max_element (voice4.begin(), voice4.end()), 90);
}

TEST (PartsetKindsTest, NoParameterBelongsToTwoPartsetsAndNoneToModulation)
{
    // GrainSize to GrainShape and TrackChannel to TrackSpeed; DryVolume (158), TrackKey and
    // TrackScale belong to no partset.
    const std::set<int> grainAndTracking { 155, 156, 157, 159, 160, 161, 162 };
    std::set<int> seen;
    for (const auto& partset : PartsetKinds::getPartsets())
        for (int index : PartsetKinds::getParameterIndices (partset))
        {
            // insert returns false for an index already taken by an earlier partset.
            EXPECT_TRUE (seen.insert (index).second) << index;
            if (ParameterIndex::isVoiceParameter (index))
                EXPECT_LE (static_cast<int> (ParameterIndex::voiceParameterOf (index)),
                           static_cast<int> (VoiceParameter::wetVolume));
            else
                EXPECT_TRUE (grainAndTracking.count (index) == 1) << index;
        }
    // 3 grain, 4 tracking and 12 per voice.
    EXPECT_EQ (seen.size(), 3u + 4u + 5u * 12u);
}

TEST (PartsetKindsTest, RegistersFactoryListsBeforeTheSevenIds)
{
    Recorder recorder;
    PartsetKinds::registerAll (recorder);
    const std::vector<std::string> expected {
        "kind Grain plugin/grain.xml",
        "kind Tracking plugin/tracking.xml",
        "kind Voice plugin/voice.xml",
        "partset 0",
        "partset 1",
        "partset 2",
        "partset 3",
        "partset 4",
        "partset 5",
        "partset 6",
    };
    EXPECT_EQ (recorder.calls, expected);
}

namespace
{
// Answers every query with an empty string or false.
struct NoFileSystem : filesystem::FileSystem
{
    juce::String getDataFolder (const juce::String&) const override { return {}; }
    bool isDirectory (const juce::String&) const override { return false; }
    juce::String resolve (const juce::String&) const override { return {}; }
    juce::String getPathWithoutExtension (const juce::String&) const override { return {}; }
};
} // namespace

TEST (PartsetKindsTest, RegistryHoldsTheSevenIdsWithTheirKindsAndParameters)
{
    NoFileSystem fileSystem;
    PartsetRegistry registry (nullptr, fileSystem);
    PartsetKinds::registerWith (registry);

    ASSERT_EQ (registry.size(), 7);
    const char* kinds[] = { "Grain", "Tracking", "Voice", "Voice", "Voice", "Voice", "Voice" };
    for (int id = 0; id < 7; ++id)
    {
        SCOPED_TRACE (id);
        const auto& descriptor = registry.getDescriptor (id);
        EXPECT_EQ (descriptor.id, id);
        EXPECT_EQ (descriptor.kindName, juce::String (kinds[id]));
        EXPECT_EQ (descriptor.parameterIndices,
                   PartsetKinds::getParameterIndices (PartsetKinds::getPartsets()[static_cast<size_t> (id)]));
    }
    // Descriptors keep element order, not index order: Envelope, Range, Size give 157, 156, 155,
    // and voice 4 runs from Volume at 90 down to On at 79.
    EXPECT_EQ (registry.getDescriptor (0).parameterIndices, (std::vector<int> { 157, 156, 155 }));
    EXPECT_EQ (registry.getDescriptor (1).parameterIndices, (std::vector<int> { 162, 161, 160, 159 }));
    EXPECT_EQ (registry.getDescriptor (5).parameterIndices,
               (std::vector<int> { 90, 89, 88, 87, 86, 85, 84, 83, 82, 81, 80, 79 }));
    // Ids run 0 to 6, so 7 throws.
    EXPECT_THROW (registry.getDescriptor (7), std::runtime_error);
}
