// Prints a fingerprint of the whole processor's output over fixed scenes: the defaults, every voice
// busy in host blocks of 128 and of irregular sizes, and the busy scene under automation of random
// parameters. An optimisation that keeps the sound keeps every line of it; compare a run before
// and after the change.

#include "processor/PluginProcess.h"
#include "tests/processor/EchoScenes.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace
{
constexpr double rate = 44100.0;
constexpr int maxBlock = 512;

struct Fingerprint
{
    uint64_t hash = 1469598103934665603ull;

    void add (const juce::AudioBuffer<float>& buffer, int n) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                uint32_t bits;
                const float value = buffer.getSample (ch, i);
                std::memcpy (&bits, &value, sizeof bits);
                for (int b = 0; b < 4; ++b)
                {
                    hash ^= (bits >> (8 * b)) & 0xffu;
                    hash *= 1099511628211ull;
                }
            }
    }
};

enum class Scene
{
    defaults,
    busy,
    busyIrregular,
    busyAutomated
};

uint64_t render (Scene scene, int blocks)
{
    // The grains' lengths come from JUCE's system generator, whose seed cannot be set; a copy of a
    // seeded generator puts it in a known state.
    juce::Random::getSystemRandom() = juce::Random (5);
    PluginProcess process;
    process.resetToDefaultState();
    process.setPlayConfigDetails (2, 2, rate, maxBlock);
    process.prepareToPlay (rate, maxBlock);
    const auto set = [&] (int index, float value) { process.setValueNotifyingHost (index, value); };
    if (scene != Scene::defaults)
        echo_scenes::applyBusy (set);

    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f), unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> sizes (1, maxBlock), parameters (0, ParameterIndex::count - 1);
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    Fingerprint fingerprint;
    for (int b = 0; b < blocks; ++b)
    {
        const int n = scene == Scene::busyIrregular ? sizes (random) : 128;
        if (scene == Scene::busyAutomated && b % 8 == 0)
            set (parameters (random), unit (random));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, b % 700 < 350 ? noise (random) : 0.0f);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        process.processBlock (block, midi);
        fingerprint.add (block, n);
    }
    process.releaseResources();
    return fingerprint.hash;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const struct
    {
        const char* name;
        Scene scene;
        int blocks;
    } runs[] = { { "defaults", Scene::defaults, 2000 },
                 { "busy", Scene::busy, 4000 },
                 { "busy, irregular blocks", Scene::busyIrregular, 1500 },
                 { "busy, automated", Scene::busyAutomated, 6000 } };
    for (const auto& run : runs)
        std::printf ("%-24s %016llx\n", run.name, static_cast<unsigned long long> (render (run.scene, run.blocks)));
    return 0;
}
