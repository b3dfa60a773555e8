#include "engine/graph/AudioEngine.h"
#include "engine/graph/Pitch.h"
#include "engine/graph/VoiceManager.h"
#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGLevelMeter.h"
#include "processor/modules/ProductModules.h"
#include "processor/modules/StereoSatFilter.h"
#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace testing_modules;

namespace
{
constexpr int filterIndex = 6;
constexpr int meterType = 1011;
constexpr size_t length = 2560;

/** Voice v: signals at 2 to 5 (left, right, cutoff, resonance) into a filter at 6, whose two
    outputs have buffers of their own so that they can be read after the engine ran; level
    meters in the output chain keep the filters active. */
/** A cutoff signal in place of the usual ones: voice, sample -> cutoff. */
using CutoffSignal = float (*) (int, size_t);

struct FilterVoices
{
    FilterVoices (int numVoices, bool batching, PitchFunction pitch, float gain = 1.0f,
                  CutoffSignal cutoffSignal = nullptr)
        : voices (numVoices)
    {
        engine.setPitchFunction (pitch);
        engine.setVoiceManager (&voices);
        engine.registerModuleType (signalType, [] { return std::unique_ptr<Module> (new TestSignal()); });
        engine.registerModuleType (productModule::stereoSatFilter,
                                   [] { return std::unique_ptr<Module> (new StereoSatFilter()); });
        engine.registerModuleType (meterType, [] { return std::unique_ptr<Module> (new UGLevelMeter()); });
        engine.setVoiceBatching (batching);
        engine.addUnsharedOutput (filterIndex, 0);
        engine.addUnsharedOutput (filterIndex, 1);
        engine.setSampleRate (44100.0f);

        std::mt19937 random (11);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (int v = 0; v < numVoices; ++v)
        {
            // Quiet, loud and very loud noise (the last far beyond the filter's input limit; the
            // first leaves the integrators' offsets audible), cutoffs swept or held,
            // resonances from none to the top, every filter type.
            const float loudness = gain * (v == 3 ? 1.0e8f : (v == 1 ? 1.0e-6f : 2.0f + static_cast<float> (v)));
            std::vector<float> left (length), right (length), cutoff (length), resonance (length);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = loudness * uniform (random);
                right[i] = 0.5f * loudness * uniform (random);
                cutoff[i] = -0.6f +
                    1.6f * std::fabs (std::sin (0.0007f * static_cast<float> (i) * (1.0f + static_cast<float> (v))));
                // A creeping staircase: steps within the coefficient cache's tolerance that add
                // up to beyond it every few samples, jittered in every other stretch.
                if (v == 4)
                    cutoff[i] = 0.1f + 0.00001f * static_cast<float> (i % 300) +
                        (i % 600 < 300 ? 0.0f : 0.00003f * static_cast<float> (i % 7)) +
                        0.05f * static_cast<float> (i / 300);
                resonance[i] = 0.49f + 0.49f * std::sin (0.001f * static_cast<float> (i));
                if (cutoffSignal != nullptr)
                    cutoff[i] = cutoffSignal (v, i);
            }
            const bool heldCutoff = cutoffSignal == nullptr && v % 2 == 1;
            const bool heldResonance = v != 2;
            addSignal (v, 2, left, false);
            addSignal (v, 3, right, false);
            addSignal (v, 4, heldCutoff ? std::vector<float> { 0.3f } : cutoff, heldCutoff);
            addSignal (v, 5, heldResonance ? std::vector<float> { 0.2f * static_cast<float> (v % 5) } : resonance,
                       heldResonance);
            engine.addModule (productModule::stereoSatFilter, v, filterIndex);
            for (int i = 0; i < 4; ++i)
                engine.connect (v, 2 + i, 0, v, filterIndex, i);
            for (int side = 0; side < 2; ++side)
            {
                engine.addModule (meterType, chain::output, 100 + 2 * v + side);
                engine.connect (v, filterIndex, side, chain::output, 100 + 2 * v + side, 0);
            }
            events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
            events.push_back (EngineEvent (EngineEvent::filterType).toVoice (v, filterIndex).withInt (v % 3));
        }
        engine.start();
    }

    void addSignal (int v, int index, std::vector<float> signal, bool held)
    {
        engine.addModule (signalType, v, index);
        auto* s = static_cast<TestSignal*> (engine.getModule (v, index));
        s->signal = std::move (signal);
        s->flags = held ? TestSignal::Flags::constant : TestSignal::Flags::perSample;
    }

    /** Both outputs of every voice's filter over the given blocks. */
    std::vector<std::vector<float>> render (const std::vector<int>& sizes)
    {
        std::vector<std::vector<float>> out (static_cast<size_t> (2 * voices.getNumVoices()));
        const auto blocks = static_cast<int> (sizes.size());
        for (int b = 0; b < blocks; ++b)
        {
            const int block = sizes[static_cast<size_t> (b)];
            // A type change halfway makes every filter glide.
            if (b == blocks / 2)
                for (int v = 0; v < voices.getNumVoices(); ++v)
                    events.push_back (
                        EngineEvent (EngineEvent::filterType).toVoice (v, filterIndex).withInt ((v + 1) % 3));
            engine.process (nullptr, nullptr, block, events.data(), static_cast<int> (events.size()), false);
            events.clear();
            for (int v = 0; v < voices.getNumVoices(); ++v)
                for (int side = 0; side < 2; ++side)
                {
                    const float* b0 = engine.getModule (v, filterIndex)->getOutputBuffer (side);
                    auto& channel = out[static_cast<size_t> (2 * v + side)];
                    channel.insert (channel.end(), b0, b0 + block);
                }
        }
        return out;
    }

    VoiceManager_Unmanaged voices;
    AudioEngine engine;
    std::vector<EngineEvent> events;
};
} // namespace

/** Runs a test at each SIMD level this processor has, then restores the level. */
class StereoSatFilterLanesTest : public testing::TestWithParam<SimdLevel>
{
protected:
    void SetUp() override
    {
        if (! level.isExact())
            GTEST_SKIP() << "this processor lacks the instructions";
    }

    ScopedSimdLevel level { GetParam() };
};

INSTANTIATE_TEST_SUITE_P (EveryLevel, StereoSatFilterLanesTest, testing::ValuesIn (allSimdLevels),
                          [] (const auto& named) { return std::string (simdLevelName (named.param)); });

/** A pitch function of the host's own: the filters then convert their cutoffs one by one. */
float squareLaw (float x) noexcept { return 30.0f + 9000.0f * x * x; }

TEST_P (StereoSatFilterLanesTest, FiltersRunTogetherGiveWhatEachGivesAlone)
{
    // Two to six voices: one, two and three four-lane vectors, with and without unused lanes;
    // blocks of the engine's usual size, of odd sizes and of the largest size.
    const std::vector<int> regular (20, 128);
    const std::vector<int> irregular { 1,  17,  63,  64,  65, 200, 256, 3,  128, 250, 15,  16,
                                       33, 100, 256, 129, 7,  64,  160, 96, 13,  31,  190, 70 };
    for (int numVoices : { 2, 3, 4, 5, 6 })
        for (const auto* sizes : { &regular, &irregular })
            for (PitchFunction pitch : { &pitchToFrequency, &squareLaw })
            {
                SCOPED_TRACE (testing::Message()
                              << numVoices << " voices, " << (sizes == &regular ? "regular" : "irregular")
                              << " blocks, " << (pitch == &squareLaw ? "own" : "usual") << " pitch function");
                FilterVoices alone (numVoices, false, pitch), together (numVoices, true, pitch);
                const auto expected = alone.render (*sizes);
                const auto result = together.render (*sizes);
                ASSERT_EQ (result.size(), expected.size());
                for (size_t c = 0; c < expected.size(); ++c)
                {
                    SCOPED_TRACE (c);
                    for (size_t i = 0; i < expected[c].size(); ++i)
                    {
                        ASSERT_TRUE (std::isfinite (expected[c][i])) << i;
                        ASSERT_TRUE (i < 100 || expected[c][i] != 0.0f) << i;
                        ASSERT_EQ (std::memcmp (&result[c][i], &expected[c][i], sizeof (float)), 0)
                            << i << ": " << result[c][i] << " against " << expected[c][i];
                    }
                }
            }
}

TEST_P (StereoSatFilterLanesTest, FiltersRunTogetherMatchFarOutsideTheWorkingRange)
{
    // Signals so loud that the solve's terms overflow, and so quiet that its products leave the
    // normal range: the lanes must still give each filter's own bits, whatever they are.
    const std::vector<int> sizes { 128, 64, 1, 200, 127, 33, 256, 128 };
    for (float gain :
         { 1.0e10f, 1.0e13f, 1.0e20f, 1.0e-20f, 1.0e-30f, 1.0e-37f, std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (gain);
        FilterVoices alone (5, false, &pitchToFrequency, gain), together (5, true, &pitchToFrequency, gain);
        const auto expected = alone.render (sizes);
        const auto result = together.render (sizes);
        ASSERT_EQ (result.size(), expected.size());
        for (size_t c = 0; c < expected.size(); ++c)
            for (size_t i = 0; i < expected[c].size(); ++i)
                ASSERT_EQ (std::memcmp (&result[c][i], &expected[c][i], sizeof (float)), 0)
                    << c << ", " << i << ": " << result[c][i] << " against " << expected[c][i];
    }
}

/** Cutoffs that step by about the coefficient cache's tolerance (0.00004): exactly it as a float
    difference can give it, a little less and a little more, now up, now down, in runs that
    begin anywhere in the blocks; voice v starts at its own pitch. */
float cutoffAtTolerance (int v, size_t i)
{
    // Odd voices: multiples of the tolerance near 0, whose differences are exactly the
    // tolerance (kept) or twice it (converted).
    if (v % 2 == 1)
    {
        static const float multiples[] { 0.0f, 1.0f, 2.0f, 1.0f, 0.0f, -1.0f, 0.0f, 2.0f, 2.0f, -1.0f, -2.0f, -1.0f };
        const size_t k = (i / (1 + static_cast<size_t> (v) % 3)) % (sizeof (multiples) / sizeof (multiples[0]));
        return 0.00004f * multiples[k];
    }
    static const float steps[] { 0.00004f, 0.0000399f, 0.0000401f, -0.00004f, 0.00002f, -0.0000401f, 0.00008f };
    const float start = -0.2f + 0.15f * static_cast<float> (v);
    float cutoff = start;
    for (size_t k = 0; k < i; ++k)
        cutoff += steps[(k / (5 + static_cast<size_t> (v))) % (sizeof (steps) / sizeof (steps[0]))];
    return cutoff;
}

TEST_P (StereoSatFilterLanesTest, FiltersRunTogetherFollowTheCoefficientCacheAtItsTolerance)
{
    // Whether a sample converts its cutoff depends on the one converted last, possibly in an
    // earlier block: every sample at the tolerance's edge, in blocks of every kind of length.
    const std::vector<int> sizes { 128, 16, 1, 47, 128, 200, 15, 17, 128, 64, 33, 256, 5 };
    for (int numVoices : { 2, 5, 6 })
    {
        SCOPED_TRACE (numVoices);
        FilterVoices alone (numVoices, false, &pitchToFrequency, 1.0f, &cutoffAtTolerance),
            together (numVoices, true, &pitchToFrequency, 1.0f, &cutoffAtTolerance);
        const auto expected = alone.render (sizes);
        const auto result = together.render (sizes);
        ASSERT_EQ (result.size(), expected.size());
        for (size_t c = 0; c < expected.size(); ++c)
            for (size_t i = 0; i < expected[c].size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (expected[c][i])) << c << ", " << i;
                ASSERT_EQ (std::memcmp (&result[c][i], &expected[c][i], sizeof (float)), 0)
                    << c << ", " << i << ": " << result[c][i] << " against " << expected[c][i];
            }
    }
}
