/*
 * Checks that the plug-in's processBlock allocates no heap memory, both on the parameter defaults
 * and on the busy scene. Each run first plays 400 uncounted blocks of a sine, then counts
 * allocations over 400 more, in which NaNs and overflowing samples appear now and then and two
 * mapped controllers move parameters from the audio thread before every block.
 */
#include "processor/PluginProcess.h"
#include "processor/params/ParameterIndex.h"
#include "tests/engine/alloc/AllocationCounter.h"
#include "tests/processor/EchoScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using P = ParameterIndex;
using V = VoiceParameter;

// A named parameter set for the suite; busy chooses whether the busy scene is applied on top of
// the defaults.
struct Scene
{
    const char* name;
    bool busy;
};

class PluginProcessAllocation : public ::testing::TestWithParam<Scene>
{};

TEST_P (PluginProcessAllocation, ProcessingAllocatesNothing)
{
    PluginProcess process;
    process.setPlayConfigDetails (2, 2, 44100.0, 128);
    process.prepareToPlay (44100.0, 128);
    if (GetParam().busy)
        echo_scenes::applyBusy ([&] (int index, float value) { process.setValueNotifyingHost (index, value); });

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const auto fill = [&] (int block) {
        for (int i = 0; i < 128; ++i)
        {
            const float x = 0.3f * std::sin (0.05f * static_cast<float> (block * 128 + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
    };
    for (int block = 0; block < 400; ++block) // past the first grains and every glide
    {
        fill (block);
        process.processBlock (buffer, midi);
    }

    // Only allocations made inside this lambda are counted, so preparation and warm-up may
    // allocate freely.
    const long allocations = allocation_counter::countDuring ([&] {
        for (int block = 0; block < 400; ++block)
        {
            fill (block);
            // Now and then a NaN, or a level that overflows inside and so resets the modules.
            if (block % 50 == 7)
                buffer.setSample (0, 5, std::nanf (""));
            // With a period of 50, each of these bad inputs arrives 8 times in the 400 counted
            // blocks.
            if (block % 50 == 31)
                buffer.setSample (1, 9, 3.0e38f);
            // A mapped controller moving a few parameters from the audio thread, as MIDI would.
            process.mappedControllerChanged (block % 128, P::voice (block % 5, V::feedback),
                                             0.1f + 0.001f * static_cast<float> (block));
            // The controller's sample time, block % 64 here and block % 128 above, always falls
            // within the 128-sample block.
            process.mappedControllerChanged (block % 64, P::voice (0, V::fltrCutoff),
                                             static_cast<float> (block % 100) / 100.0f);
            process.processBlock (buffer, midi);
        }
    });
    EXPECT_EQ (allocations, 0);
}

INSTANTIATE_TEST_SUITE_P (Scenes, PluginProcessAllocation,
                          ::testing::Values (Scene { "defaults", false }, Scene { "busy", true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
