#include "tests/processor/golden/ProcessorScenes.h"

#include "processor/PluginProcess.h"
#include "processor/params/ParameterIndex.h"
#include "storage/presets/FactoryPresets.h"
#include "storage/settings/Settings.h"
#include "tests/processor/EchoScenes.h"

#include <cstring>
#include <random>
#include <stdexcept>

namespace processor_scenes
{
namespace
{
// The largest host block of the golden scenes; the uneven scene draws sizes up to it.
constexpr int goldenMaxBlock = 512;

// The program the preset-change scene switches to: diatonic shifting from the tracker on two
// voices, far from the factory default's single plain echo.
constexpr const char* secondProgramName = "G Major Sixths";

// Any fixed value will do; this one gave the hashes the expected-values file was first made with.
constexpr juce::int64 grainSeed = 5;

juce::String factoryUrl (PluginProcess& process, const juce::String& name)
{
    auto& presets = process.getFactoryPresets();
    for (int n = 1; n <= presets.getNumPresets(); ++n)
        if (presets.getName (n) == name)
            return "[Fact]/" + juce::String (n);
    throw std::runtime_error ("The factory bank has no program \"" + name.toStdString() + "\".");
}

struct Fnv1a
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
} // namespace

std::unique_ptr<PluginProcess> createProcessor (Start start, int maxBlock, uint32_t firstNoiseSeed)
{
    UGNoise::setNextSeed (firstNoiseSeed);
    // The grains' lengths are the processor's only draws from the shared generator, and building
    // and preparing the graph already starts grains, so the generator is set before construction.
    // JUCE refuses setSeed on it; assigning a seeded copy puts it in the same known state.
    juce::Random::getSystemRandom() = juce::Random (grainSeed);
    auto process = std::make_unique<PluginProcess>();
    if (start == Start::factoryDefault)
        process->loadPreset (settings::getDefaultPreset (nullptr)); // whatever the home's settings name
    else
        process->resetToDefaultState();
    process->setPlayConfigDetails (2, 2, sampleRate, maxBlock);
    process->prepareToPlay (sampleRate, maxBlock);
    if (start == Start::busy)
        echo_scenes::applyBusy ([&] (int index, float value) { process->setValueNotifyingHost (index, value); });
    return process;
}

namespace
{
/** The first noise seed of the processor built after n others in one process: each processor
    builds four noise generators, one per LFO. */
constexpr uint32_t noiseSeedAfter (uint32_t n) { return UGNoise::firstSeed + 4u * n; }
} // namespace

const std::vector<Scene>& goldenScenes()
{
    using A = Automation;
    // Each scene takes the noise seeds it would get running after the scenes before it in one
    // process, as the first four once ran to give their expected values. Lengths: past the 4.21 s
    // the shift modules' lines take to fill, so that both their filling and their steady paths
    // run, wherever the time allows.
    static const std::vector<Scene> scenes {
        { "defaults", Start::defaults, 128, 2000, 350, A::none, -1, noiseSeedAfter (0) },
        { "busy_128", Start::busy, 128, 4000, 350, A::none, -1, noiseSeedAfter (1) },
        { "busy_uneven", Start::busy, 0, 1500, 350, A::none, -1, noiseSeedAfter (2) },
        { "busy_automated", Start::busy, 128, 6000, 350, A::randomParameters, -1, noiseSeedAfter (3) },
        { "busy_37", Start::busy, 37, 7200, 1200, A::none, -1, noiseSeedAfter (4) },
        { "busy_1", Start::busy, 1, 264600, 44100, A::none, -1, noiseSeedAfter (5) },
        { "preset_change", Start::factoryDefault, 128, 4000, 350, A::none, 2000, noiseSeedAfter (6) },
    };
    return scenes;
}

uint64_t renderHash (const Scene& scene)
{
    auto process = createProcessor (scene.start, goldenMaxBlock, scene.firstNoiseSeed);
    const juce::String secondProgram = scene.presetChangeBlock >= 0 ? factoryUrl (*process, secondProgramName) : "";

    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f), unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> sizes (1, goldenMaxBlock), parameters (0, ParameterIndex::count - 1);
    juce::AudioBuffer<float> buffer (2, goldenMaxBlock);
    juce::MidiBuffer midi;
    Fnv1a fingerprint;
    for (int b = 0; b < scene.blocks; ++b)
    {
        const int n = scene.blockSize > 0 ? scene.blockSize : sizes (random);
        if (scene.automation == Automation::randomParameters && b % 8 == 0)
        {
            // The value is drawn first: the order the first expected values were made with.
            const float value = unit (random);
            const int index = parameters (random);
            process->setValueNotifyingHost (index, value);
        }
        if (b == scene.presetChangeBlock)
            process->loadPreset (secondProgram);
        const bool sounding = b % (2 * scene.gateBlocks) < scene.gateBlocks;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, sounding ? noise (random) : 0.0f);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        process->processBlock (block, midi);
        fingerprint.add (block, n);
    }
    process->releaseResources();
    return fingerprint.hash;
}
} // namespace processor_scenes
