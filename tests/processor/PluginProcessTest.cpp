#include "processor/PluginProcess.h"

#include "core/events/EventQueue.h"
#include "core/params/ParameterManager.h"
#include "engine/graph/Module.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/params/ParameterIndex.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/settings/Settings.h"
#include "tests/processor/EchoScenes.h"
#include "tests/processor/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr size_t eventRoom = 4096;
using P = ParameterIndex;
using V = VoiceParameter;
namespace sa = signal_analysis;

/** A processor prepared for stereo at 44.1 kHz, run in 128-sample blocks. */
struct Processor
{
    Processor()
    {
        process.setPlayConfigDetails (2, 2, 44100.0, 128);
        process.prepareToPlay (44100.0, 128);
    }

    ~Processor() { process.releaseResources(); }

    void set (int index, float normalised) { process.setValueNotifyingHost (index, normalised); }

    void render (const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
                 std::vector<float>& outRight)
    {
        outLeft = left;
        outRight = right;
        juce::MidiBuffer midi;
        for (size_t start = 0; start < left.size(); start += 128)
        {
            const int n = static_cast<int> (std::min<size_t> (128, left.size() - start));
            float* channels[] = { outLeft.data() + start, outRight.data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            process.processBlock (buffer, midi);
        }
    }

    std::vector<EngineEvent> drain()
    {
        std::vector<EngineEvent> events;
        events.reserve (eventRoom); // a drain takes only what the vector has room for
        process.getEventQueue().drain (events);
        return events;
    }

    PluginProcess process;
};

TEST (PluginProcess, DefaultsAloneGiveOneVoiceAtUnityAndNoDryPath)
{
    Processor p;
    // Whatever the default preset did, go back to the parameter defaults.
    p.process.resetToDefaultState();
    auto& parameters = p.process.getParameterManager();
    EXPECT_EQ (parameters.getNumParameters(), 167);
    EXPECT_EQ (parameters.getValue (P::voice (0, V::on)), 1.0f);
    for (int v = 1; v < 5; ++v)
        EXPECT_EQ (parameters.getValue (P::voice (v, V::on)), 0.0f);

    std::vector<float> in (22050, 0.0f), outL, outR;
    in[4410] = 1.0f;
    p.render (in, in, outL, outR);
    EXPECT_LT (std::fabs (outL[4410]), 1e-3f); // no dry path
    // One echo; the grain window it lands in scales a single sample.
    EXPECT_GT (sa::peakAbs (outL, 4411), 0.4f);
    EXPECT_LT (sa::peakAbs (outL, 4411), 1.2f);
    EXPECT_TRUE (sa::allFinite (outL));
}

TEST (PluginProcess, TextHooksComeFromTheFormattersAndParsers)
{
    Processor p;
    EXPECT_EQ (p.process.getChoiceText (P::voice (0, V::feedback), 1), "");
    EXPECT_EQ (p.process.getChoiceText (P::voice (1, V::filterType), 2), "BP");
    EXPECT_EQ (p.process.getChoiceText (P::trackKey, 1), "C#");
    EXPECT_EQ (p.process.getValueText (P::dryVolume, -70.0f), "Off");
    EXPECT_EQ (p.process.shortenText (P::voice (2, V::timeModSrc), "None"), "-");
    EXPECT_EQ (p.process.shortenText (P::trackScale, "Harmonic Minor"), "Harm Min");

    float value = -1.0f;
    EXPECT_TRUE (p.process.parseText (P::voice (0, V::pan), "l 25", value));
    EXPECT_FLOAT_EQ (value, 0.375f);
    EXPECT_FALSE (p.process.parseText (P::voice (0, V::feedback), "50", value));

    // The synchronised-time texts follow the snap choice the handler stored.
    p.set (P::timeSnap, 5.0f / 7.0f);
    EXPECT_EQ (p.process.getTimeSnapChoice(), 5);
    EXPECT_EQ (p.process.getValueText (P::voice (0, V::syncTime), 1.0f), "4 / 16");
    p.set (P::timeSnap, 0.0f);
    EXPECT_EQ (p.process.getTimeSnapChoice(), 0);
    EXPECT_EQ (p.process.getValueText (P::voice (0, V::syncTime), 1.5f), "1.50 beats");
}

// The synchronised-time text member reads the processor's snap choice at the time it is asked,
// as the registered formatter does.
TEST (PluginProcess, TheSyncTimeTextMemberFollowsTheSnapChoiceAsTheHookDoes)
{
    Processor p;
    const int syncTime = P::voice (3, V::syncTime);
    for (const float snap : { 5.0f / 7.0f, 0.0f })
    {
        SCOPED_TRACE (snap);
        p.set (P::timeSnap, snap);
        EXPECT_EQ (p.process.syncTimeText (syncTime, 1.0f), p.process.getValueText (syncTime, 1.0f));
    }
}

TEST (PluginProcess, AMappedControllerChangeCarriesItsSampleTime)
{
    Processor p;
    p.drain();
    p.process.mappedControllerChanged (37, P::voice (0, V::feedback), 0.6f);
    p.process.mappedControllerChanged (37, P::voice (3, V::filterType), 1.0f);
    const auto events = p.drain();
    ASSERT_EQ (events.size(), 4u);
    for (const auto& e : events)
        EXPECT_EQ (e.time, 37);
}

TEST (PluginProcess, ALoadOrLayoutChangeResetsModulesAndClearsTheLatencyDelays)
{
    Processor p;
    p.drain();
    p.process.stateLoaded();
    auto events = p.drain();
    ASSERT_EQ (events.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (events[i].type, EngineEvent::clearOutputs);
        EXPECT_EQ (events[i].target, chain::input);
        EXPECT_EQ (events[i].time, 0);
    }
    EXPECT_EQ (events[0].module, graphModule::latencyDelayLeft);
    EXPECT_EQ (events[1].module, graphModule::latencyDelayRight);

    // Stereo to mono and back: every change rewires, sends the mono flag and resets.
    for (const int channels : { 1, 2 })
    {
        p.process.releaseResources();
        p.process.setPlayConfigDetails (channels, channels, 44100.0, 128);
        p.process.prepareToPlay (44100.0, 128);
        events = p.drain();
        ASSERT_EQ (events.size(), 3u) << channels;
        EXPECT_EQ (events[0].type, 10011);
        EXPECT_EQ (events[0].intValue, channels == 1 ? 1 : 0);
        EXPECT_EQ (events[1].type, EngineEvent::clearOutputs);
        EXPECT_EQ (events[2].type, EngineEvent::clearOutputs);
    }
}

TEST (PluginProcess, MonoInMonoOutProcessesTheLeftPath)
{
    Processor p;
    p.process.releaseResources();
    p.process.setPlayConfigDetails (1, 1, 44100.0, 128);
    p.process.prepareToPlay (44100.0, 128);
    p.set (P::voice (0, V::on), 0.0f);
    p.set (P::dryVolume, 70.0f / 88.0f);
    const auto in = sa::sine (500.0, 44100.0, 22050, 0.5f);
    std::vector<float> out = in;
    juce::MidiBuffer midi;
    for (size_t start = 0; start < out.size(); start += 128)
    {
        float* channels[] = { out.data() + start };
        juce::AudioBuffer<float> buffer (channels, 1, static_cast<int> (std::min<size_t> (128, out.size() - start)));
        p.process.processBlock (buffer, midi);
    }
    EXPECT_NEAR (sa::peakAbs (out, 11025), 0.5f, 0.01f);
}

TEST (PluginProcess, BusyWithEveryVoiceStaysFinite)
{
    Processor p;
    echo_scenes::applyBusy ([&] (int index, float value) { p.set (index, value); });
    const auto in = sa::noise (88200, 0.5f, 5);
    std::vector<float> outL, outR;
    p.render (in, in, outL, outR);
    EXPECT_TRUE (sa::allFinite (outL));
    EXPECT_TRUE (sa::allFinite (outR));
    EXPECT_GT (sa::peakAbs (outL, 44100), 0.01f);
}

TEST (PluginProcess, NonFiniteInputSamplesAreHeardAsSilence)
{
    // A few bad samples in the middle of a phrase: the echoes of what came before go on, exactly
    // as if the bad samples had been silent.
    auto in = sa::noise (44100, 0.3f, 13);
    auto zeroed = in;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (size_t k = 0; k < 30; ++k)
    {
        const size_t i = 10000 + 37 * k;
        in[i] = bad[k % 3];
        zeroed[i] = 0.0f;
    }

    const auto render = [] (const std::vector<float>& input, std::vector<float>& left, std::vector<float>& right) {
        juce::Random::getSystemRandom() = juce::Random (3); // the grains' lengths
        Processor p;
        // Two voices through the echo lines, the grains and the filters, and the dry path (the
        // random LFO stays out: each instance's noise has a seed of its own).
        for (int v = 0; v < 2; ++v)
        {
            p.set (P::voice (v, V::on), 1.0f);
            p.set (P::voice (v, V::feedback), 0.6f);
            p.set (P::voice (v, V::shiftMode), 0.5f * static_cast<float> (v));
            p.set (P::voice (v, V::tune), 0.6f);
            p.set (P::voice (v, V::filterType), 1.0f / 3.0f);
        }
        p.set (P::dryVolume, 0.7f);
        p.render (input, input, left, right);
    };
    std::vector<float> outL, outR, expectedL, expectedR;
    render (zeroed, expectedL, expectedR);
    render (in, outL, outR);
    EXPECT_TRUE (sa::allFinite (outL));
    EXPECT_TRUE (sa::allFinite (outR));
    EXPECT_EQ (outL, expectedL);
    EXPECT_EQ (outR, expectedR);
}

/** Input bursts that a broken source upstream can send; once the input is ordinary again, the
    output must be finite again, whatever the burst left inside the echo's lines and filters. */
struct BadBurst
{
    const char* name;
    float values[2];
    bool busy;
};

void PrintTo (const BadBurst& burst, std::ostream* os) { *os << burst.name; }

class PluginProcessBadInput : public ::testing::TestWithParam<BadBurst>
{};

TEST_P (PluginProcessBadInput, TheOutputIsFiniteAgainOnceTheInputIs)
{
    const auto burst = GetParam();
    Processor p;
    if (burst.busy)
        echo_scenes::applyBusy ([&] (int index, float value) { p.set (index, value); });
    p.set (P::voice (0, V::feedback), 1.0f); // the longest possible ring
    p.set (P::inputVolume, 1.0f);            // +18 dB: a huge input overflows inside

    constexpr size_t rate = 44100;
    const size_t burstStart = rate / 2, burstLength = 300;
    // The longest echo time, 4000 ms, and a margin: whatever the burst left in flight is gone.
    const size_t clean = burstStart + burstLength + rate * 43 / 10;
    auto in = sa::noise (static_cast<int> (clean + rate / 2), 0.3f, 9);
    for (size_t i = 0; i < burstLength; ++i)
        in[burstStart + i] = burst.values[i % 2];

    std::vector<float> outL, outR;
    p.render (in, in, outL, outR);
    const std::vector<float> tailL (outL.begin() + static_cast<long> (clean), outL.end());
    const std::vector<float> tailR (outR.begin() + static_cast<long> (clean), outR.end());
    EXPECT_TRUE (sa::allFinite (tailL));
    EXPECT_TRUE (sa::allFinite (tailR));
    EXPECT_GT (sa::peakAbs (tailL), 0.01f) << "the echo still sounds";

    // A host's suspend and resume, then ordinary input: finite from the first block on.
    p.process.releaseResources();
    p.process.prepareToPlay (44100.0, 128);
    const std::vector<float> ordinary (in.begin() + static_cast<long> (clean), in.end());
    p.render (ordinary, ordinary, outL, outR);
    EXPECT_TRUE (sa::allFinite (outL));
    EXPECT_TRUE (sa::allFinite (outR));
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (Bursts, PluginProcessBadInput,
                          ::testing::Values (BadBurst { "NaN", { nan, nan }, false },
                                             BadBurst { "infinities", { inf, -inf }, false },
                                             BadBurst { "NaNAndInfinityBusy", { nan, inf }, true },
                                             BadBurst { "hugeButFinite", { 3.0e38f, -3.0e38f }, false },
                                             BadBurst { "hugeButFiniteBusy", { 3.0e38f, 1.0e38f }, true }),
                          [] (const ::testing::TestParamInfo<BadBurst>& param) {
                              return std::string (param.param.name);
                          });

/** A finite burst far louder than any real signal (two host blocks), and its name. */
struct LoudBurst
{
    const char* name;
    float values[2]; // alternating sample by sample
};

void PrintTo (const LoudBurst& burst, std::ostream* os) { *os << burst.name; }

class PluginProcessLoudBurst : public ::testing::TestWithParam<LoudBurst>
{};

// The default program echoes a quarter note (500 ms at the stand-alone tempo of 120 BPM) with 30 %
// feedback, -10.5 dB a repeat, and its wet path is 6 dB down. Inputs are taken within 60 dB over
// full scale, so even the loudest burst's echoes fall below -100 dBFS after 160 dB of decay:
// about 15 repeats, 8 s. Then the output is silent, and ordinary input sounds as it should.
// (Before inputs were limited, a filter left at such levels held a constant output for good.)
TEST_P (PluginProcessLoudBurst, TheDefaultProgramFallsSilentAfterIt)
{
    const auto burst = GetParam();
    constexpr int block = 512, rate = 44100;
    juce::Random::getSystemRandom() = juce::Random (3); // the grains' lengths
    PluginProcess process;
    process.loadPreset (settings::getDefaultPreset (nullptr));
    process.setPlayConfigDetails (2, 2, rate, block);
    process.prepareToPlay (rate, block);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, block);
    const auto run = [&] (int blocks, const std::vector<float>* input) {
        std::vector<float> left, right;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, input != nullptr ? (*input)[static_cast<size_t> (b * block + i)] : 0.0f);
            process.processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        }
        return std::make_pair (left, right);
    };

    std::vector<float> loud (2 * block);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = burst.values[i % 2];
    run (2, &loud);
    // A host's suspend and resume keeps the echo, and the tail goes on dying away after it.
    process.releaseResources();
    process.prepareToPlay (rate, block);
    const auto [tailL, tailR] = run (10 * rate / block, nullptr);
    const size_t lastSecond = tailL.size() - static_cast<size_t> (rate);
    EXPECT_LT (sa::peakAbs (tailL, lastSecond), 1.0e-5f);
    EXPECT_LT (sa::peakAbs (tailR, lastSecond), 1.0e-5f);

    // Ordinary input afterwards: finite, as loud as such input makes the default program, no more.
    const auto ordinary = sa::noise (4 * rate, 0.3f, 17);
    const auto [outL, outR] = run (static_cast<int> (ordinary.size()) / block, &ordinary);
    for (const auto* out : { &outL, &outR })
    {
        EXPECT_TRUE (sa::allFinite (*out));
        EXPECT_LT (sa::peakAbs (*out), 1.0f);
        EXPECT_GT (sa::peakAbs (*out), 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Levels, PluginProcessLoudBurst,
    ::testing::Values (LoudBurst { "plus1e6", { 1.0e6f, 1.0e6f } }, LoudBurst { "plus1e12", { 1.0e12f, 1.0e12f } },
                       LoudBurst { "plus1e20", { 1.0e20f, 1.0e20f } }, LoudBurst { "plus3e38", { 3.0e38f, 3.0e38f } },
                       LoudBurst { "minus1e12", { -1.0e12f, -1.0e12f } },
                       LoudBurst { "alternating1e12", { 1.0e12f, -1.0e12f } },
                       LoudBurst { "alternating3e38", { 3.0e38f, -3.0e38f } }),
    [] (const ::testing::TestParamInfo<LoudBurst>& param) { return std::string (param.param.name); });

TEST (PluginProcess, RegistersTheSevenPartsets)
{
    Processor p;
    auto& registry = p.process.getPartsetRegistry();
    EXPECT_EQ (registry.size(), 7);
    EXPECT_EQ (registry.getDescriptor (0).kindName, "Grain");
    EXPECT_EQ (registry.getDescriptor (1).kindName, "Tracking");
    // Voice 4: "On" to "WetVolume", none of its modulation parameters.
    auto indices = registry.getDescriptor (5).parameterIndices;
    std::sort (indices.begin(), indices.end());
    std::vector<int> expected;
    for (int i = 79; i <= 90; ++i)
        expected.push_back (i);
    EXPECT_EQ (indices, expected);
    EXPECT_EQ (registry.getDescriptor (5).kindName, "Voice");
}

TEST (PluginProcess, ProcessingBeforePrepareOrAfterReleaseGivesSilence)
{
    PluginProcess process;
    juce::MidiBuffer midi;
    for (const int n : { 1, 128, 4096 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f);
        process.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, n), 0.0f) << n;
    }
    process.prepareToPlay (44100.0, 128);
    process.releaseResources();
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    process.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (PluginProcess, MetersShowTheInputAfterItsGainAndTheOutputAfterItsGain)
{
    Processor p;
    p.process.resetToDefaultState();
    p.set (P::voice (0, V::on), 0.0f);
    p.process.setDisplayValue (P::inputVolume, -6.0206f); // half
    p.process.setDisplayValue (P::dryVolume, 0.0f);
    p.process.setDisplayValue (P::outputVolume, 12.0412f); // four times
    const auto in = sa::sine (1000.0, 44100.0, 22050, 0.5f);
    std::vector<float> outL, outR;
    p.render (in, in, outL, outR);
    EXPECT_NEAR (sa::peakAbs (outL, 11025), 1.0f, 0.02f);

    struct Meter
    {
        int module;
        float level;
    };
    const Meter meters[] = { { graphModule::inputMeterLeft, 0.25f },
                             { graphModule::inputMeterRight, 0.25f },
                             { graphModule::outputMeterLeft, 1.0f },
                             { graphModule::outputMeterRight, 1.0f } };
    for (const auto& m : meters)
    {
        const auto* record = p.process.getModuleMeter (chain::output, m.module);
        ASSERT_NE (record, nullptr) << m.module;
        EXPECT_NEAR (record->peak.load(), m.level, 0.1f * m.level) << m.module;
    }
}

TEST (PluginProcess, InstancesThatNeverProcessedDestroyCleanly)
{
    for (int i = 0; i < 3; ++i)
    {
        auto process = std::make_unique<PluginProcess>();
        EXPECT_EQ (process->getParameterManager().getNumParameters(), 167);
    }
}
} // namespace
