/*
 * Checks that each parameter change, sent through the handler table, queues the expected engine
 * events: value events, reconnections and product messages, with the right targets, voice ranges
 * and order. The fixture registers every EchoChangeHandlers handler into a ParameterChangeHandlers
 * table. Its change() calls the table and then drains the queue, so each check sees only what that
 * one change queued. The final test builds a whole EchoRig instead, to follow a controller change
 * made partway through a block down to the time stamp of each event.
 */
#include "processor/handlers/EchoChangeHandlers.h"

#include "core/events/EventQueue.h"
#include "core/params/ParameterChangeHandlers.h"
#include "processor/graph/GraphAddresses.h"
#include "processor/modules/ProductModules.h"
#include "processor/params/ParameterIndex.h"
#include "tests/processor/EchoRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace m = graphModule;
using P = ParameterIndex;
using V = VoiceParameter;

/** Handlers over a bare queue: every test reads back exactly what one change queued. */
struct HandlerFixture : ::testing::Test
{
    // Declared before handlers because members are built in declaration order, and handlers is
    // constructed with a reference to this queue.
    EventQueue queue { 4096 };
    EchoChangeHandlers handlers { queue };
    ParameterChangeHandlers table;

    // Runs before every test body, so table.call() finds a handler for each registered index; an
    // index with no handler queues nothing.
    void SetUp() override { handlers.registerAll (table); }

    // Draining after each call empties the queue, so one case's events never leak into the next.
    // samplePosition defaults to 0, the time most checks expect.
    std::vector<EngineEvent> change (int index, float dspValue, int samplePosition = 0)
    {
        table.call (index, samplePosition, dspValue);
        std::vector<EngineEvent> events;
        queue.drain (events);
        return events;
    }
};

// Compares the event type and all six routing fields. A case that differs only in an input or
// source port therefore still fails.
void expectConnect (const EngineEvent& e, int target, int module, int input, int srcChain, int srcModule, int srcPort)
{
    EXPECT_EQ (e.type, EngineEvent::connect);
    EXPECT_EQ (e.target, target);
    EXPECT_EQ (e.module, module);
    EXPECT_EQ (e.input, input);
    EXPECT_EQ (e.srcChain, srcChain);
    EXPECT_EQ (e.srcModule, srcModule);
    EXPECT_EQ (e.srcPort, srcPort);
}

using HandlerTest = HandlerFixture;

// Gain follows 10^(dB/20), with -70 dB as a floor that gives exactly zero. The voice event covers
// the half-open range firstVoice 2 to endVoice 3, which is voice 2 alone.
TEST_F (HandlerTest, WetVolumeSendsGainsFromDecibels)
{
    struct Case
    {
        float dB;
        float gain;
        float tolerance;
    };
    // -70 must give exactly 0 (zero tolerance), while -69.99 gives 10^(-69.99/20) ≈ 0.000316592,
    // so silence is not applied just above -70. 0 dB must give exactly 1.
    const Case cases[] = { { -70.0f, 0.0f, 0.0f },
                           { -69.99f, 0.000316592f, 1e-8f },
                           { -6.0f, 0.501187f, 1e-6f },
                           { 0.0f, 1.0f, 0.0f },
                           { 18.0f, 7.943282f, 1e-5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dB);
        const auto events = change (P::voice (2, V::wetVolume), c.dB);
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].type, EngineEvent::value);
        EXPECT_EQ (events[0].target, chain::voices);
        EXPECT_EQ (events[0].firstVoice, 2);
        EXPECT_EQ (events[0].endVoice, 3);
        EXPECT_EQ (events[0].module, m::wetGain);
        EXPECT_NEAR (events[0].floatValue, c.gain, c.tolerance);
    }
    // The global volumes go to the input chain's gain modules.
    const int globals[][2] = { { P::inputVolume, m::inputGain },
                               { P::outputVolume, m::outputGain },
                               { P::dryVolume, m::dryGain } };
    // The same -70 floor holds for the three global volumes, which target the input chain rather
    // than a voice.
    for (const auto& g : globals)
    {
        const auto events = change (g[0], -70.0f);
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].target, chain::input);
        EXPECT_EQ (events[0].module, g[1]);
        EXPECT_EQ (events[0].floatValue, 0.0f);
    }
}

// The value splits into a whole interval and a cents offset around 50 + 100 × interval. For
// example, 960 gives interval 9 (centre 950) and offset +10.
TEST_F (HandlerTest, DiatonicTuneSendsIntervalAndCentsOffset)
{
    struct Case
    {
        float value;
        int interval;
        float offset;
    };
    // The halfway point stays in the lower interval: 800 gives 7 and +50, while 801 gives 8 and
    // -49. Likewise 100 gives 0 and +50, and 101 gives 1 and -49.
    const Case cases[] = { { 750.0f, 7, 0.0f },   { 800.0f, 7, 50.0f },  { 801.0f, 8, -49.0f },
                           { 50.0f, 0, 0.0f },    { 1450.0f, 14, 0.0f }, { 100.0f, 0, 50.0f },
                           { 101.0f, 1, -49.0f }, { 960.0f, 9, 10.0f },  { 540.0f, 5, -10.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto events = change (P::voice (4, V::diatonicTune), c.value);
        // The order is fixed: first the interval message to noteRatio, then the cents value to
        // diatonicShift.
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0].type, productMessage::diatonicInterval);
        EXPECT_EQ (events[0].module, m::noteRatio);
        EXPECT_EQ (events[0].firstVoice, 4);
        EXPECT_EQ (events[0].intValue, c.interval);
        EXPECT_EQ (events[1].type, EngineEvent::value);
        EXPECT_EQ (events[1].module, m::diatonicShift);
        EXPECT_EQ (events[1].floatValue, c.offset);
    }
}

// Type 0 feeds both voice outputs from the balance module and sends no filter-type event. Types 1,
// 2 and 3 feed them from the filter and set kinds 0, 2 and 1, so the kind is not the choice minus
// one.
TEST_F (HandlerTest, FilterTypeRewiresTheVoiceOutputAndSetsTheFilterKind)
{
    struct Case
    {
        int type;
        int source;
        int filterKind; // -1: no filter-type event
    };
    const Case cases[] = { { 0, m::balance, -1 }, { 1, m::filter, 0 }, { 2, m::filter, 2 }, { 3, m::filter, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto events = change (P::voice (1, V::filterType), static_cast<float> (c.type));
        ASSERT_EQ (events.size(), c.filterKind < 0 ? 2u : 3u);
        // The left output takes source port 0 and the right takes port 1 of the same source
        // module.
        expectConnect (events[0], chain::voices, m::voiceLeft, 0, 0, c.source, 0);
        expectConnect (events[1], chain::voices, m::voiceRight, 0, 0, c.source, 1);
        EXPECT_EQ (events[0].firstVoice, 1);
        if (c.filterKind >= 0)
        {
            EXPECT_EQ (events[2].type, EngineEvent::filterType);
            EXPECT_EQ (events[2].module, m::filter);
            EXPECT_EQ (events[2].getFilterType(), c.filterKind);
        }
    }
}

// Each speed picks row floor(speed × 31) of a 32-row table, and the latency equals (latencyStep +
// 2) × 92.87982. For example, 0.4 gives 12.4, so row 12, with history 3 and step 4, and latency 6
// × 92.87982 = 557.2789.
TEST_F (HandlerTest, TrackSpeedSendsHistoryAndLatency)
{
    struct Case
    {
        float speed;
        int history;
        float latency;
    };
    // 0.5 lands on row 15 (step 4, latency 6×) rather than row 16 (step 5). This shows the row is
    // truncated, not rounded.
    const Case cases[] = { { 0.0f, 1, 3 * 92.87982f },   { 0.4f, 3, 557.2789f }, { 0.5f, 4, 6 * 92.87982f },
                           { 0.999f, 6, 9 * 92.87982f }, { 1.0f, 6, 928.7982f }, { 0.1f, 2, 4 * 92.87982f },
                           { 0.2f, 2, 5 * 92.87982f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.speed);
        const auto events = change (P::trackSpeed, c.speed);
        ASSERT_EQ (events.size(), 3u);
        EXPECT_EQ (events[0].type, productMessage::historyLength);
        EXPECT_EQ (events[0].target, chain::input);
        EXPECT_EQ (events[0].module, m::pitchGuess);
        EXPECT_EQ (events[0].intValue, c.history);
        EXPECT_EQ (events[1].type, productMessage::historyLength);
        EXPECT_EQ (events[1].target, chain::voices);
        // The history also goes to noteRatio over a voice range ending at 9999, the same end the
        // snap and grain messages use.
        EXPECT_EQ (events[1].endVoice, 9999);
        EXPECT_EQ (events[1].module, m::noteRatio);
        EXPECT_EQ (events[1].intValue, c.history);
        EXPECT_EQ (events[2].type, EngineEvent::value);
        EXPECT_EQ (events[2].module, m::trackerLatency);
        EXPECT_NEAR (events[2].floatValue, c.latency, 1e-3f);
    }
    // Every row of the speed table.
    const int history[32] = { 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4,
                              4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6 };
    const int steps[32] = { 1, 2, 3, 2, 3, 4, 3, 4, 5, 3, 4, 5, 4, 5, 6, 4,
                            5, 6, 5, 6, 7, 5, 6, 7, 6, 7, 8, 6, 7, 8, 7, 8 };
    // Probes each row at its midpoint (row + 0.5) / 31, away from the row/31 edges where float
    // rounding could tip into a neighbour. Row 31 is probed at 31.5/31 ≈ 1.016, so a speed just
    // over 1 must still map to the last row.
    for (int row = 0; row <= 31; ++row)
    {
        const auto s = EchoChangeHandlers::trackingSpeedFor ((static_cast<float> (row) + 0.5f) / 31.0f);
        EXPECT_EQ (s.historyLength, history[row]) << row;
        EXPECT_EQ (s.latencyStep, steps[row]) << row;
    }
}

// Choices 0 to 3 select waveforms 1, 0, 4 and 3. Choice 4 reuses waveform 0 but routes the LFO
// output from its sample-and-hold. The parameter index n - 1 is zero-based, while the lfoWave(n)
// modules are numbered from 1.
TEST_F (HandlerTest, LfoShapesChooseWaveformAndOutput)
{
    struct Case
    {
        int choice;
        int waveform;
        bool sampled;
    };
    const Case cases[] = { { 0, 1, false }, { 1, 0, false }, { 2, 4, false }, { 3, 3, false }, { 4, 0, true } };
    for (int n = 1; n <= 4; ++n)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "LFO " << n << " choice " << c.choice);
            const auto events = change (P::lfo (n - 1, LfoParameter::shape), static_cast<float> (c.choice));
            ASSERT_EQ (events.size(), 2u);
            EXPECT_EQ (events[0].type, EngineEvent::waveform);
            EXPECT_EQ (events[0].target, chain::input);
            EXPECT_EQ (events[0].module, m::lfoWave (n));
            EXPECT_EQ (events[0].getWaveform(), c.waveform);
            expectConnect (events[1], chain::input, m::lfoOutput (n), 0, chain::input,
                           c.sampled ? m::lfoSampleHold (n) : m::lfoWave (n), 0);
        }
    // Choice 5, past the last shape, queues nothing at all, not even the waveform event.
    EXPECT_TRUE (change (P::lfo (0, LfoParameter::shape), 5.0f).empty());
}

TEST_F (HandlerTest, LfoSyncRatesSendTheNoteValue)
{
    struct Case
    {
        int choice;
        int numerator;
        int denominator;
    };
    // Sample rows of the rate table: choice 0 gives 2/1, 9 gives 1/8, 16 gives 3/128 and 18 gives
    // 1/64. LFO parameter 2 drives lfoTempoPhase(3).
    const Case cases[] = { { 0, 2, 1 }, { 1, 1, 1 }, { 9, 1, 8 }, { 16, 3, 128 }, { 18, 1, 64 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        const auto events = change (P::lfo (2, LfoParameter::syncRate), static_cast<float> (c.choice));
        ASSERT_EQ (events.size(), 2u);
        EXPECT_EQ (events[0].type, EngineEvent::syncNumerator);
        EXPECT_EQ (events[0].module, m::lfoTempoPhase (3));
        EXPECT_EQ (events[0].intValue, c.numerator);
        EXPECT_EQ (events[1].type, EngineEvent::syncDenominator);
        EXPECT_EQ (events[1].intValue, c.denominator);
    }
}

// Each switch queues one connect only: on feeds the wave from the tempo phase, off feeds it from
// the free phase.
TEST_F (HandlerTest, LfoTempoSyncSwitchesThePhaseSource)
{
    auto events = change (P::lfo (1, LfoParameter::tempoSync), 1.0f);
    ASSERT_EQ (events.size(), 1u);
    expectConnect (events[0], chain::input, m::lfoWave (2), 0, chain::input, m::lfoTempoPhase (2), 0);
    events = change (P::lfo (1, LfoParameter::tempoSync), 0.0f);
    ASSERT_EQ (events.size(), 1u);
    expectConnect (events[0], chain::input, m::lfoWave (2), 0, chain::input, m::lfoFreePhase (2), 0);
}

// One connect per voice, for voices 0 to 4, each over a one-voice range. On feeds timeSum input 0
// from syncSmoother, off feeds it from delayTime.
TEST_F (HandlerTest, TempoSyncRewiresEveryVoice)
{
    for (const float value : { 1.0f, 0.0f })
    {
        const auto events = change (P::tempoSync, value);
        ASSERT_EQ (events.size(), 5u);
        for (int v = 0; v < 5; ++v)
        {
            expectConnect (events[static_cast<size_t> (v)], chain::voices, m::timeSum, 0, 0,
                           value > 0.0f ? m::syncSmoother : m::delayTime, 0);
            EXPECT_EQ (events[static_cast<size_t> (v)].firstVoice, v);
            EXPECT_EQ (events[static_cast<size_t> (v)].endVoice, v + 1);
        }
    }
}

TEST_F (HandlerTest, TimeSnapStoresTheChoiceAndSendsItsGrid)
{
    // These are compared with exact float equality, so the handler must produce each grid value
    // bit for bit. The thirds are written as the same float divisions.
    const float fractions[] = { 0.00048828125f, 0.015625f, 1.0f / 48.0f, 0.03125f,
                                1.0f / 24.0f,   0.0625f,   1.0f / 12.0f, 0.125f };
    for (int choice = 0; choice < 8; ++choice)
    {
        const auto events = change (P::timeSnap, static_cast<float> (choice));
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].type, productMessage::syncGrid);
        EXPECT_EQ (events[0].module, m::syncQuantizer);
        EXPECT_EQ (events[0].endVoice, 9999);
        EXPECT_EQ (events[0].floatValue, fractions[choice]);
        // Besides sending the grid, the handler keeps the last choice, which getTimeSnapChoice()
        // returns.
        EXPECT_EQ (handlers.getTimeSnapChoice(), choice);
    }
}

// Choice 0 disconnects the multiplier's input 0 (source chain none). Choices 1 to 4 connect it to
// the output of the LFO with that one-based number.
TEST_F (HandlerTest, ModulationSourcesConnectAndNoneDisconnects)
{
    struct Routing
    {
        V source;
        int multiplier;
    };
    const Routing routings[] = { { V::timeModSrc, m::timeModulation },     { V::feedbackModSrc, m::feedbackModulation },
                                 { V::cutoffModSrc, m::cutoffModulation }, { V::resModSrc, m::resonanceModulation },
                                 { V::panModSrc, m::panModulation },       { V::volModSrc, m::volumeModulation } };
    for (const auto& r : routings)
        for (int choice = 0; choice <= 4; ++choice)
        {
            SCOPED_TRACE (testing::Message() << r.multiplier << " choice " << choice);
            const auto events = change (P::voice (3, r.source), static_cast<float> (choice));
            ASSERT_EQ (events.size(), 1u);
            if (choice == 0)
                expectConnect (events[0], chain::voices, r.multiplier, 0, chain::none, 0, 0);
            else
                expectConnect (events[0], chain::voices, r.multiplier, 0, chain::input, m::lfoOutput (choice), 0);
        }

    // Tune modulation differs: it connects echo input 5 and adds a modulationOn message, 1 when
    // connected and 0 when disconnected.
    auto events = change (P::voice (0, V::tuneModSrc), 2.0f);
    ASSERT_EQ (events.size(), 2u);
    expectConnect (events[0], chain::voices, m::echo, 5, chain::input, m::lfoOutput (2), 0);
    EXPECT_EQ (events[1].type, productMessage::modulationOn);
    EXPECT_EQ (events[1].intValue, 1);
    events = change (P::voice (0, V::tuneModSrc), 0.0f);
    ASSERT_EQ (events.size(), 2u);
    expectConnect (events[0], chain::voices, m::echo, 5, chain::none, 0, 0);
    EXPECT_EQ (events[1].intValue, 0);
}

// The sum's input 1 is connected only while |depth| > 0.00004. So 0.00004 itself disconnects,
// while -0.00005 connects. The depth value is always sent second, whether or not the routing
// changes.
TEST_F (HandlerTest, ModulationDepthConnectsTheRoutingOnlyWhileNotZero)
{
    struct Routing
    {
        V depth;
        int sum;
        int feed;
        int depthModule;
    };
    // Most routings feed from a smoother, but the resonance row feeds from resonanceModulation.
    const Routing routings[] = { { V::timeMod, m::timeSum, m::timeSmoother, m::timeDepth },
                                 { V::feedbackMod, m::feedbackSum, m::feedbackSmoother, m::feedbackDepth },
                                 { V::cutoffMod, m::cutoffSum, m::cutoffSmoother, m::cutoffDepth },
                                 { V::resMod, m::resonanceSum, m::resonanceModulation, m::resonanceDepth },
                                 { V::panMod, m::panSum, m::panSmoother, m::panDepth },
                                 { V::volumeMod, m::volumeSum, m::volumeSmoother, m::volumeDepth } };
    for (const auto& r : routings)
        for (const float value : { 0.0f, 0.00004f, -0.00005f, 0.5f })
        {
            SCOPED_TRACE (testing::Message() << r.sum << " value " << value);
            const auto events = change (P::voice (2, r.depth), value);
            ASSERT_EQ (events.size(), 2u);
            if (std::abs (value) > 0.00004f)
                expectConnect (events[0], chain::voices, r.sum, 1, 0, r.feed, 0);
            else
                expectConnect (events[0], chain::voices, r.sum, 1, chain::none, 0, 0);
            EXPECT_EQ (events[1].module, r.depthModule);
            EXPECT_EQ (events[1].floatValue, value);
        }
}

// Mode 2 (diatonic) feeds the echo from the latency delays, connects timeSum input 2 to
// minusLatencyMs, and takes echo input 3 from diatonicShift. Modes 0 and 1 use the plain inputs,
// disconnect timeSum input 2 and take the tune module. The shiftMode message always comes fifth.
TEST_F (HandlerTest, ShiftModeRoutesTheDiatonicPath)
{
    for (int mode = 0; mode <= 2; ++mode)
    {
        SCOPED_TRACE (mode);
        const bool diatonic = mode == 2;
        const auto events = change (P::voice (1, V::shiftMode), static_cast<float> (mode));
        ASSERT_EQ (events.size(), 5u);
        expectConnect (events[0], chain::voices, m::echo, 0, chain::input,
                       diatonic ? m::latencyDelayLeft : m::inputLeft, 0);
        expectConnect (events[1], chain::voices, m::echo, 1, chain::input,
                       diatonic ? m::latencyDelayRight : m::inputRight, 0);
        if (diatonic)
            expectConnect (events[2], chain::voices, m::timeSum, 2, chain::input, m::minusLatencyMs, 0);
        else
            expectConnect (events[2], chain::voices, m::timeSum, 2, chain::none, 0, 0);
        expectConnect (events[3], chain::voices, m::echo, 3, 0, diatonic ? m::diatonicShift : m::tune, 0);
        EXPECT_EQ (events[4].type, productMessage::shiftMode);
        EXPECT_EQ (events[4].intValue, mode);
    }
}

// The chainActive event carries the given sample position (55), but the tracker connect is stamped
// 0 whatever the position. Switching off queues only chainActive 0 and leaves the tracker
// connected.
TEST_F (HandlerTest, VoiceOnSwitchesTheChainAndConnectsTheTrackerAtTimeZero)
{
    auto events = change (P::voice (3, V::on), 1.0f, 55);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, EngineEvent::chainActive);
    EXPECT_EQ (events[0].intValue, 1);
    EXPECT_EQ (events[0].time, 55);
    EXPECT_EQ (events[0].firstVoice, 3);
    expectConnect (events[1], chain::voices, m::noteRatio, 0, chain::input, m::pitchGuess, 0);
    EXPECT_EQ (events[1].time, 0);
    events = change (P::voice (3, V::on), 0.0f);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].intValue, 0);
}

TEST_F (HandlerTest, TrackingChoicesReachTheirModules)
{
    // Channel choices 0, 1 and 2 feed the tracker's high-pass from the left input, the tracker mix
    // and the right input, in that order.
    const int sources[] = { m::inputLeft, m::trackerMix, m::inputRight };
    for (int choice = 0; choice < 3; ++choice)
    {
        const auto events = change (P::trackChannel, static_cast<float> (choice));
        ASSERT_EQ (events.size(), 1u);
        expectConnect (events[0], chain::input, m::trackerHighPass, 0, chain::input, sources[choice], 0);
    }
    auto events = change (P::trackKey, 7.0f);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, productMessage::key);
    EXPECT_EQ (events[0].intValue, 7);
    events = change (P::trackScale, 9.0f);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, productMessage::scaleMode);
    EXPECT_EQ (events[0].intValue, 9);
}

// Grain values pass through unchanged (42.5 in, 42.5 out) to the echo module over the 9999-ended
// voice range.
TEST_F (HandlerTest, GrainSettingsGoToEveryVoicesEcho)
{
    const int kinds[][2] = { { P::grainSize, productMessage::grainSize },
                             { P::grainRange, productMessage::grainRange },
                             { P::grainShape, productMessage::grainShape } };
    for (const auto& k : kinds)
    {
        const auto events = change (k[0], 42.5f);
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].type, k[1]);
        EXPECT_EQ (events[0].module, m::echo);
        EXPECT_EQ (events[0].endVoice, 9999);
        EXPECT_EQ (events[0].floatValue, 42.5f);
    }
}

// Covers every index, with NaN and both infinities: no handler may queue an event for a non-finite
// value.
TEST_F (HandlerTest, NonFiniteValuesNeverReachTheGraph)
{
    for (int index = 0; index < P::count; ++index)
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
            EXPECT_TRUE (change (index, bad).empty()) << index;
}

// The seven view parameters are left out of the table, so changing them queues nothing.
TEST_F (HandlerTest, ViewParametersHaveNoHandler)
{
    for (const int index : { P::visibleVoice, P::gridVertical, P::gridHorizontal, P::gridVertLock, P::gridHorizLock,
                             P::bottomPanel, P::visibleLfo })
        EXPECT_TRUE (change (index, 1.0f).empty()) << index;
    // Every other parameter sends something.
    for (int index = 0; index < P::count; ++index)
    {
        // The range test treats gridVertical through gridHorizLock as consecutive indices,
        // matching the four grid names in the list above.
        const bool view = index == P::visibleVoice || (index >= P::gridVertical && index <= P::gridHorizLock) ||
            index == P::bottomPanel || index == P::visibleLfo;
        if (! view)
        {
            // A value of 1.0 must make every other index queue at least one event, so a parameter
            // whose handler is never registered fails here.
            EXPECT_FALSE (change (index, 1.0f).empty()) << index;
        }
    }
}

// Goes through EchoRig's set(), which takes a normalised value and a sample position, rather than
// through the bare handler table.
TEST (HandlerSamplePosition, AControllerChangeMidBlockCarriesItsSampleTime)
{
    // A MIDI-mapped controller sets its parameter with the message's position in the block.
    echo_rig::EchoRig rig;
    std::vector<EngineEvent> flushed;
    // Drains whatever building the rig queued, so that only the events of each set() are checked.
    rig.queue().drain (flushed);

    struct Case
    {
        int index;
        float normalised;
    };
    const Case cases[] = { { P::voice (0, V::feedback), 0.7f },
                           { P::voice (1, V::filterType), 1.0f },
                           { P::lfo (0, LfoParameter::syncRate), 0.0f },
                           { P::trackSpeed, 1.0f } };
    for (const auto& c : cases)
    {
        rig.set (c.index, c.normalised, 37);
        std::vector<EngineEvent> events;
        rig.queue().drain (events);
        ASSERT_FALSE (events.empty()) << c.index;
        for (const auto& e : events)
            EXPECT_EQ (e.time, 37) << c.index;
    }
}
} // namespace
