#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/midi/MidiMappings.h"
#include "tests/core/plugin/FakePlayHead.h"
#include "tests/core/plugin/TestCore.h"
#include "tests/engine/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace core_testing;

namespace
{
std::unique_ptr<int> allocationSink;
}

// The audio path of a normal block must not allocate: blocks carrying notes, controllers, the
// pitch wheel, the sustain pedal, a moving transport and parameter events set from another
// thread, at host block sizes below, at and above the prepared size.
TEST (PluginCoreAllocationTest, NormalBlocksAllocateNothing)
{
    TestCore core;
    FakePlayHead head;
    head.position = FakePlayHead::playingAt (120.0, 0.0);
    head.position->setLoopPoints (juce::AudioPlayHead::LoopPoints { 0.0, 4.0 });
    head.position->setIsLooping (true);
    core.setPlayHead (&head);
    core.prepareToPlay (44100.0, 128);
    core.getMidiMappings()->setMapping (firstLaneParam + 3, { 7, 0 });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    const auto fillMidi = [&midi] (int n, int round) {
        midi.clear();
        const int note = 40 + round % 40;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, round % 2 == 0 ? 127 : 0), n / 4);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), n / 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, round % 128), n / 2);
        midi.addEvent (juce::MidiMessage::pitchWheel (2, (round * 97) % 16384), n - 1);
        midi.addEvent (juce::MidiMessage::channelPressureChange (2, round % 128), n - 1);
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 123, 0), n - 1);
    };

    // Warm up: the first blocks may size what the graph sizes lazily.
    for (const int n : { 64, 128, 512 })
    {
        fillMidi (n, 0);
        buffer.setSize (2, n, false, false, true);
        core.processBlock (buffer, midi);
    }

    std::atomic<bool> running { true };
    std::thread writer ([&] {
        int k = 0;
        while (running.load())
        {
            core.setValue (firstLaneParam + (k % 3), 0, static_cast<float> (k % 1000) / 1000.0f);
            ++k;
            // Paced so that the ring never overflows: this thread's pushes must not allocate
            // either, since the counter sees every thread.
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
    });

    long allocations = 0;
    int round = 1;
    for (int repeat = 0; repeat < 50; ++repeat)
        for (const int n : { 64, 128, 300, 512 })
        {
            fillMidi (n, round);
            head.position->setPpqPosition (0.25 * round);
            head.position->setBpm (100.0 + round % 40);
            head.position->setIsPlaying (round % 7 != 0);
            buffer.setSize (2, n, false, false, true);
            ++round;
            allocations += allocation_counter::countDuring ([&] { core.processBlock (buffer, midi); });
        }

    running.store (false);
    writer.join();
    core.setPlayHead (nullptr);

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (allocation_counter::countDuring ([] { allocationSink = std::make_unique<int> (1); }), 0)
        << "the counter sees this executable's allocations";
    EXPECT_FALSE (core.noteOffs.empty());
    EXPECT_FALSE (core.getEventLog().received.empty());
    core.getMidiMappings()->clearAll();
}

// However long the sustain pedal stays down, holding note-offs allocates nothing: thousands of
// note-offs over every channel and note, repeated, then the pedal released.
TEST (PluginCoreAllocationTest, NoteOffsHeldUnderTheSustainPedalAllocateNothing)
{
    TestCore core;
    core.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    long allocations = 0;
    const auto run = [&] {
        allocations += allocation_counter::countDuring ([&] { core.processBlock (buffer, midi); });
    };
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    run();

    constexpr int numNoteOffs = 6000;
    constexpr int perBlock = 100;
    for (int sent = 0; sent < numNoteOffs; sent += perBlock)
    {
        midi.clear();
        for (int k = 0; k < perBlock; ++k)
        {
            const int i = sent + k;
            midi.addEvent (juce::MidiMessage::noteOff (1 + i % 16, (i / 16) % 128), k);
        }
        run();
    }
    EXPECT_TRUE (core.noteOffs.empty());

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 5);
    run();

    EXPECT_EQ (allocations, 0);
    // 6000 note-offs name 16 x 128 different notes; each is released.
    EXPECT_EQ (core.noteOffs.size(), 16u * 128u);
}

// The audio thread's side of a program change: an atomic slot and a semaphore post, without
// allocating. The loader thread is not running here, so nothing else allocates meanwhile; started
// afterwards, it takes only the last program and becomes idle again.
TEST (PluginCoreAllocationTest, ProgramChangesAreHandedOverWithoutAllocating)
{
    TestCore core;
    auto* loader = core.getMidiProgramLoader();
    ASSERT_NE (loader, nullptr);
    ASSERT_FALSE (loader->isThreadRunning());

    const long allocations = allocation_counter::countDuring ([&] {
        for (int program = 0; program < 1000; ++program)
            loader->programChangeReceived (program);
    });
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (loader->isBusy());
    EXPECT_EQ (loader->getPendingProgram(), 999 % 128) << "a later change overwrites one not taken yet";

    loader->startThread();
    for (int i = 0; i < 200 && loader->isBusy(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FALSE (loader->isBusy());
    EXPECT_EQ (loader->getPendingProgram(), -1);
}
