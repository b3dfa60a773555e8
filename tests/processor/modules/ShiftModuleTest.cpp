#include "processor/modules/ShiftModule.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"
#include "tests/processor/ProductHarness.h"
#include "tests/processor/SignalAnalysis.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace testing_modules;
using namespace signal_analysis;

namespace
{
constexpr double rate = 44100.0;
constexpr int shiftIndex = 7;

/** A shift module at output-chain index 7 fed by signals at 1 to 6. */
struct ShiftRig
{
    EngineHarness harness;
    ShiftModule* shift = nullptr;

    ShiftRig (std::vector<float> input, float delayMs, float shiftCents, float feedback, int mode,
              std::vector<float> modulation = { 0.0f }, double sampleRate = rate)
        : ShiftRig (std::move (input), delayMs, shiftCents, std::vector<float> { feedback }, mode,
                    std::move (modulation), sampleRate)
    {}

    ShiftRig (std::vector<float> input, float delayMs, float shiftCents, std::vector<float> feedback, int mode,
              std::vector<float> modulation = { 0.0f }, double sampleRate = rate)
        : ShiftRig (std::move (input), std::vector<float> { delayMs }, std::vector<float> { shiftCents },
                    std::move (feedback), mode, std::move (modulation), sampleRate)
    {}

    /** Every control input a signal of its own (one value for a constant). */
    ShiftRig (std::vector<float> input, std::vector<float> delayMs, std::vector<float> shiftCents,
              std::vector<float> feedback, int mode, std::vector<float> modulation, double sampleRate = rate)
        : harness (static_cast<float> (sampleRate))
    {
        juce::Random::getSystemRandom() = juce::Random (1234);
        registerProductModules (harness.engine);
        const auto flagsOf = [] (const std::vector<float>& s) {
            return s.size() == 1 ? (s[0] == 0.0f ? TestSignal::Flags::zero : TestSignal::Flags::constant)
                                 : TestSignal::Flags::perSample;
        };
        harness.addSignal (1, input, flagsOf (input));
        harness.addSignal (2, input, flagsOf (input));
        harness.addSignal (3, delayMs, flagsOf (delayMs));
        harness.addSignal (4, shiftCents, flagsOf (shiftCents));
        harness.addSignal (5, feedback, flagsOf (feedback));
        harness.addSignal (6, modulation, flagsOf (modulation));
        shift = static_cast<ShiftModule*> (harness.add (productModule::shift, shiftIndex));
        for (int i = 0; i < 6; ++i)
            harness.connect (i + 1, 0, shiftIndex, i);
        harness.listenTo (shiftIndex, 0);
        harness.listenTo (shiftIndex, 1);
        send (productMessage::grainRange, 0.0f);
        if (mode != 0)
            send (productMessage::shiftMode, 0.0f, mode);
    }

    void send (int32_t type, float value, int32_t intValue = 0, int time = 0)
    {
        harness.send (EngineEvent (type).toOutputChain (shiftIndex).withFloat (value).withInt (intValue).atTime (time));
    }

    std::vector<std::vector<float>> render (int n, int block = 256)
    {
        std::vector<std::vector<float>> result (2);
        for (int done = 0; done < n; done += block)
        {
            auto out = harness.renderAll (std::min (block, n - done));
            for (size_t c = 0; c < 2; ++c)
                result[c].insert (result[c].end(), out[c].begin(), out[c].end());
        }
        return result;
    }
};

/** An impulse at sample at of n; the first grain after the rate is set still works with the
    delay time it was constructed with, so tests let it pass before the impulse comes. */
std::vector<float> impulse (int n, int at = 0)
{
    std::vector<float> s (static_cast<size_t> (n), 0.0f);
    s[static_cast<size_t> (at)] = 1.0f;
    return s;
}

/** n samples of white noise between -1 and 1 from a generator seeded with seed. */
std::vector<float> whiteNoise (int n, int seed)
{
    std::vector<float> s (static_cast<size_t> (n));
    juce::Random random (seed);
    for (auto& v : s)
        v = random.nextFloat() * 2.0f - 1.0f;
    return s;
}

constexpr int settle = 4096;

//==============================================================================
struct LineCase
{
    float sampleRate;
    int maxDelayMs;
    int samples;
};

class ShiftModuleLineTest : public ::testing::TestWithParam<LineCase>
{};

TEST_P (ShiftModuleLineTest, LinesHoldTheMaximumDelay)
{
    const auto c = GetParam();
    ShiftModule m;
    m.applySetting ({ settingMaxDelayMs, c.maxDelayMs });
    EXPECT_EQ (m.getLineLength(), 0); // the setting waits for the rate
    m.setSampleRate (c.sampleRate);
    EXPECT_EQ (m.getLineLength(), c.samples);
}

INSTANTIATE_TEST_SUITE_P (RatesAndDelays, ShiftModuleLineTest,
                          ::testing::Values (LineCase { 44100.0f, 4210,
                                                        185661 }, // plain single precision would give 185660
                                             LineCase { 48000.0f, 4210, 202080 }, LineCase { 96000.0f, 4210, 404160 },
                                             LineCase { 22050.0f, 4210, 92830 }, LineCase { 44100.0f, 2000, 88200 }));

//==============================================================================
// A failed allocation leaves a silent module that never touches its lines.
int allocationsLeft = 0;

void* limitedAllocator (size_t bytes) noexcept
{
    if (allocationsLeft <= 0)
        return nullptr;
    --allocationsLeft;
    return allocAligned (bytes);
}

TEST (ShiftModuleAllocationTest, AFailedAllocationLeavesTheModuleSilent)
{
    for (const int granted : { 0, 2, 4 + 3 })
    {
        SCOPED_TRACE (granted);
        allocationsLeft = granted; // 4 + 3: the first set succeeds, the resize fails part way
        EngineHarness harness;
        harness.engine.registerModuleType (
            productModule::shift, [] { return std::unique_ptr<Module> (new ShiftModule (&limitedAllocator)); });
        harness.addSignal (1, sine (440.0, rate, 8192));
        harness.addSignal (2, sine (440.0, rate, 8192));
        addConstant (harness, 3, 20.0f);
        addConstant (harness, 5, 0.5f);
        auto* m = static_cast<ShiftModule*> (harness.add (productModule::shift, shiftIndex));
        for (int i = 0; i < 6; ++i)
            harness.connect (i + 1, 0, shiftIndex, i);
        harness.listenTo (shiftIndex, 0);

        if (granted > 4)
        {
            ASSERT_EQ (m->getLineLength(), 88200);
            harness.render (2048);
            m->applySetting ({ settingMaxDelayMs, 4210 });
            m->setSampleRate (48000.0f);
        }
        EXPECT_EQ (m->getLineLength(), 0);

        m->reset();
        harness.send (EngineEvent (productMessage::shiftMode).toOutputChain (shiftIndex).withInt (1));
        const auto out = harness.render (4096);
        for (float x : out)
            ASSERT_EQ (x, 0.0f);
    }
}

TEST (ShiftModuleAllocationTest, ALaterRateChangeRetriesTheAllocation)
{
    allocationsLeft = 0;
    ShiftModule m (&limitedAllocator);
    m.setSampleRate (44100.0f);
    EXPECT_EQ (m.getLineLength(), 0);
    allocationsLeft = 4;
    m.setSampleRate (44100.0f);
    EXPECT_EQ (m.getLineLength(), 88200);
}

//==============================================================================
/** A grain reading a full line of ones, so that its output is its envelope. */
struct GrainBench
{
    std::vector<float> left = std::vector<float> (100000, 1.0f);
    std::vector<float> right = std::vector<float> (100000, 1.0f);
    ShiftModule::Line line;
    ShiftModule module;
    ShiftModule::Grain grain;

    GrainBench (float sizeMs, float shapePercent)
    {
        line.setBuffers (static_cast<int> (left.size()), left.data(), right.data());
        for (size_t i = 0; i < left.size(); ++i)
            line.writeStereo (1.0f, 1.0f);
        module.applySetting ({ settingMaxDelayMs, 0 });
        module.setSampleRate (static_cast<float> (rate));
        module.handleEvent (EngineEvent (productMessage::grainSize).withFloat (sizeMs));
        module.handleEvent (EngineEvent (productMessage::grainRange).withFloat (0.0f));
        module.handleEvent (EngineEvent (productMessage::grainShape).withFloat (shapePercent));
        grain.line = &line;
        grain.sampleRate = static_cast<float> (rate);
        grain.msPerSample = static_cast<float> (1000.0 / rate);
    }

    float next()
    {
        float l, r;
        grain.render (0.0f, l, r);
        return l;
    }
};

TEST (ShiftModuleGrainTest, ThirtyMillisecondGrainFadesSixEachWay)
{
    GrainBench bench (30.0f, 20.0f);
    EXPECT_EQ (bench.module.startGrain (bench.grain), 1058); // trunc (24 x 44.1)
    EXPECT_FLOAT_EQ (bench.grain.lengthMs, 30.0f);
    EXPECT_FLOAT_EQ (bench.grain.fadeMs, 6.0f);

    std::vector<float> gain;
    while (bench.grain.isActive() && gain.size() < 5000)
        gain.push_back (bench.next());

    // 30 ms is 1323 samples; the envelope is 0 -> 1 over 6 ms, held, 1 -> 0 over 6 ms.
    EXPECT_NEAR (static_cast<double> (gain.size()), 1323.0, 1.0);
    EXPECT_LT (gain.front(), 0.001f);
    EXPECT_LT (gain.back(), 0.001f);
    for (size_t i = 1; i < 264; ++i)
        ASSERT_GE (gain[i], gain[i - 1]) << i;
    for (size_t i = 266; i < 1057; ++i)
        ASSERT_FLOAT_EQ (gain[i], 1.0f) << i;
    for (size_t i = 1060; i < gain.size(); ++i)
        ASSERT_LE (gain[i], gain[i - 1]) << i;
    EXPECT_NEAR (gain[132], 0.5f, 0.01f);
    EXPECT_NEAR (gain[1058 + 132], 0.5f, 0.01f);
}

TEST (ShiftModuleGrainTest, ARestartMidCycleFadesInFromSilence)
{
    GrainBench bench (30.0f, 20.0f);
    for (const int cutAt : { 600, 1058 + 100, 1058 + 200 })
    {
        SCOPED_TRACE (cutAt);
        bench.module.startGrain (bench.grain);
        for (int i = 0; i < cutAt; ++i)
            bench.next();
        ASSERT_TRUE (bench.grain.isActive());
        bench.module.startGrain (bench.grain);
        EXPECT_LT (bench.next(), 0.001f);
        float previous = 0.0f;
        for (int i = 0; i < 260; ++i)
        {
            const float g = bench.next();
            ASSERT_GE (g, previous);
            ASSERT_LT (g - previous, 0.01f);
            previous = g;
        }
    }
}

TEST (ShiftModuleGrainTest, RatiosStayWithinAnOctaveUnderModulation)
{
    GrainBench bench (30.0f, 20.0f);
    bench.module.handleEvent (EngineEvent (productMessage::modulationOn).withInt (1));
    bench.module.handleEvent (EngineEvent (productMessage::modulationDepth).withFloat (1200.0f));
    bench.module.startGrain (bench.grain);
    for (const float mod : { 5.0f, -5.0f, 1.0e9f, -1.0e9f })
    {
        SCOPED_TRACE (mod);
        const float before = bench.grain.position;
        float l, r;
        bench.grain.modCountdown = 0;
        bench.grain.render (mod, l, r);
        const float step = bench.grain.position - before;
        EXPECT_GE (step, 0.5f);
        EXPECT_LE (step, 2.0f);
    }
}

//==============================================================================
struct StartCase
{
    int mode;
    float delayMs;
    float shiftCents;
    float depthCents;
    bool modOn;
    float expectedMs;
};

class ShiftModuleStartTest : public ::testing::TestWithParam<StartCase>
{};

// A grain starts the minimum delay behind the write position: the echo time, raised to 5 ms for
// upward or unshifted grains, and far enough back that a fast grain cannot overtake the writes.
TEST_P (ShiftModuleStartTest, GrainStartsTheMinimumDelayBack)
{
    const auto c = GetParam();
    ShiftRig rig ({ 0.0f }, c.delayMs, c.shiftCents, 0.0f, c.mode == 0 ? 1 : 0);
    rig.send (productMessage::grainSize, 40.0f);
    rig.send (productMessage::modulationOn, 0.0f, c.modOn ? 1 : 0);
    rig.send (productMessage::modulationDepth, c.depthCents);
    rig.send (productMessage::shiftMode, 0.0f, c.mode, 1);
    rig.render (2);

    // The restart happened after one sample had been written.
    const int length = rig.shift->getLineLength();
    const double expected = std::fmod (1.0 - rate * c.expectedMs / 1000.0 + length, length);
    EXPECT_NEAR (rig.shift->getGrainA().startPosition, expected, 0.6);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ShiftModuleStartTest,
    ::testing::Values (StartCase { 0, 100.0f, -1200.0f, 0.0f, false, 100.0f }, // downward: exactly the echo time
                       StartCase { 0, 100.0f, 1200.0f, 0.0f, false, 100.0f },
                       StartCase { 0, 10.0f, 1200.0f, 0.0f, false, 41.0f }, // octave up, 40 ms grain: 41 ms back
                       StartCase { 0, 2.0f, 0.0f, 0.0f, false, 5.0f },      // short echo, no shift: 5 ms
                       StartCase { 1, 2.0f, 0.0f, 100.0f, false, 2.0f },   // a depth, even switched off, drops the 5 ms
                       StartCase { 1, -3.0f, -100.0f, 0.0f, false, 0.0f }, // negative times count as 0
                       StartCase { 2, 100.0f, -300.0f, 0.0f, false, 0.0f }, // diatonic: no delay downwards
                       StartCase { 2, 100.0f, 0.0f, 0.0f, false, 5.0f },
                       StartCase { 0, 10.0f, 0.0f, 1200.0f, true, 41.0f })); // modulated: room for the fastest ratio

//==============================================================================
struct EchoCase
{
    int mode;
    float delayMs;
    float feedback;
    float firstMs; // where the first echo lies
};

class ShiftModuleEchoTest : public ::testing::TestWithParam<EchoCase>
{};

TEST_P (ShiftModuleEchoTest, ImpulseEchoesAtTheDelayWithTheFeedbackDecay)
{
    const auto c = GetParam();
    const int delaySamples = static_cast<int> (std::lround (rate * c.delayMs / 1000.0));
    const int first = static_cast<int> (std::lround (rate * c.firstMs / 1000.0));
    const int n = settle + first + 3 * delaySamples + 100;
    ShiftRig rig (impulse (n, settle), c.delayMs, 0.0f, c.feedback, c.mode);
    auto out = rig.render (n);
    for (auto& channel : out)
        channel.erase (channel.begin(), channel.begin() + settle);

    // An echo is found by its area, the sum of the samples around its place: the 4-point reads
    // spread an impulse over neighbouring samples when the delay is not a whole number of
    // samples, and each trip through the grains adds one sample (a grain started by the
    // scheduler is first rendered on the next sample).
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        float expected = 1.0f;
        size_t from = 0;
        for (int echo = 0; echo < 3; ++echo)
        {
            SCOPED_TRACE (echo);
            const size_t at = static_cast<size_t> (first + echo * delaySamples);
            const size_t begin = at - 3, end = at + 5 + static_cast<size_t> (echo);
            for (size_t i = from; i < begin; ++i)
                ASSERT_LT (std::fabs (out[ch][i]), 0.01f * expected) << i;
            float area = 0.0f;
            for (size_t i = begin; i < end; ++i)
                area += out[ch][i];
            EXPECT_NEAR (area, expected, 0.02f * expected);
            from = end;
            expected *= c.feedback;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, ShiftModuleEchoTest,
                          ::testing::Values (EchoCase { 0, 100.0f, 0.5f, 100.0f }, EchoCase { 0, 250.0f, 0.8f, 250.0f },
                                             EchoCase { 1, 100.0f, 0.5f, 100.0f },
                                             EchoCase { 2, 100.0f, 0.5f,
                                                        105.0f })); // the diatonic grains add their 5 ms

//==============================================================================
struct ZeroLineCase
{
    int impulseAt;    // the second echo lands around the sample where the line fills
    bool silentFirst; // feedback 0 until just before the impulse: the echo line holds only zeros
};

class ShiftModuleZeroLineTest : public ::testing::TestWithParam<ZeroLineCase>
{};

// The echo line's reads are skipped while it holds nothing but zeros; every echo must still
// sound once something else has been written, also across the block in which the line fills.
TEST_P (ShiftModuleZeroLineTest, EchoesSoundWhateverTheLineHeldBefore)
{
    const auto c = GetParam();
    constexpr int lineMs = 200;
    constexpr int lineSamples = 8820;
    constexpr int delaySamples = 2205; // 50 ms
    const int n = c.impulseAt + 4 * delaySamples;
    ShiftRig rig (impulse (n, c.impulseAt), 50.0f, 0.0f, 0.5f, 0);
    rig.harness.engine.applyModuleSetting (chain::output, shiftIndex, { settingMaxDelayMs, lineMs });
    rig.shift->setSampleRate (static_cast<float> (rate));
    ASSERT_EQ (rig.shift->getLineLength(), lineSamples);

    auto* feedback = static_cast<TestSignal*> (rig.harness.engine.getModule (chain::output, 5));
    std::vector<std::vector<float>> out (2);
    const int head = c.silentFirst ? c.impulseAt - 256 : 0;
    if (c.silentFirst)
    {
        feedback->signal = { 0.0f };
        feedback->flags = TestSignal::Flags::zero;
        out = rig.render (head);
        feedback->signal = { 0.5f };
        feedback->flags = TestSignal::Flags::constant;
    }
    const auto rest = rig.render (n - head);
    for (size_t ch = 0; ch < 2; ++ch)
        out[ch].insert (out[ch].end(), rest[ch].begin(), rest[ch].end());

    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        float expected = 1.0f;
        for (int echo = 1; echo <= 3; ++echo)
        {
            SCOPED_TRACE (echo);
            const auto at = static_cast<size_t> (c.impulseAt + echo * delaySamples);
            float area = 0.0f;
            for (size_t i = at - 3; i < at + 5 + static_cast<size_t> (echo); ++i)
                area += out[ch][i];
            EXPECT_NEAR (area, expected, 0.02f * expected);
            expected *= 0.5f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Lines, ShiftModuleZeroLineTest,
                          ::testing::Values (ZeroLineCase { 4408, false }, ZeroLineCase { 4409, false },
                                             ZeroLineCase { 4410, false }, ZeroLineCase { 4411, false },
                                             ZeroLineCase { 12000, true }, ZeroLineCase { 30000, true }));

//==============================================================================
struct PitchCase
{
    int mode;
    float shiftCents;
    float modDepthCents; // with a constant modulation signal of 1
    double expectedHz;
};

class ShiftModulePitchTest : public ::testing::TestWithParam<PitchCase>
{};

// Grains restarted at a constant period split a shifted tone into lines spaced by the grain
// rate, placed by the phase step between grains. A period of 50 ms (62.5 ms grains with
// 12.5 ms fades) holds whole cycles of the tone at every ratio tested, so one line lies on the
// shifted pitch and the spectrum's peak measures the ratio itself.
TEST_P (ShiftModulePitchTest, SineComesOutAtTheShiftedPitch)
{
    const auto c = GetParam();
    const int n = 40960;
    ShiftRig rig (sine (440.0, rate, n, 0.5f), 30.0f, c.shiftCents, 0.0f, c.mode,
                  c.modDepthCents != 0.0f ? std::vector<float> { 1.0f } : std::vector<float> { 0.0f });
    rig.send (productMessage::grainSize, 62.5f);
    if (c.modDepthCents != 0.0f)
    {
        rig.send (productMessage::modulationOn, 0.0f, 1);
        rig.send (productMessage::modulationDepth, c.modDepthCents);
    }
    const auto out = rig.render (n);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        EXPECT_TRUE (allFinite (out[ch]));
        EXPECT_NEAR (peakFrequency (out[ch], 8192, 32768, rate, 100.0, 2000.0, 5.0), c.expectedHz, 2.0);
        // The shifted tone carries the energy, not the original one.
        EXPECT_GT (amplitudeAt (out[ch], 8192, 32768, c.expectedHz, rate),
                   10.0 * amplitudeAt (out[ch], 8192, 32768, 440.0, rate));
    }
}

INSTANTIATE_TEST_SUITE_P (
    Shifts, ShiftModulePitchTest,
    ::testing::Values (PitchCase { 0, 1200.0f, 0.0f, 880.0 }, PitchCase { 0, -1200.0f, 0.0f, 220.0 },
                       PitchCase { 0, 700.0f, 0.0f, 659.26 }, PitchCase { 1, 1200.0f, 0.0f, 880.0 },
                       PitchCase { 1, -1200.0f, 0.0f, 220.0 }, PitchCase { 2, 1200.0f, 0.0f, 880.0 },
                       PitchCase { 2, -1200.0f, 0.0f, 220.0 },
                       PitchCase { 0, 0.0f, 1200.0f, 880.0 })); // the modulation path sets the ratio

//==============================================================================
struct LowPassCase
{
    double sampleRate;
    double fc;       // the corner the coefficients are built from
    double cornerHz; // where the section is 3 dB down
};

void PrintTo (const LowPassCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class ShiftModuleLowPassTest : public ::testing::TestWithParam<LowPassCase>
{};

// In mode 1 an upward shift of at least a cent passes the feedback through the low-pass before
// it enters the grain line; below a cent it goes in unfiltered. With no feedback, the grain line
// holds the filtered input, so the ratio of a tone's level at 1 cent to its level at 0.99 cent
// (the grains all but identical) is the section's response at that frequency. Levels are
// measured as RMS: grains restarted over a tone shifted this little spread it over lines around
// the tone, and a phase shift of the tone does not change how they interfere.
TEST_P (ShiftModuleLowPassTest, UpwardFeedbackIsLowPassedAtTheRateCorner)
{
    const auto c = GetParam();
    const double p = twoPi * c.sampleRate;
    const double w = twoPi * c.fc;
    const double a0 = w / (p + w);
    const double b1 = (p - w) / (p + w);
    const auto response = [&] (double hz) {
        const double omega = twoPi * hz / c.sampleRate;
        const double numRe = a0 * (1.0 + std::cos (omega)), numIm = -a0 * std::sin (omega);
        const double denRe = 1.0 - b1 * std::cos (omega), denIm = b1 * std::sin (omega);
        return std::sqrt ((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
    };
    ASSERT_NEAR (response (c.cornerHz), std::sqrt (0.5), 0.001);

    const int n = 40960;
    const auto level = [&] (double hz, float cents) {
        ShiftRig rig (sine (hz, c.sampleRate, n, 0.5f), 30.0f, cents, 0.0f, 1, { 0.0f }, c.sampleRate);
        rig.send (productMessage::grainSize, 62.5f);
        const auto out = rig.render (n);
        double energy = 0.0;
        for (size_t i = 8192; i < out[0].size(); ++i)
            energy += static_cast<double> (out[0][i]) * static_cast<double> (out[0][i]);
        return std::sqrt (energy / static_cast<double> (out[0].size() - 8192));
    };
    for (const double hz : { c.cornerHz / 4.0, c.cornerHz, c.cornerHz * 1.6 })
    {
        SCOPED_TRACE (testing::Message() << hz << " Hz");
        const double unfiltered = level (hz, 0.99f);
        ASSERT_GT (unfiltered, 0.2); // about the input's 0.35
        EXPECT_NEAR (level (hz, 1.0f) / unfiltered, response (hz), 0.002);
    }
}

// fc is the rate / 2.1, at most 21000; both P and W carry 2 pi, which puts the -3 dB point at
// rate / pi x atan (fc / rate).
INSTANTIATE_TEST_SUITE_P (Rates, ShiftModuleLowPassTest,
                          ::testing::Values (LowPassCase { 22050.0, 10500.0, 3119.26 },
                                             LowPassCase { 44100.0, 21000.0, 6238.52 },
                                             LowPassCase { 48000.0, 21000.0, 6301.17 },
                                             LowPassCase { 96000.0, 21000.0, 6580.85 }));

/** Energy of s from begin over count samples in the band centre +- halfWidth Hz. */
double bandEnergy (const std::vector<float>& s, size_t begin, size_t count, double centre, double halfWidth)
{
    const auto windowed = hann (s, begin, count);
    double e = 0.0;
    for (double f = centre - halfWidth; f <= centre + halfWidth; f += 2.0)
    {
        const double a = amplitudeAt (windowed, f, rate);
        e += a * a;
    }
    return e;
}

// With the default random grain lengths the lines smear into a band around the shifted pitch.
TEST (ShiftModulePitchBandTest, DefaultGrainsPutTheToneNearTheShiftedPitch)
{
    for (const float cents : { 1200.0f, -1200.0f })
    {
        SCOPED_TRACE (cents);
        const double target = cents > 0.0f ? 880.0 : 220.0;
        const int n = 40960;
        ShiftRig rig (sine (440.0, rate, n, 0.5f), 30.0f, cents, 0.0f, 0);
        rig.send (productMessage::grainRange, 10.0f);
        const auto out = rig.render (n);
        const double near = bandEnergy (out[0], 8192, 32768, target, 60.0);
        EXPECT_GT (near, 10.0 * bandEnergy (out[0], 8192, 32768, 440.0, 60.0));
        EXPECT_GT (near, 10.0 * bandEnergy (out[0], 8192, 32768, target * 1.5, 60.0));
    }
}

//==============================================================================
TEST (ShiftModuleTest, ResetSilencesWhatThePastLeftInTheLines)
{
    const int n = 44100;
    ShiftRig rig (impulse (n), 100.0f, 0.0f, 0.9f, 0);
    rig.render (2000);
    rig.shift->reset();
    const auto out = rig.render (n - 2000);
    EXPECT_LT (peakAbs (out[0]), 1e-6f);
    EXPECT_LT (peakAbs (out[1]), 1e-6f);
}

TEST (ShiftModuleTest, OnlyADifferentModeRestartsTheGrains)
{
    ShiftRig rig (sine (440.0, rate, 4096), 50.0f, 0.0f, 0.0f, 0);
    rig.render (600);
    const float elapsed = rig.shift->getGrainA().elapsedMs;
    ASSERT_GT (elapsed, 0.0f);

    rig.send (productMessage::shiftMode, 0.0f, 0);
    rig.render (1);
    EXPECT_GT (rig.shift->getGrainA().elapsedMs, elapsed);

    rig.send (productMessage::shiftMode, 0.0f, 1);
    rig.render (1);
    EXPECT_EQ (rig.shift->getMode(), 1);
    EXPECT_LT (rig.shift->getGrainA().elapsedMs, 0.1f);
    EXPECT_EQ (rig.shift->getGrainA().state, ShiftModule::Grain::fadingIn);
    EXPECT_FALSE (rig.shift->getGrainB().isActive());
}

// After a mode change the new grain fades in from silence, whatever state the old one was in.
TEST (ShiftModuleTest, AModeChangeFadesTheNewGrainIn)
{
    const int n = 8192;
    // The line holds 50 ms of the constant input from 2206 samples on; the changes fall into
    // different phases of the grain cycle after that.
    for (const int changeAt : { 3000, 3400, 3800, 4200 })
    {
        SCOPED_TRACE (changeAt);
        ShiftRig rig (std::vector<float> { 0.5f }, 50.0f, 0.0f, 0.0f, 0);
        rig.render (changeAt);
        rig.send (productMessage::shiftMode, 0.0f, 1);
        const auto out = rig.render (n - changeAt);
        EXPECT_LT (std::fabs (out[0][0]), 0.005f);
        for (size_t i = 1; i < 600; ++i)
            ASSERT_LT (std::fabs (out[0][i] - out[0][i - 1]), 0.01f) << i;
    }
}

TEST (ShiftModuleTest, LoudInputWithFullFeedbackStaysFinite)
{
    const int n = 44100;
    for (const int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        ShiftRig rig (noise (n, 4.0f, 9), 20.0f, 700.0f, 1.0f, mode, noise (n, 1.0f, 10));
        rig.send (productMessage::modulationOn, 0.0f, 1);
        rig.send (productMessage::modulationDepth, -900.0f);
        const auto out = rig.render (n);
        EXPECT_TRUE (allFinite (out[0]));
        EXPECT_TRUE (allFinite (out[1]));
    }
}

//==============================================================================
// Far from the line a single-precision fold can miss it; the read must still stay inside.
TEST (ShiftModuleWrapTest, EveryPositionWrapsIntoTheLine)
{
    ShiftModule m; // 2000 ms: 88200 samples at 44.1 kHz
    m.setSampleRate (44100.0f);
    ASSERT_EQ (m.getLineLength(), 88200);

    struct Case
    {
        float q;
        float expected; // -1: anywhere inside the line
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 1000.5f, 1000.5f },
        { -1.0f, 88199.0f },
        { 88200.0f, 0.0f },
        { 88201.0f, 1.0f },
        { -88201.0f, 88199.0f },
        { -7.0416251e12f, -1.0f }, // 1.5967404e11 ms back from the start
        { -4.41001101e14f, -1.0f },
        { -4.41000477e15f, -1.0f },
        { -4.40999965e26f, -1.0f },
        { 3.0e38f, -1.0f },
        { inf, 0.0f },
        { -inf, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.q);
        const float r = m.wrapIntoLine (c.q);
        EXPECT_GE (r, 0.0f);
        EXPECT_LT (r, 88200.0f);
        if (c.expected >= 0.0f)
        {
            EXPECT_EQ (r, c.expected);
        }
    }
}

/** Restarts the grains once the rig's grain range of 0 has arrived: the first grain's length is
    random, every later one then is not, so two rigs given the same settings render alike. */
void restartGrains (ShiftRig& rig, int mode)
{
    rig.send (productMessage::shiftMode, 0.0f, mode == 0 ? 1 : 0);
    rig.send (productMessage::shiftMode, 0.0f, mode);
}

// A delay beyond the line acts as the longest one the line holds; negative and non-numeric
// delays act as none.
TEST (ShiftModuleDelayTest, DelaysOutsideTheLineActAsItsEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float delayMs;
        bool longest; // else: as a delay of 0
    };
    const Case cases[] = {
        { 1.5967404e11f, true },
        { 1.0000025e13f, true },
        { 9.99999956e24f, true },
        { inf, true },
        { -1.0e12f, false },
        { -inf, false },
        { std::numeric_limits<float>::quiet_NaN(), false },
    };
    const int n = 4096;
    const auto input = sine (440.0, rate, n);

    for (const int mode : { 0, 1, 2 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", delay " << c.delayMs);
            ShiftRig rig (input, c.delayMs, -500.0f, 0.5f, mode);
            restartGrains (rig, mode);
            const auto out = rig.render (n);
            for (const auto* g : { &rig.shift->getGrainA(), &rig.shift->getGrainB() })
            {
                EXPECT_GE (g->position, 0.0f);
                EXPECT_LT (g->position, static_cast<float> (rig.shift->getLineLength()));
            }

            const float longest =
                static_cast<float> (rig.shift->getLineLength()) / (static_cast<float> (rate) / 1000.0f);
            ShiftRig reference (input, c.longest ? longest : 0.0f, -500.0f, 0.5f, mode);
            restartGrains (reference, mode);
            const auto expected = reference.render (n);
            EXPECT_TRUE (allFinite (out[0]));
            EXPECT_EQ (out, expected);
        }
    }
}

// Grain settings that are not finite numbers leave the settings as they were.
TEST (ShiftModuleEventTest, SettingsThatAreNotFiniteAreIgnored)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t type;
        float value;
        float shiftCents; // the modulation depth counts only through upward grains' head room
    };
    const Case cases[] = {
        { "shape NaN", productMessage::grainShape, nan, -500.0f },
        { "shape -inf", productMessage::grainShape, -inf, -500.0f },
        { "size inf", productMessage::grainSize, inf, -500.0f },
        { "size -inf", productMessage::grainSize, -inf, -500.0f },
        { "size NaN", productMessage::grainSize, nan, -500.0f },
        { "range inf", productMessage::grainRange, inf, -500.0f },
        { "depth inf", productMessage::modulationDepth, inf, 0.0f },
        { "depth NaN", productMessage::modulationDepth, nan, 0.0f },
    };
    const int n = 8192;
    const auto input = sine (440.0, rate, n);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShiftRig rig (input, 2.0f, c.shiftCents, 0.5f, 0);
        rig.send (c.type, c.value);
        restartGrains (rig, 0);
        const auto out = rig.render (n);

        ShiftRig reference (input, 2.0f, c.shiftCents, 0.5f, 0);
        restartGrains (reference, 0);
        const auto expected = reference.render (n);
        EXPECT_TRUE (allFinite (out[0]));
        EXPECT_EQ (out, expected);
    }
}

// Grain sizes and ranges far beyond the parameters' are capped where a grain still ends and its
// length in samples still fits the scheduler's counters.
TEST (ShiftModuleEventTest, HugeGrainsAreCapped)
{
    const int n = 8192;
    struct Case
    {
        float sizeMs;
        float rangeMs;
    };
    for (const auto c : { Case { 3.0e38f, 0.0f }, Case { 3.0e38f, 3.0e38f }, Case { 1.0e7f, 1.0e7f } })
    {
        SCOPED_TRACE (testing::Message() << c.sizeMs << " + " << c.rangeMs);
        ShiftRig rig (sine (440.0, rate, n), 20.0f, -500.0f, 0.5f, 0);
        rig.send (productMessage::grainSize, c.sizeMs);
        rig.send (productMessage::grainRange, c.rangeMs);
        restartGrains (rig, 0);
        const auto out = rig.render (n);
        EXPECT_TRUE (allFinite (out[0]));
        EXPECT_TRUE (allFinite (out[1]));
        const auto& grain = rig.shift->getGrainA();
        EXPECT_GE (grain.lengthMs, 60000.0f);
        EXPECT_LE (grain.lengthMs, 120000.0f);
        EXPECT_TRUE (grain.isActive());
    }
}
/** The first sample at which the two signals differ in any bit, or the length when they agree. */
size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return n;
}

} // namespace

//==============================================================================
// Blocks of four or more samples on filled lines take paths that read four positions at a time,
// through SSE2 or AVX2 (and skip the per-sample course of the grains while they neither start,
// end nor change); one-sample blocks never do. All must give the same output to the bit.
struct BlockCase
{
    int mode;
    float delayMs;
    float shiftCents;
    float feedback;
    bool modulated;
    float grainSizeMs;
};

class ShiftModuleBlockTest : public ::testing::TestWithParam<BlockCase>
{};

// Block sizes with the SIMD levels they are tried with. The wider reads are tried where the
// processor has them; elsewhere the level is clamped to the widest it has, and the run repeats a
// narrower one.
const std::pair<int, SimdLevel> blockPaths[] = {
    { 128, SimdLevel::sse2 },   { 37, SimdLevel::sse2 },   { 128, SimdLevel::avx2 }, { 37, SimdLevel::avx2 },
    { 128, SimdLevel::avx512 }, { 37, SimdLevel::avx512 }, { 4, SimdLevel::avx512 },
};

/** Renders through every block path and expects each to give the reference to the bit; what
    names the case in a failure. */
template <typename Render>
void expectEveryBlockPathGives (const std::vector<std::vector<float>>& reference, Render&& render,
                                const std::string& what = {})
{
    for (const auto& [block, level] : blockPaths)
    {
        const auto blocked = render (block, level);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (blocked[ch].size(), reference[ch].size());
            EXPECT_EQ (firstDifference (blocked[ch], reference[ch]), reference[ch].size())
                << what << "block " << block << ", " << simdLevelName (level) << ", channel " << ch;
        }
    }
}

TEST_P (ShiftModuleBlockTest, OutputDoesNotDependOnTheBlockSize)
{
    const auto c = GetParam();
    constexpr int n = 30000; // the 300 ms lines fill after 13230 samples
    std::vector<float> noise (static_cast<size_t> (n));
    juce::Random random (99);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;
    std::vector<float> modulation (static_cast<size_t> (n));
    for (size_t i = 0; i < modulation.size(); ++i)
        modulation[i] = std::sin (0.0007f * static_cast<float> (i));

    const auto renderWith = [&] (int block, SimdLevel level) {
        ScopedSimdLevel scope (level);
        ShiftRig rig (noise, c.delayMs, c.shiftCents, c.feedback, c.mode, modulation);
        // Set on the module itself, before the lines exist, so the first grain already has them.
        const auto apply = [&rig] (int32_t type, float value, int32_t intValue) {
            rig.shift->handleEvent (EngineEvent (type).withFloat (value).withInt (intValue));
        };
        apply (productMessage::grainRange, 0.0f, 0);
        apply (productMessage::grainSize, c.grainSizeMs, 0);
        apply (productMessage::grainShape, c.grainSizeMs < 2.0f ? 1.0f : 20.0f, 0);
        if (c.modulated)
        {
            apply (productMessage::modulationOn, 0.0f, 1);
            apply (productMessage::modulationDepth, 40.0f, 0);
        }
        rig.shift->applySetting ({ settingMaxDelayMs, 300 });
        rig.shift->setSampleRate (static_cast<float> (rate));
        return rig.render (n, block);
    };

    const auto single = renderWith (1, SimdLevel::sse2);
    // The wide reads are tried where the processor has them; elsewhere both runs are narrow.
    expectEveryBlockPathGives (single, renderWith);
}

// Each path is taken where the processor has it, and only there: the module takes the reads of
// the SIMD level active when it is built.
TEST (ShiftModuleBlockTest, ReadsTakeThePathOfTheActiveSimdLevel)
{
    using Reads = ShiftModule::Reads;
    const Reads expected[] = { Reads::sse2, Reads::sse2, Reads::avx2, Reads::avx512 };
    for (const auto level : allSimdLevels)
    {
        ScopedSimdLevel scope (level);
        SCOPED_TRACE (simdLevelName (level));
        ShiftModule shift;
        EXPECT_EQ (shift.getReads(), expected[static_cast<size_t> (activeSimdLevel())]);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Scenes, ShiftModuleBlockTest,
    ::testing::Values (
        BlockCase { 0, 0.0f, 0.0f, 0.6f, false, 30.0f }, BlockCase { 0, 3.0f, 0.0f, 0.6f, false, 30.0f },
        BlockCase { 0, 25.0f, 0.0f, 0.0f, false, 30.0f },
        BlockCase { 0, 25.0f, 0.0f, 0.6f, false, 1.0f }, // grains of 44 samples, fades under one
        BlockCase { 0, 250.0f, 1.0f, 0.6f, false, 30.0f },
        BlockCase { 0, 400.0f, 0.0f, 0.6f, false, 30.0f }, // past the line's end
        BlockCase { 0, 25.0f, -700.0f, 0.6f, false, 30.0f }, BlockCase { 0, 25.0f, 300.0f, 0.6f, false, 30.0f },
        BlockCase { 0, 25.0f, 0.0f, 0.6f, true, 30.0f }, BlockCase { 1, 25.0f, 0.0f, 0.6f, false, 30.0f },
        BlockCase { 2, 25.0f, 0.0f, 0.6f, false, 30.0f }, BlockCase { 0, 25.0f, 700.0f, 0.6f, true, 30.0f },
        BlockCase { 1, 25.0f, 700.0f, 0.6f, true, 30.0f }, BlockCase { 1, 250.0f, -1200.0f, 0.9f, true, 30.0f },
        BlockCase { 1, 0.0f, -500.0f, 0.6f, false, 30.0f }, // grains start at the write position
        BlockCase { 1, 3.0f, 1200.0f, 0.6f, false, 1.0f }, BlockCase { 2, 25.0f, -1200.0f, 0.6f, true, 30.0f },
        BlockCase { 2, 0.0f, -300.0f, 0.6f, false, 30.0f }, BlockCase { 2, 400.0f, 500.0f, 0.6f, true, 1.0f }));

// Delay and shift that change from sample to sample: the echo reads move through the line's
// start, and in mode 1 the shift moves between the up-shift filters, the down-shift filters and
// none, in long stretches and in quick flips, so that the feedback a run leaves to its filters
// meets groups on the same and on other filters. All block paths must give the same output.
TEST (ShiftModuleBlockTest, ChangingDelayAndShiftDoNotDependOnTheBlockSize)
{
    constexpr int n = 40000; // the 300 ms lines fill after 13230 samples
    const auto noise = whiteNoise (n, 31);
    std::vector<float> delay (static_cast<size_t> (n)), shift (static_cast<size_t> (n)),
        modulation (static_cast<size_t> (n));
    for (size_t i = 0; i < noise.size(); ++i)
    {
        delay[i] = 150.0f + 140.0f * std::sin (0.0003f * static_cast<float> (i));
        modulation[i] = std::sin (0.0011f * static_cast<float> (i));
        const int stretch = static_cast<int> (i / 2900) % 4;
        const bool flip = (i / 7) % 3 == 0;
        const float cents[] = { 700.0f, -500.0f, 0.5f, 300.0f };
        shift[i] =
            stretch == 3 && flip ? -cents[static_cast<size_t> ((i / 111) % 3)] : cents[static_cast<size_t> (stretch)];
    }
    for (const auto& [mode, grainMs] : { std::pair { 0, 30.0f }, { 1, 30.0f }, { 1, 4.0f }, { 2, 4.0f } })
    {
        const auto renderWith = [&, mode = mode, grainMs = grainMs] (int block, SimdLevel level) {
            ScopedSimdLevel scope (level);
            ShiftRig rig (noise, delay, shift, { 0.7f }, mode, modulation);
            rig.shift->handleEvent (EngineEvent (productMessage::grainRange).withFloat (0.0f));
            // Short grains, so that groups around their starts and ends come often.
            rig.shift->handleEvent (EngineEvent (productMessage::grainSize).withFloat (grainMs));
            rig.shift->handleEvent (EngineEvent (productMessage::modulationOn).withInt (1));
            rig.shift->handleEvent (EngineEvent (productMessage::modulationDepth).withFloat (30.0f));
            rig.shift->applySetting ({ settingMaxDelayMs, 300 });
            rig.shift->setSampleRate (static_cast<float> (rate));
            return rig.render (n, block);
        };
        const auto single = renderWith (1, SimdLevel::sse2);
        expectEveryBlockPathGives (
            single, renderWith, "mode " + std::to_string (mode) + ", grains of " + std::to_string (grainMs) + " ms, ");
    }
}

// The plug-in's default grains fade for 42 % of their length at each end, so two grains fade
// side by side most of the time and a grain holds alone only briefly: mode 1's runs then take up
// their feedback beside the reads of both grains, four samples a group and more while they catch
// up, through the up-shift and the down-shift filters. All block paths must give the same output.
TEST (ShiftModuleBlockTest, LongOverlappingFadesDoNotDependOnTheBlockSize)
{
    constexpr int n = 40000; // the 300 ms lines fill after 13230 samples
    const auto noise = whiteNoise (n, 53);
    std::vector<float> modulation (static_cast<size_t> (n));
    for (size_t i = 0; i < modulation.size(); ++i)
        modulation[i] = std::sin (0.0009f * static_cast<float> (i));
    for (const auto& [mode, cents] : { std::pair { 1, 700.0f }, { 1, -500.0f }, { 2, 300.0f } })
    {
        const auto renderWith = [&, mode = mode, cents = cents] (int block, SimdLevel level) {
            ScopedSimdLevel scope (level);
            ShiftRig rig (noise, 150.0f, cents, 0.7f, mode, modulation);
            rig.shift->handleEvent (EngineEvent (productMessage::grainSize).withFloat (70.75f));
            rig.shift->handleEvent (EngineEvent (productMessage::grainRange).withFloat (10.65f));
            rig.shift->handleEvent (EngineEvent (productMessage::grainShape).withFloat (42.0f));
            rig.shift->handleEvent (EngineEvent (productMessage::modulationOn).withInt (1));
            rig.shift->handleEvent (EngineEvent (productMessage::modulationDepth).withFloat (60.0f));
            rig.shift->applySetting ({ settingMaxDelayMs, 300 });
            rig.shift->setSampleRate (static_cast<float> (rate));
            return rig.render (n, block);
        };
        const auto single = renderWith (1, SimdLevel::sse2);
        expectEveryBlockPathGives (single, renderWith,
                                   "mode " + std::to_string (mode) + ", " + std::to_string (cents) + " cents, ");
    }
}

// After a stretch of zero feedback the echo line holds zeros of both signs; a spell in mode 1
// then only adds zeros to it, which the block paths may leave unwritten. Whatever then sounds
// in mode 0 again must not tell the paths apart.
TEST (ShiftModuleBlockTest, ModeChangesAfterSilentEchoesDoNotDependOnTheBlockSize)
{
    constexpr int lineFill = 13300; // past the 300 ms lines' 13230 samples
    constexpr int n = 3 * lineFill + 6000;
    std::vector<float> noise (static_cast<size_t> (n)), feedback (static_cast<size_t> (n), 0.0f);
    juce::Random random (7);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;
    // Silent echoes through the first two phases, then feedback that sounds.
    for (size_t i = 2 * lineFill + 2000; i < feedback.size(); ++i)
        feedback[i] = 0.7f;

    const auto renderWith = [&] (int block, SimdLevel level) {
        ScopedSimdLevel scope (level);
        ShiftRig rig (noise, 120.0f, -500.0f, feedback, 0);
        // Set on the module itself, before the lines exist, so the first grain already has it.
        rig.shift->handleEvent (EngineEvent (productMessage::grainRange).withFloat (0.0f));
        rig.shift->applySetting ({ settingMaxDelayMs, 300 });
        rig.shift->setSampleRate (static_cast<float> (rate));
        std::vector<std::vector<float>> out (2);
        for (const auto& [mode, length] :
             { std::pair { 0, lineFill }, std::pair { 1, 2 * lineFill }, std::pair { 0, n - 3 * lineFill } })
        {
            rig.shift->handleEvent (EngineEvent (productMessage::shiftMode).withInt (mode));
            const auto part = rig.render (length, block);
            for (size_t ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
        }
        return out;
    };

    const auto single = renderWith (1, SimdLevel::sse2);
    expectEveryBlockPathGives (single, renderWith);
    // The last phase's echoes sound.
    float loudest = 0.0f;
    for (size_t i = static_cast<size_t> (n - 2000); i < single[0].size(); ++i)
        loudest = std::max (loudest, std::fabs (single[0][i]));
    EXPECT_GT (loudest, 0.05f);
}

// Rate changes that keep the lines (and so what they hold) and resets in the middle of playing
// must find the block paths where the one-sample path is, whatever those still owe the lines.
TEST (ShiftModuleBlockTest, RateChangesAndResetsDoNotDependOnTheBlockSize)
{
    constexpr int n = 36000;
    std::vector<float> noise (static_cast<size_t> (n));
    juce::Random random (11);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;

    for (const float cents : { -700.0f, 500.0f })
    {
        const auto renderWith = [&] (int block, SimdLevel level) {
            ScopedSimdLevel scope (level);
            ShiftRig rig (noise, 150.0f, cents, 0.8f, 1);
            rig.shift->handleEvent (EngineEvent (productMessage::grainRange).withFloat (0.0f));
            rig.shift->applySetting ({ settingMaxDelayMs, 300 });
            rig.shift->setSampleRate (static_cast<float> (rate));
            std::vector<std::vector<float>> out (2);
            const auto take = [&] (int length) {
                const auto part = rig.render (length, block);
                for (size_t ch = 0; ch < 2; ++ch)
                    out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
            };
            take (20000);
            // 600 ms at half the rate is as long as 300 ms at the full one: the lines stay.
            rig.shift->applySetting ({ settingMaxDelayMs, 600 });
            rig.shift->setSampleRate (static_cast<float> (rate / 2.0));
            EXPECT_EQ (rig.shift->getLineLength(), 13230);
            take (8000);
            rig.shift->reset();
            take (n - 28000);
            return out;
        };

        const auto single = renderWith (1, SimdLevel::sse2);
        expectEveryBlockPathGives (single, renderWith, std::to_string (cents) + " cents, ");
    }
}

// Modules of one index in different chains share an output buffer, so a shift module whose signal
// comes from its own index in the input chain writes where it reads. Every block path must then
// give what the same module gives with the signal in a buffer of its own.
TEST (ShiftModuleBlockTest, AnOutputInTheBufferOfItsInputGivesWhatASeparateOneGives)
{
    constexpr int n = 20000; // the 300 ms lines fill after 13230 samples
    std::vector<float> noise (static_cast<size_t> (n));
    juce::Random random (17);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;

    const auto renderWith = [&] (bool shared, int mode, int block, SimdLevel level) {
        ScopedSimdLevel scope (level);
        juce::Random::getSystemRandom() = juce::Random (1234);
        EngineHarness harness (static_cast<float> (rate));
        registerProductModules (harness.engine);
        const int sourceChain = shared ? chain::input : chain::output;
        const int sourceIndex = shared ? shiftIndex : 1;
        harness.engine.addModule (signalType, sourceChain, sourceIndex);
        auto* source = static_cast<TestSignal*> (harness.engine.getModule (sourceChain, sourceIndex));
        source->signal = noise;
        const float controls[] = { 90.0f, 300.0f, 0.6f, 0.0f };
        for (int i = 0; i < 4; ++i)
            harness.addSignal (2 + i, { controls[i] },
                               controls[i] == 0.0f ? TestSignal::Flags::zero : TestSignal::Flags::constant);
        auto* shift = static_cast<ShiftModule*> (harness.add (productModule::shift, shiftIndex));
        for (int input = 0; input < 2; ++input)
            harness.engine.connect (sourceChain, sourceIndex, 0, chain::output, shiftIndex, input);
        for (int i = 0; i < 4; ++i)
            harness.connect (2 + i, 0, shiftIndex, 2 + i);
        harness.listenTo (shiftIndex, 0);
        harness.listenTo (shiftIndex, 1);
        shift->handleEvent (EngineEvent (productMessage::grainRange).withFloat (0.0f));
        if (mode != 0)
            shift->handleEvent (EngineEvent (productMessage::shiftMode).withInt (mode));
        shift->applySetting ({ settingMaxDelayMs, 300 });
        shift->setSampleRate (static_cast<float> (rate));

        std::vector<std::vector<float>> result (2);
        bool aliased = false;
        for (int done = 0; done < n; done += block)
        {
            auto out = harness.renderAll (std::min (block, n - done));
            aliased = aliased || shift->getOutputBuffer (0) == source->getOutputBuffer (0) ||
                shift->getOutputBuffer (1) == source->getOutputBuffer (0);
            for (size_t c = 0; c < 2; ++c)
                result[c].insert (result[c].end(), out[c].begin(), out[c].end());
        }
        EXPECT_EQ (aliased, shared) << "the layout did not give the buffers it is meant to";
        return result;
    };

    for (int mode : { 0, 1, 2 })
    {
        const auto separate = renderWith (false, mode, 128, SimdLevel::sse2);
        expectEveryBlockPathGives (
            separate, [&, mode = mode] (int block, SimdLevel level) { return renderWith (true, mode, block, level); },
            "mode " + std::to_string (mode) + ", ");
    }
}

// Blocks of uneven lengths in mode 1: a short block after a long one takes up the feedback the
// long one left beside only a few reads. The shift then moves to the other filters and into the
// dead band, the mode changes to 0 and back, and the module is reset, each while feedback may
// still wait for the grain line. Every read path must give what sample after sample gives.
TEST (ShiftModuleBlockTest, UnevenBlocksInModeOneGiveWhatSampleAfterSampleGives)
{
    constexpr int n = 36000; // the 300 ms lines fill after 13230 samples
    const auto noise = whiteNoise (n, 23);
    std::vector<float> shift (static_cast<size_t> (n));
    const float cents[] = { 500.0f, -700.0f, 0.25f, 1200.0f };
    for (size_t i = 0; i < shift.size(); ++i)
        shift[i] = cents[(i / 3100) % 4];
    const int unevenBlocks[] = { 128, 9, 128, 128, 13, 5, 128, 64, 8, 128, 31, 4 };

    const auto renderWith = [&] (bool sampleBySample, SimdLevel level) {
        ScopedSimdLevel scope (level);
        ShiftRig rig (noise, { 120.0f }, shift, { 0.8f }, 1, { 0.0f });
        rig.shift->handleEvent (EngineEvent (productMessage::grainRange).withFloat (0.0f));
        rig.shift->handleEvent (EngineEvent (productMessage::grainSize).withFloat (12.0f));
        rig.shift->applySetting ({ settingMaxDelayMs, 300 });
        rig.shift->setSampleRate (static_cast<float> (rate));
        std::vector<std::vector<float>> out (2);
        size_t next = 0;
        const auto take = [&] (int length) {
            for (int done = 0; done < length;)
            {
                const int block =
                    sampleBySample ? 1 : std::min (unevenBlocks[next++ % std::size (unevenBlocks)], length - done);
                const auto part = rig.render (block, block);
                for (size_t ch = 0; ch < 2; ++ch)
                    out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
                done += block;
            }
        };
        take (22000);
        rig.shift->handleEvent (EngineEvent (productMessage::shiftMode).withInt (0));
        take (1000);
        rig.shift->handleEvent (EngineEvent (productMessage::shiftMode).withInt (1));
        take (6000);
        rig.shift->reset();
        take (n - 29000);
        return out;
    };

    const auto single = renderWith (true, SimdLevel::sse2);
    for (const auto level : { SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512 })
    {
        const auto blocked = renderWith (false, level);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (blocked[ch].size(), single[ch].size());
            EXPECT_EQ (firstDifference (blocked[ch], single[ch]), single[ch].size())
                << simdLevelName (level) << ", channel " << ch;
        }
    }
}
