/*
 * Drives TestCore through processBlock and checks the audio path from host block to engine. Host
 * blocks are cut into sub-blocks of the prepared size, audio is processed in place, and MIDI is
 * re-timed to sub-block positions and sorted to hooks. Note-offs are held while the sustain pedal
 * is down, mapped controllers set parameters, and the transport comes from a play head.
 * AudioPathTest gives each test a new TestCore and a process helper that fills a stereo buffer
 * with 1 on the left and 2 on the right, so any gain shows in the output. The tests compare what
 * TestCore recorded during processing.
 */
#include "core/midi/MidiMappings.h"
#include "core/plugin/ProxyPlayHead.h"
#include "storage/log/LogFile.h"
#include "tests/core/plugin/FakePlayHead.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

using namespace core_testing;

namespace
{
class AudioPathTest : public testing::Test
{
protected:
    // A new core per test, so pedal, transport and parameter state never pass from one test to the
    // next.
    void SetUp() override { core = std::make_unique<TestCore>(); }

    /** Processes one host block of n samples filled with 1 on the left and 2 on the right. */
    juce::AudioBuffer<float>& process (int n, juce::MidiBuffer midi = {})
    {
        // Two channels of n samples. Old content is not kept, and memory is reused when the size
        // shrinks, so the loop below must write every sample.
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, 1.0f);
            buffer.setSample (1, i, 2.0f);
        }
        // The core writes its output into the same buffer, which is returned so callers can read
        // the result.
        core->processBlock (buffer, midi);
        return buffer;
    }

    std::unique_ptr<TestCore> core;
    juce::AudioBuffer<float> buffer;
};

// Builds a MidiBuffer from (message, sample position) pairs.
juce::MidiBuffer midiAt (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [message, time] : events)
        midi.addEvent (message, time);
    return midi;
}
} // namespace

TEST_F (AudioPathTest, HostBlocksAreCutIntoSubBlocksOfThePreparedSize)
{
    struct Case
    {
        int prepared;
        int block;
        std::vector<int> subBlocks;
    };
    // A prepared size of 0 or below falls back to 128: {0, 300} gives 128, 128, 44 and {-5, 129}
    // gives 128, 1. A block no longer than the prepared size stays whole, and an empty block gives
    // no sub-block.
    const Case cases[] = {
        { 128, 300, { 128, 128, 44 } }, { 128, 128, { 128 } },          { 128, 127, { 127 } },
        { 128, 256, { 128, 128 } },     { 64, 200, { 64, 64, 64, 8 } }, { 512, 64, { 64 } },
        { 0, 300, { 128, 128, 44 } },   { -5, 129, { 128, 1 } },        { 128, 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.prepared) + " " + juce::String (c.block));
        // Each case prepares again, so the sub-block size follows the new prepared size.
        core->prepareToPlay (44100.0, c.prepared);
        core->subBlocks.clear();
        process (c.block);
        EXPECT_EQ (core->subBlocks, c.subBlocks);
    }
}

TEST_F (AudioPathTest, BeforePrepareTheCoreRunsAt128Samples)
{
    // Without prepareToPlay, 300 samples still split at 128: 128, 128, 44.
    process (300);
    EXPECT_EQ (core->subBlocks, (std::vector<int> { 128, 128, 44 }));
}

TEST_F (AudioPathTest, AudioRunsInPlaceThroughTheGraph)
{
    core->prepareToPlay (44100.0, 128);
    // Gain 0.5 halves both channels: 1 becomes 0.5 and 2 becomes 1. The checks straddle the
    // 127/128 sub-block edge and end at sample 299.
    core->setValueNotifyingHost (gainParam, 0.5f);
    auto& out = process (300);
    for (const int i : { 0, 127, 128, 299 })
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), 0.5f) << i;
        EXPECT_FLOAT_EQ (out.getSample (1, i), 1.0f) << i;
    }
}

TEST_F (AudioPathTest, MidiOfASubdividedBlockArrivesAtSubBlockPositions)
{
    core->prepareToPlay (44100.0, 128);
    process (300,
             midiAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 5 },
                       { juce::MidiMessage::noteOn (2, 61, (juce::uint8) 91), 200 },
                       { juce::MidiMessage::noteOn (3, 62, (juce::uint8) 92), 299 } }));
    ASSERT_EQ (core->noteOns.size(), 3u);
    EXPECT_EQ (core->noteOns[0].position, 5);
    // Sample 200 falls in the second sub-block (128 to 255), so it arrives at 200 - 128 = 72.
    EXPECT_EQ (core->noteOns[1].position, 72);
    EXPECT_EQ (core->noteOns[1].note, 61);
    EXPECT_EQ (core->noteOns[1].channel, 2);
    EXPECT_EQ (core->noteOns[1].velocity, 91);
    EXPECT_EQ (core->noteOns[2].position, 299 - 256);
    // Every message's position is recorded: 5 and 72, plus 299 - 256 = 43 in the third sub-block.
    EXPECT_EQ (core->midiPositions, (std::vector<int> { 5, 72, 43 }));

    // A block that fits is dispatched from the host's buffer with the host's times.
    core->noteOns.clear();
    // 100 fits within the prepared 128, so no re-timing: the event keeps position 99.
    process (100, midiAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 99 } }));
    ASSERT_EQ (core->noteOns.size(), 1u);
    EXPECT_EQ (core->noteOns[0].position, 99);
}

TEST_F (AudioPathTest, SustainPedalHoldsNoteOffsUntilItIsReleased)
{
    // Prepared at 512, each 256-sample block is a single sub-block, so positions equal host times.
    core->prepareToPlay (44100.0, 512);
    // Controller 64 at value 64 puts the pedal down. The note-off and the velocity-0 note-on on
    // channel 2 are then both held.
    process (256,
             midiAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
                       { juce::MidiMessage::controllerEvent (1, 64, 64), 1 },
                       { juce::MidiMessage::noteOff (1, 60), 2 },
                       { juce::MidiMessage::noteOn (2, 62, (juce::uint8) 0), 3 } }));
    EXPECT_TRUE (core->noteOffs.empty());

    // The pedal state survives blocks and resets.
    core->reset();
    // The channel 3 note-off is held too, though the pedal came on channel 1. Value 63 at 50
    // counts as pedal up and releases all three at 50, in arrival order. Value 0 at 60 has nothing
    // left to release.
    process (256,
             midiAt ({ { juce::MidiMessage::noteOff (3, 64), 4 },
                       { juce::MidiMessage::controllerEvent (1, 64, 63), 50 },
                       { juce::MidiMessage::controllerEvent (1, 64, 0), 60 } }));
    ASSERT_EQ (core->noteOffs.size(), 3u);
    const int expected[][3] = { { 50, 60, 1 }, { 50, 62, 2 }, { 50, 64, 3 } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (core->noteOffs[i].position, expected[i][0]);
        EXPECT_EQ (core->noteOffs[i].note, expected[i][1]);
        EXPECT_EQ (core->noteOffs[i].channel, expected[i][2]);
    }

    // Pedal up: note-offs pass at once.
    process (256, midiAt ({ { juce::MidiMessage::noteOff (1, 70), 7 } }));
    ASSERT_EQ (core->noteOffs.size(), 4u);
    EXPECT_EQ (core->noteOffs[3].position, 7);
    // Three pedal messages reached the controller hook: value 64 in the first block, then 63 and
    // 0.
    EXPECT_EQ (core->controllers.size(), 3u) << "controller 64 also reaches the hook";
}

TEST_F (AudioPathTest, ANoteHeldTwiceUnderThePedalIsReleasedOnceInArrivalOrder)
{
    core->prepareToPlay (44100.0, 512);
    // Note 60 on channel 1 is let go twice while the pedal is down, and so are many others: each
    // different note and channel is released once, in the order of its first note-off.
    juce::MidiBuffer midi;
    // Value 127 puts the pedal down before any note-off.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 1);
    midi.addEvent (juce::MidiMessage::noteOff (2, 60), 2);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 61), 4);
    midi.addEvent (juce::MidiMessage::noteOff (2, 60), 5);
    // Three distinct pairs are held here: 60/1, 60/2 and 61/1. The velocity-0 note-on and the
    // second 60/2 repeat pairs already held.
    process (256, midi);
    // Three rounds of note-offs for all 2048 channel and note pairs, each held at most once
    // despite the repeats.
    for (int round = 0; round < 3; ++round)
    {
        midi.clear();
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (channel, note), 10);
        process (256, midi);
    }
    EXPECT_TRUE (core->noteOffs.empty());

    process (256, midiAt ({ { juce::MidiMessage::controllerEvent (1, 64, 0), 20 } }));
    // Exactly 16 * 128 = 2048 releases, one per pair. The order is the three from the first block,
    // then channel 1 from note 0 upward, skipping pairs already held, so the last is note 127 on
    // channel 16.
    ASSERT_EQ (core->noteOffs.size(), 16u * 128u);
    const int first[][2] = { { 60, 1 }, { 60, 2 }, { 61, 1 }, { 0, 1 }, { 1, 1 } };
    for (size_t i = 0; i < std::size (first); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (core->noteOffs[i].note, first[i][0]);
        EXPECT_EQ (core->noteOffs[i].channel, first[i][1]);
        EXPECT_EQ (core->noteOffs[i].position, 20);
    }
    EXPECT_EQ (core->noteOffs.back().note, 127);
    EXPECT_EQ (core->noteOffs.back().channel, 16);

    // Released, the pairs can be held again.
    process (256,
             midiAt ({ { juce::MidiMessage::controllerEvent (1, 64, 127), 0 },
                       { juce::MidiMessage::noteOff (1, 60), 1 },
                       { juce::MidiMessage::controllerEvent (1, 64, 0), 2 } }));
    // Pedal down at 0, note-off at 1, pedal up at 2: the pair is held again and released at
    // position 2.
    ASSERT_EQ (core->noteOffs.size(), 16u * 128u + 1u);
    EXPECT_EQ (core->noteOffs.back().note, 60);
    EXPECT_EQ (core->noteOffs.back().position, 2);
}

TEST_F (AudioPathTest, AllNotesOffGoesOnlyToItsHook)
{
    core->prepareToPlay (44100.0, 512);
    auto& mappings = *core->getMidiMappings();
    // Maps firstLaneParam to controller 123 and the next lane to controller 20.
    mappings.setMapping (firstLaneParam, { 123, 0 });
    mappings.setMapping (firstLaneParam + 1, { 20, 0 });
    process (64,
             midiAt ({ { juce::MidiMessage::controllerEvent (5, 123, 0), 9 },
                       { juce::MidiMessage::controllerEvent (1, 20, 127), 10 } }));

    // Controller 123 on channel 5 goes to the all-notes-off hook alone. It neither reaches the
    // controller hook nor sets its mapped parameter, which stays at 0.
    ASSERT_EQ (core->allOffs.size(), 1u);
    EXPECT_EQ (core->allOffs[0].position, 9);
    EXPECT_EQ (core->allOffs[0].channel, 5);
    ASSERT_EQ (core->controllers.size(), 1u);
    EXPECT_EQ (core->controllers[0].a, 20);
    // Controller value 127 scales to 127 / 127 = 1.
    EXPECT_FLOAT_EQ (core->controllers[0].value, 1.0f);
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.0f);
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam + 1), 1.0f) << "a mapped controller sets its parameter";
    mappings.clearAll();
}

TEST_F (AudioPathTest, MappedControllersSetParametersAtTheirSamplePosition)
{
    core->prepareToPlay (44100.0, 128);
    core->getMidiMappings()->setMapping (firstLaneParam + 2, { 30, 0 });
    // Controller 30 at sample 140 of a 300-sample block lies in the second 128-sample sub-block,
    // at 140 - 128 = 12.
    process (300, midiAt ({ { juce::MidiMessage::controllerEvent (1, 30, 127), 140 } }));
    process (64);

    const auto& log = core->getEventLog().received;
    ASSERT_FALSE (log.empty());
    EXPECT_EQ (log.back().lane, firstLaneParam + 2);
    EXPECT_FLOAT_EQ (log.back().value, 1.0f);
    EXPECT_EQ (log.back().time, 12);
    core->getMidiMappings()->clearAll();
}

TEST_F (AudioPathTest, PitchWheelPressureAndAftertouchAreScaled)
{
    struct Case
    {
        int wheel;
        float expected;
    };
    // Pitch wheel values map as (v - 8192) / 8192: 0 gives -1, 8192 gives 0, 4096 gives -0.5, and
    // 16383 stops one step short of 1.
    const Case wheels[] = { { 0, -1.0f }, { 8192, 0.0f }, { 16383, 8191.0f / 8192.0f }, { 4096, -0.5f } };
    core->prepareToPlay (44100.0, 512);
    for (const auto& c : wheels)
    {
        core->wheels.clear();
        process (32, midiAt ({ { juce::MidiMessage::pitchWheel (4, c.wheel), 1 } }));
        ASSERT_EQ (core->wheels.size(), 1u);
        // Compared exactly, because these results are exact in float.
        EXPECT_EQ (core->wheels[0].value, c.expected) << c.wheel;
        EXPECT_EQ (core->wheels[0].channel, 4);
    }

    // Pressure and aftertouch values are divided by 127, so 64 gives 64 / 127.
    const std::pair<int, float> pressures[] = { { 0, 0.0f }, { 127, 1.0f }, { 64, 64.0f / 127.0f } };
    for (const auto& [raw, expected] : pressures)
    {
        core->pressures.clear();
        core->aftertouches.clear();
        process (32,
                 midiAt ({ { juce::MidiMessage::channelPressureChange (2, raw), 0 },
                           { juce::MidiMessage::aftertouchChange (3, 70, raw), 1 } }));
        ASSERT_EQ (core->pressures.size(), 1u);
        EXPECT_FLOAT_EQ (core->pressures[0].value, expected);
        ASSERT_EQ (core->aftertouches.size(), 1u);
        EXPECT_FLOAT_EQ (core->aftertouches[0].value, expected);
        EXPECT_EQ (core->aftertouches[0].a, 70);
        EXPECT_EQ (core->aftertouches[0].channel, 3);
    }
}

TEST_F (AudioPathTest, SysExAndProgramChangesReachNoHook)
{
    core->prepareToPlay (44100.0, 512);
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    process (
        32,
        midiAt ({ { juce::MidiMessage (sysex, sizeof (sysex)), 0 }, { juce::MidiMessage::programChange (1, 5), 1 } }));
    // Neither message shows up in the note, controller or wheel records, so a program change is
    // not taken for a controller.
    EXPECT_TRUE (core->noteOns.empty());
    EXPECT_TRUE (core->controllers.empty());
    EXPECT_TRUE (core->wheels.empty());
}

TEST_F (AudioPathTest, PlayHeadTransportReachesTheEnginePerSubBlock)
{
    FakePlayHead head;
    // 120 beats per minute is 2 quarter notes per second, starting at quarter note 1 in 7/8.
    head.position = FakePlayHead::playingAt (120.0, 1.0);
    head.position->setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    core->setPlayHead (&head);
    core->prepareToPlay (44100.0, 128);
    process (300);

    ASSERT_EQ (core->subBlockTransport.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& t = core->subBlockTransport[i];
        // Each sub-block starts 128 samples later: i * 128 / 44100 seconds times 2 quarter notes
        // per second. Sub-block 1 is at about 1.0058.
        EXPECT_NEAR (t.ppqPosition, 1.0 + 128.0 * static_cast<double> (i) / 44100.0 * 2.0, 1e-12) << i;
        EXPECT_FLOAT_EQ (t.bpm, 120.0f);
        EXPECT_EQ (t.numerator, 7);
        EXPECT_EQ (t.denominator, 8);
        EXPECT_TRUE (t.playing);
        EXPECT_FALSE (t.looping);
    }
    // The proxy play head holds the position of the last sub-block, 256 samples into the block.
    const auto stored = core->getProxyPlayHead().getPosition();
    ASSERT_TRUE (stored.hasValue());
    EXPECT_NEAR (*stored->getPpqPosition(), 1.0 + 256.0 / 44100.0 * 2.0, 1e-12);
    core->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, LoopsWrapOnceAtTheirEnd)
{
    struct Case
    {
        double loopStart, loopEnd, host;
        bool looping;
        double expectedSecond;
    };
    // At 48 kHz and 120 beats per minute a 4800-sample offset is worth 0.2 quarter notes.
    const Case cases[] = {
        { 4.0, 8.0, 7.9, true, 4.1 },
        { 4.0, 8.0, 7.9, false, 8.1 },
        { 4.0, 8.0, 8.5, true, 8.7 },
        { 4.0, 8.0, 7.8, true, 4.0 },
    };
    FakePlayHead head;
    core->setPlayHead (&head);
    // 9600 samples at a prepared 4800 give exactly two sub-blocks, the second 4800 samples in.
    core->prepareToPlay (48000.0, 4800);
    for (const auto& c : cases)
    {
        head.position = FakePlayHead::playingAt (120.0, c.host);
        head.position->setLoopPoints (juce::AudioPlayHead::LoopPoints { c.loopStart, c.loopEnd });
        head.position->setIsLooping (c.looping);
        core->subBlockTransport.clear();
        process (9600);
        ASSERT_EQ (core->subBlockTransport.size(), 2u);
        EXPECT_NEAR (core->subBlockTransport[1].ppqPosition, c.expectedSecond, 1e-9) << c.host;
        EXPECT_EQ (core->subBlockTransport[1].looping, c.looping);
        if (c.looping)
        {
            // Loop points reach the engine unchanged when looping is on.
            EXPECT_EQ (core->subBlockTransport[1].loopStart, c.loopStart);
            EXPECT_EQ (core->subBlockTransport[1].loopEnd, c.loopEnd);
        }
    }
    core->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, TempoAndTimeSignatureDefaults)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    using Sig = juce::AudioPlayHead::TimeSignature;
    struct Case
    {
        juce::Optional<double> bpm;
        juce::Optional<Sig> signature;
        float expectedBpm;
        int numerator, denominator;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case follows the one before: a tempo that is not a number keeps the last good one.
    const Case cases[] = {
        { 0.0, Sig { 0, 0 }, 120.0f, 4, 4 },    { 140.0, Sig { 3, 4 }, 140.0f, 3, 4 },
        { nan, Sig { 3, 4 }, 140.0f, 3, 4 },    { inf, Sig { 3, 4 }, 140.0f, 3, 4 },
        { -10.0, juce::nullopt, 120.0f, 4, 4 }, { juce::nullopt, Sig { 5, 0 }, 120.0f, 5, 4 },
        { 90.0, Sig { 0, 16 }, 90.0f, 4, 16 },
    };
    FakePlayHead head;
    core->setPlayHead (&head);
    core->prepareToPlay (44100.0, 128);
    for (const auto& c : cases)
    {
        PositionInfo info;
        info.setBpm (c.bpm);
        info.setTimeSignature (c.signature);
        head.position = info;
        process (64);
        const auto& t = core->getEngineTransport();
        EXPECT_EQ (t.bpm, c.expectedBpm);
        EXPECT_EQ (t.numerator, c.numerator);
        EXPECT_EQ (t.denominator, c.denominator);
        // A PositionInfo whose playing flag is never set is taken as stopped.
        EXPECT_FALSE (t.playing);
    }
    core->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, AStalledHostPositionIsExtrapolatedWhilePlaying)
{
    FakePlayHead head;
    // The host stays at quarter note 2 and reports playing, as if its clock had stalled.
    head.position = FakePlayHead::playingAt (120.0, 2.0);
    core->setPlayHead (&head);
    core->prepareToPlay (44100.0, 128);
    std::vector<double> positions;
    for (int block = 0; block < 4; ++block)
    {
        process (128);
        positions.push_back (core->getEngineTransport().ppqPosition);
    }
    // One 128-sample block at 44100 Hz and 2 quarter notes per second, about 0.0058 quarter notes.
    const double step = 128.0 / 44100.0 * 2.0;
    // The first block takes the host position as it is. Later blocks add one step per block while
    // the host does not move.
    EXPECT_DOUBLE_EQ (positions[0], 2.0);
    EXPECT_NEAR (positions[1], 2.0 + step, 1e-12);
    EXPECT_NEAR (positions[2], 2.0 + 2.0 * step, 1e-12);
    EXPECT_NEAR (positions[3], 2.0 + 3.0 * step, 1e-12);

    // A moving host position is taken as it is.
    head.position->setPpqPosition (10.0);
    process (128);
    EXPECT_DOUBLE_EQ (core->getEngineTransport().ppqPosition, 10.0);
    core->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, WithoutAPlayHeadTheTransportIsLeftAlone)
{
    // Sets a tempo directly. With no play head, nothing overwrites it.
    core->getAudioRenderer().setTempo (99.0f);
    core->prepareToPlay (44100.0, 128);
    process (300);
    EXPECT_EQ (core->getEngineTransport().bpm, 99.0f);
    EXPECT_FALSE (core->getProxyPlayHead().getRecord().playing);
    // With no play head, the proxy record shows stopped at 120.
    EXPECT_EQ (core->getProxyPlayHead().getRecord().bpm, 120.0);

    // A play head without a position keeps the last transport.
    FakePlayHead head;
    head.position = FakePlayHead::playingAt (150.0, 3.0);
    core->setPlayHead (&head);
    process (64);
    // A play head that returns no position.
    head.position = juce::nullopt;
    process (64);
    // The 150 bpm, playing transport from the block before is kept.
    EXPECT_EQ (core->getEngineTransport().bpm, 150.0f);
    EXPECT_TRUE (core->getEngineTransport().playing);
    core->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, SuspendedBlocksAreUntouchedAndTheirEventsWait)
{
    core->prepareToPlay (44100.0, 128);
    process (256);
    // Changes made while processing is suspended must wait until it resumes.
    core->suspendProcessing (true);
    core->setValueNotifyingHost (gainParam, 0.25f);
    core->setValueNotifyingHost (firstLaneParam, 0.5f);
    const auto logged = core->getEventLog().received.size();
    auto& out = process (256, midiAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0 } }));
    // Suspended blocks pass the input through: 1 and 2, no gain applied, no note dispatched, no
    // CPU load measured and no event logged.
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 1.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 2.0f);
    EXPECT_TRUE (core->noteOns.empty());
    EXPECT_EQ (core->getAudioState().cpuLoad.load(), 0.0f);
    EXPECT_EQ (core->getEventLog().received.size(), logged);

    core->suspendProcessing (false);
    auto& after = process (64);
    // Once resumed, the gain set while suspended applies: 1 becomes 0.25 and 2 becomes 0.5.
    EXPECT_FLOAT_EQ (after.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (after.getSample (1, 0), 0.5f);
    // The log grows by exactly one entry, so what was set while suspended arrives after resuming
    // and is not lost.
    ASSERT_EQ (core->getEventLog().received.size(), logged + 1);
}

TEST_F (AudioPathTest, CpuLoadStaysFiniteAndInRange)
{
    // Sample rates of 0, -1 and NaN, together with zero-length blocks below, must still yield a
    // finite load between 0 and 100.
    const double rates[] = { 44100.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() };
    for (const double rate : rates)
    {
        core->prepareToPlay (rate, 128);
        for (const int n : { 0, 1, 64, 1000, 0 })
        {
            process (n);
            const float load = core->getAudioState().cpuLoad.load();
            EXPECT_TRUE (std::isfinite (load)) << rate << " " << n;
            EXPECT_GE (load, 0.0f);
            EXPECT_LE (load, 100.0f);
        }
    }
}

TEST_F (AudioPathTest, HostBlocksLargerThanPreparedAndMoreChannelsAreSafe)
{
    // A 16-sample prepared size against a 5000-sample, 8-channel host block.
    core->prepareToPlay (44100.0, 16);
    juce::AudioBuffer<float> wide (8, 5000);
    wide.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 4999);
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 1), 6000);
    core->processBlock (wide, midi);
    // 5000 / 16 is 312 full sub-blocks plus one of 8, giving 313.
    EXPECT_EQ (core->subBlocks.size(), 313u);
    ASSERT_EQ (core->noteOns.size(), 1u) << "events beyond the block are not dispatched";
    // Sample 4999 lands in the last sub-block at 4999 % 16 = 7. The event at 6000 lies beyond the
    // block.
    EXPECT_EQ (core->noteOns[0].position, 4999 % 16);

    juce::AudioBuffer<float> mono (1, 40);
    mono.clear();
    juce::MidiBuffer none;
    // A mono block only has to run through. Nothing is checked afterwards.
    core->processBlock (mono, none);
}

TEST_F (AudioPathTest, NormalBlocksWriteNoLogLine)
{
    // The test needs the shared log to exist. Its file size is the measure.
    auto* log = logging::getLog();
    ASSERT_NE (log, nullptr);
    const auto size = log->getFile().getSize();
    FakePlayHead head;
    head.position = FakePlayHead::playingAt (128.0, 0.0);
    core->setPlayHead (&head);
    core->prepareToPlay (44100.0, 128);
    // Fifty 300-sample blocks with notes, sub-block splitting and the pedal toggling up and down
    // each block.
    for (int block = 0; block < 50; ++block)
        process (300,
                 midiAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 5 },
                           { juce::MidiMessage::controllerEvent (1, 64, block % 2 == 0 ? 127 : 0), 100 },
                           { juce::MidiMessage::noteOff (1, 60), 200 } }));
    core->setPlayHead (nullptr);
    // The file size is unchanged, so ordinary processing wrote no log line.
    EXPECT_EQ (log->getFile().getSize(), size);
}
