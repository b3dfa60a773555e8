#include "engine/graph/Module.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/params/ParameterIndex.h"
#include "tests/processor/EchoRig.h"
#include "tests/processor/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using P = ParameterIndex;
using V = VoiceParameter;
using echo_rig::EchoRig;
namespace sa = signal_analysis;

constexpr double rate = 44100.0;

size_t samples (double seconds) { return static_cast<size_t> (seconds * rate); }

/** Grains of 62.5 ms with 12.5 ms fades repeat every 50 ms, which holds whole cycles of the test
    tones, so one line of the grains' spectrum lies on the shifted pitch itself. */
void steadyGrains (EchoRig& rig)
{
    rig.setDisplay (P::grainSize, 62.5f);
    rig.setDisplay (P::grainRange, 1.0f);
    rig.set (P::grainShape, 0.0f);
}

/** A rig with only the given voices on, dry path off, free (unsynchronised) delay times. */
void soloVoice (EchoRig& rig, int voice)
{
    rig.setChoice (P::tempoSync, 0);
    for (int v = 0; v < 5; ++v)
        rig.setChoice (P::voice (v, V::on), v == voice ? 1 : 0);
}

TEST (EchoRender, ImpulseEchoesAtTheDelayTimeDecayingByTheFeedback)
{
    EchoRig rig;
    soloVoice (rig, 0);
    rig.setDisplay (P::voice (0, V::delayTime), 250.0f);
    rig.setDisplay (P::voice (0, V::feedback), 50.0f); // 0.495 of the signal goes round again

    // Let the time glide settle, then send one impulse.
    const size_t start = samples (0.3);
    std::vector<float> in (samples (1.6), 0.0f), outL, outR;
    in[start] = 1.0f;
    rig.render (in, in, outL, outR);

    // Each 250 ms window after the impulse holds one echo; the peak sits at the window's start.
    std::vector<float> peaks;
    const size_t period = samples (0.25);
    for (int k = 1; k <= 4; ++k)
    {
        const size_t expected = start + static_cast<size_t> (k) * period;
        float peak = 0.0f;
        size_t where = 0;
        for (size_t i = expected - period / 2; i < expected + period / 2; ++i)
            if (std::fabs (outL[i]) > peak)
            {
                peak = std::fabs (outL[i]);
                where = i;
            }
        SCOPED_TRACE (k);
        EXPECT_NEAR (static_cast<double> (where), static_cast<double> (expected), 3.0);
        peaks.push_back (peak);
    }
    EXPECT_GT (peaks[0], 0.3f);
    for (size_t k = 1; k < peaks.size(); ++k)
        EXPECT_NEAR (peaks[k] / peaks[k - 1], 0.495, 0.05) << k;
    // Nothing before the first echo: the dry path is off.
    EXPECT_LT (sa::peakAbs (std::vector<float> (outL.begin(), outL.begin() + static_cast<long> (start + period - 10))),
               1e-3f);
}

TEST (EchoRender, TheFirstGrainAfterPrepareReadsTheShiftModulesStartingDelay)
{
    // The shift module starts its first grain when it is prepared, before it has read a delay
    // time: that grain reads 25 ms back (the delay the module is built with) and lasts as long as
    // the grain settings it is built with (30 ms plus up to 10 ms), whatever the parameters say.
    // Input it catches sounds 25 ms later and then goes round the echo like any other.
    struct Case
    {
        float delayMs;
        float grainSizeMs;
        double impulseMs;
        bool tap;
    };
    const Case cases[] = { { 250.0f, 30.0f, 0.0, true },
                           { 400.0f, 100.0f, 0.0, true },
                           { 250.0f, 10.0f, 0.0, true },
                           { 250.0f, 30.0f, 45.0, false } }; // the first grain has ended
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.impulseMs);
        SCOPED_TRACE (c.delayMs);
        EchoRig rig;
        soloVoice (rig, 0);
        rig.setDisplay (P::voice (0, V::delayTime), c.delayMs);
        rig.setDisplay (P::voice (0, V::feedback), 50.0f); // 0.495 of the signal goes round again
        rig.setDisplay (P::grainSize, c.grainSizeMs);

        const auto at = [] (double ms) { return static_cast<size_t> (ms * rate / 1000.0 + 0.5); };
        const size_t impulse = at (c.impulseMs);
        std::vector<float> in (samples (1.0), 0.0f), outL, outR;
        in[impulse] = 1.0f;
        rig.render (in, in, outL, outR);

        const auto peakNear = [&] (size_t centre) {
            float peak = 0.0f;
            for (size_t i = centre - 20; i <= centre + 20; ++i)
                peak = std::max (peak, std::fabs (outL[i]));
            return peak;
        };
        const float tap = peakNear (impulse + at (25.0));
        const float echo = peakNear (impulse + at (c.delayMs));
        EXPECT_GT (echo, 0.3f);
        if (c.tap)
        {
            EXPECT_GT (tap, 0.1f);
            EXPECT_NEAR (peakNear (impulse + at (25.0 + c.delayMs)) / tap, 0.495f, 0.05f) << "the tap goes round";
        }
        else
        {
            EXPECT_LT (tap, 1e-3f);
        }
    }
}

TEST (EchoRender, TuneOfTwelveSemitonesMovesASineUpAnOctave)
{
    EchoRig rig;
    soloVoice (rig, 0);
    steadyGrains (rig);
    rig.setDisplay (P::voice (0, V::delayTime), 50.0f);
    rig.setDisplay (P::voice (0, V::tune), 12.0f);
    rig.setChoice (P::voice (0, V::shiftMode), 1);

    const auto in = sa::sine (440.0, rate, static_cast<int> (samples (1.5)), 0.5f);
    std::vector<float> outL, outR;
    rig.render (in, in, outL, outR);
    const double f = sa::peakFrequency (outL, samples (0.5), 32768, rate, 200.0, 2000.0, 5.0);
    // The grains' line spectrum puts the peak on a line near the pitch; a semitone is 6 %.
    EXPECT_NEAR (f, 880.0, 880.0 * 0.01);
    EXPECT_GT (sa::amplitudeAt (outL, samples (0.5), 32768, 880.0, rate),
               10.0 * sa::amplitudeAt (outL, samples (0.5), 32768, 440.0, rate));
}

TEST (EchoRender, DiatonicShiftFollowsTheTrackedInputInTheKey)
{
    // A third up in C major is three semitones above A but four above C.
    struct Case
    {
        double input;
        double expected;
    };
    const Case cases[] = { { 440.0, 523.25 }, { 261.63, 329.63 }, { 392.0, 493.88 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EchoRig rig;
        soloVoice (rig, 0);
        steadyGrains (rig);
        rig.setDisplay (P::voice (0, V::delayTime), 50.0f);
        rig.setChoice (P::voice (0, V::shiftMode), 2);
        rig.setChoice (P::trackKey, 0);
        rig.setChoice (P::trackScale, 0);
        rig.setDisplay (P::voice (0, V::diatonicTune), 200.0f); // "+Third"

        const auto in = sa::sine (c.input, rate, static_cast<int> (samples (2.0)), 0.5f);
        std::vector<float> outL, outR;
        rig.render (in, in, outL, outR);
        const double f = sa::peakFrequency (outL, samples (1.0), 32768, rate, 150.0, 1500.0, 5.0);
        // Within half a semitone, which tells three semitones from four.
        EXPECT_NEAR (f, c.expected, c.expected * 0.029);
    }
}

TEST (EchoRender, EveryVoiceSwitchesOnPansAndFilters)
{
    const auto in = sa::sine (3000.0, rate, static_cast<int> (samples (0.8)), 0.5f);
    for (int v = 0; v < 5; ++v)
    {
        SCOPED_TRACE (v);
        const auto level = [&] (float pan, int filterType, bool on) {
            EchoRig rig;
            soloVoice (rig, on ? v : -1);
            rig.setDisplay (P::voice (v, V::delayTime), 20.0f);
            rig.setDisplay (P::voice (v, V::pan), pan);
            rig.setChoice (P::voice (v, V::filterType), filterType);
            rig.set (P::voice (v, V::fltrCutoff), 0.0f);
            std::vector<float> outL, outR;
            rig.render (in, in, outL, outR);
            const size_t from = samples (0.5);
            return std::make_pair (sa::peakAbs (outL, from), sa::peakAbs (outR, from));
        };

        const auto off = level (100.0f, 0, false);
        EXPECT_LT (off.first, 1e-4f);
        EXPECT_LT (off.second, 1e-4f);

        const auto centre = level (100.0f, 0, true);
        EXPECT_GT (centre.first, 0.2f);
        EXPECT_NEAR (centre.first, centre.second, 0.02f);

        const auto left = level (0.0f, 0, true);
        EXPECT_GT (left.first, 0.2f);
        EXPECT_LT (left.second, 0.01f * left.first);

        const auto right = level (200.0f, 0, true);
        EXPECT_GT (right.second, 0.2f);
        EXPECT_LT (right.first, 0.01f * right.second);

        // A low-pass at its lowest cutoff takes most of a 3 kHz tone away; a high-pass keeps it.
        const auto lowPassed = level (100.0f, 1, true);
        EXPECT_LT (lowPassed.first, 0.25f * centre.first);
        const auto highPassed = level (100.0f, 3, true);
        EXPECT_GT (highPassed.first, 0.5f * centre.first);
    }
}

TEST (EchoRender, DefaultsGiveOneVoiceAtUnityAndNoDryPath)
{
    EchoRig rig;
    // Defaults: voice 1 on, synchronised time 0 beats clamped to 5 ms, feedback 0, wet 0 dB.
    std::vector<float> in (samples (0.5), 0.0f), outL, outR;
    const size_t at = samples (0.2);
    in[at] = 1.0f;
    rig.render (in, in, outL, outR);
    EXPECT_LT (std::fabs (outL[at]), 1e-3f); // dry path off
    const float peak = sa::peakAbs (outL, at);
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 1.2f);
}

TEST (EchoRender, MonoLayoutsFeedTheInputPathsAsTheHostAsks)
{
    // The dry path alone shows where the host's channels go.
    struct Case
    {
        int inputs;
        int outputs;
        bool rightHearsLeft;
    };
    const Case cases[] = { { 1, 2, true }, { 2, 2, false }, { 1, 1, false } };
    const auto in = sa::sine (500.0, rate, static_cast<int> (samples (0.5)), 0.5f);
    const std::vector<float> silence (in.size(), 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inputs << " in, " << c.outputs << " out");
        EchoRig rig (rate, c.inputs, c.outputs);
        rig.setChoice (P::voice (0, V::on), 0);
        rig.setDisplay (P::dryVolume, 0.0f);
        std::vector<float> outL, outR;
        rig.render (in, silence, outL, outR);
        EXPECT_NEAR (sa::peakAbs (outL, samples (0.3)), 0.5f, 0.01f);
        if (c.rightHearsLeft)
        {
            EXPECT_NEAR (sa::peakAbs (outR, samples (0.3)), 0.5f, 0.01f);
        }
        else
        {
            EXPECT_LT (sa::peakAbs (outR, samples (0.3)), 1e-4f);
        }
    }
}

TEST (EchoRender, TheEchoTimeStaysWithinFiveTo4000Ms)
{
    struct Case
    {
        bool synchronised;
        float timeMs;     // free time, or the synchronised time in beats for synchronised cases
        float modulation; // ms
        float limit;
    };
    const Case cases[] = { { true, 8.0f, 100.0f, 4000.0f },
                           { false, 2000.0f, 100.0f, 2100.0f },
                           { false, 0.0f, -100.0f, 5.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        EchoRig rig;
        soloVoice (rig, 0);
        rig.setChoice (P::tempoSync, c.synchronised ? 1 : 0);
        rig.setChoice (P::timeSnap, 0);
        rig.setDisplay (P::voice (0, c.synchronised ? V::syncTime : V::delayTime), c.timeMs);
        rig.setChoice (P::voice (0, V::timeModSrc), 1);
        rig.setDisplay (P::voice (0, V::timeMod), c.modulation);
        rig.setChoice (P::lfo (0, LfoParameter::shape), 2); // square: full depth half the time
        rig.setDisplay (P::lfo (0, LfoParameter::rate), 5.0f);

        std::vector<float> left (128, 0.1f), right (128, 0.1f);
        float lowest = 1.0e9f, highest = -1.0e9f;
        auto* bounds = rig.process.getModule (0, graphModule::timeBounds);
        ASSERT_NE (bounds, nullptr);
        for (int block = 0; block < 3000; ++block)
        {
            float* channels[] = { left.data(), right.data() };
            rig.processBlock (channels, 128);
            const float t = bounds->getOutputBuffer (0)[0];
            lowest = std::min (lowest, t);
            highest = std::max (highest, t);
        }
        EXPECT_GE (lowest, 5.0f);
        EXPECT_LE (highest, 4000.0f);
        if (c.modulation > 0.0f)
        {
            EXPECT_NEAR (highest, c.limit, 1.0f);
        }
        else
        {
            EXPECT_NEAR (lowest, c.limit, 0.01f);
        }
    }
}

class EchoExtremes : public ::testing::TestWithParam<float>
{};

TEST_P (EchoExtremes, EveryParameterAtOneEndStaysFinite)
{
    EchoRig rig;
    for (int i = 0; i < P::count; ++i)
        rig.set (i, GetParam());
    const auto in = sa::noise (static_cast<int> (samples (2.0)), 0.5f, 7);
    std::vector<float> outL, outR;
    rig.render (in, in, outL, outR);
    EXPECT_TRUE (sa::allFinite (outL));
    EXPECT_TRUE (sa::allFinite (outR));
    EXPECT_LT (sa::peakAbs (outL), 1000.0f);
}

INSTANTIATE_TEST_SUITE_P (ZeroAndOne, EchoExtremes, ::testing::Values (0.0f, 1.0f));

TEST (EchoRender, FastRandomAutomationStaysFinite)
{
    EchoRig rig;
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> index (0, P::count - 1);
    const auto in = sa::noise (static_cast<int> (samples (3.0)), 0.5f, 11);
    std::vector<float> outL (in), outR (in);
    for (size_t start = 0; start + 64 <= in.size(); start += 64)
    {
        for (int k = 0; k < 8; ++k)
            rig.set (index (random), unit (random), static_cast<int> (random() % 64));
        float* channels[] = { outL.data() + start, outR.data() + start };
        rig.processBlock (channels, 64);
    }
    EXPECT_TRUE (sa::allFinite (outL));
    EXPECT_TRUE (sa::allFinite (outR));
}
} // namespace
