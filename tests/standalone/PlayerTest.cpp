/*
 * Tests Player's own transport and its command queue. A block advances the position by samples /
 * rate * tempo / 60 quarter notes. Setters post commands that a later block applies in order;
 * getTempo shows a posted tempo at once, but the position shows it only after a block. Other tests
 * cover the queue's capacity, looping, wrapping below zero and tempos that are refused.
 * TransportDevice is a fixed 44.1 kHz, 441-sample device whose transport fields the test sets
 * directly. Through it the Player follows an outside transport once audioDeviceAboutToStart has
 * been given the device.
 */
#include "standalone/Player.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A device that only reports a transport, for the Player to follow. */
struct TransportDevice final : juce::AudioIODevice, AudioDeviceTransport
{
    TransportDevice() : juce::AudioIODevice ("fake", "fake") {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 441 }; }
    int getDefaultBufferSize() override { return 441; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 441; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 32; }
    // 3 sets bits 0 and 1, the two channels.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool isTransportActive() const noexcept override { return active; }
    double getTransportTempo() const noexcept override { return tempo; }
    double getTransportPpqPosition() const noexcept override { return ppq; }
    bool isTransportPlaying() const noexcept override { return playing; }

    bool active = false, playing = false;
    double tempo = 0.0, ppq = 0.0;
};

/** Runs one device block through the Player without a processor. */
void runBlock (Player& player, int samples = 441)
{
    // The same buffers serve as inputs and outputs.
    std::vector<float> left ((size_t) samples), right ((size_t) samples);
    float* outputs[] = { left.data(), right.data() };
    const float* inputs[] = { left.data(), right.data() };
    player.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, samples, {});
}
} // namespace

TEST (Player, StartsPlayingAt120InFourFourWithALoopOfSixteenQuarterNotes)
{
    Player player;
    const auto position = player.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), 120.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    EXPECT_EQ (position->getTimeSignature()->denominator, 4);
    EXPECT_EQ (*position->getPpqPosition(), 0.0);
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_FALSE (position->getIsLooping());
    EXPECT_EQ (position->getLoopPoints()->ppqEnd, 16.0);
    EXPECT_EQ (player.getSampleRate(), 44100.0);
}

// 441 samples at 44.1 kHz are 0.01 s; at 120 bpm, two beats a second, that is 0.02 quarter notes.
TEST (Player, ABlockOf441SamplesAt120BpmAdvancesTwoHundredthsOfAQuarterNote)
{
    Player player;
    player.advanceBlock (441);
    EXPECT_NEAR (player.getPpqPosition(), 0.02, 1e-12);
    EXPECT_EQ (player.getPosition()->getTimeInSamples().orFallback (-1), 441);
    EXPECT_NEAR (*player.getPosition()->getTimeInSeconds(), 0.01, 1e-12);
}

// The block advances at the new tempo: 0.01 s at 60 bpm is 0.01 quarter notes, not 0.02.
TEST (Player, APostedTempoTakesEffectAtTheStartOfTheNextBlock)
{
    Player player;
    EXPECT_TRUE (player.setTempo (60.0));
    EXPECT_EQ (*player.getPosition()->getBpm(), 120.0);

    player.advanceBlock (441);
    EXPECT_EQ (player.getTempo(), 60.0);
    EXPECT_NEAR (player.getPpqPosition(), 0.01, 1e-12);
}

TEST (Player, APostedTempoShowsAtOnceThoughNoBlockHasTakenIt)
{
    Player player;
    EXPECT_TRUE (player.setTempo (140.5));
    EXPECT_EQ (player.getTempo(), 140.5);
    EXPECT_EQ (*player.getPosition()->getBpm(), 120.0);

    // A tempo the Player refuses does not show either.
    EXPECT_TRUE (player.setTempo (-5.0));
    EXPECT_EQ (player.getTempo(), 140.5);

    player.advanceBlock (441);
    EXPECT_EQ (*player.getPosition()->getBpm(), 140.5);
    EXPECT_EQ (player.getTempo(), 140.5);
}

TEST (Player, TheQueueHoldsThirtyTwoCommandsAndDropsTheThirtyThird)
{
    Player player;

    // Fills every slot with tempos 100 to 131; the next post finds the queue full and is refused.
    for (int i = 0; i < Player::commandSlots; ++i)
        EXPECT_TRUE (player.setTempo (100.0 + i)) << i;

    EXPECT_FALSE (player.setTempo (500.0));
    // The lost tempo does not show.
    EXPECT_EQ (player.getTempo(), 131.0);
    // A zero-sample block drains the queue without moving the position.
    player.advanceBlock (0);
    EXPECT_EQ (player.getTempo(), 131.0);

    // Drained, the queue takes commands again.
    EXPECT_TRUE (player.setTempo (90.0));
    player.advanceBlock (0);
    EXPECT_EQ (player.getTempo(), 90.0);
}

TEST (Player, CommandsApplyInTheOrderTheyWerePosted)
{
    Player player;
    // Later commands win: playing ends true and the position ends at 4, not 8.
    player.setPlaying (false);
    player.setPosition (8.0);
    player.setPlaying (true);
    player.setPosition (4.0);
    player.setTimeSignature (3, 8);
    player.setLoopRange (2.0, 6.0);
    player.setLooping (true);
    player.advanceBlock (0);

    const auto position = player.getPosition();
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (*position->getPpqPosition(), 4.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 3);
    EXPECT_EQ (position->getTimeSignature()->denominator, 8);
    EXPECT_EQ (position->getLoopPoints()->ppqStart, 2.0);
    EXPECT_EQ (position->getLoopPoints()->ppqEnd, 6.0);
    EXPECT_TRUE (position->getIsLooping());
    // 4 quarter notes at 120 bpm and 44.1 kHz.
    EXPECT_EQ (*position->getTimeInSamples(), 88200);
}

TEST (Player, WhileStoppedThePositionStays)
{
    Player player;
    player.setPlaying (false);
    player.setPosition (3.0);

    for (int i = 0; i < 10; ++i)
        player.advanceBlock (512);

    EXPECT_EQ (player.getPpqPosition(), 3.0);
    EXPECT_FALSE (player.isPlaying());
}

// The default loop ends at 16. 15.99 + 0.02 = 16.01 wraps to 0.01. 17.48 + 0.02 = 17.50 is more
// than a quarter note past the end and stays. 15.0 only moves to 15.02.
TEST (Player, LoopingWrapsOnlyWithinOneQuarterNoteAfterTheLoopEnd)
{
    struct Case
    {
        double start, expected;
    };
    // 441 samples at 120 bpm are 0.02 quarter notes.
    for (const auto& c : { Case { 15.99, 0.01 }, Case { 17.48, 17.5 }, Case { 15.0, 15.02 } })
    {
        Player player;
        player.setLooping (true);
        player.setPosition (c.start);
        player.advanceBlock (441);
        EXPECT_NEAR (player.getPpqPosition(), c.expected, 1e-9) << c.start;
    }
}

// 3.99 + 0.02 = 4.01 wraps to -2 + 0.01 = -1.99, which is held at 0.
TEST (Player, AWrapBelowZeroStopsAtZero)
{
    Player player;
    player.setLoopRange (-2.0, 4.0);
    player.setLooping (true);
    player.setPosition (3.99);
    player.advanceBlock (441);
    EXPECT_EQ (player.getPpqPosition(), 0.0);
}

TEST (Player, TempoThatIsNotAPositiveNumberIsIgnored)
{
    Player player;
    // Zero, negative, NaN and infinite tempos are each posted and run through a block; the tempo
    // must stay 120 and the position finite.
    for (const double bad :
         { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        player.setTempo (bad);
        player.advanceBlock (441);
        EXPECT_EQ (player.getTempo(), 120.0) << bad;
        EXPECT_TRUE (std::isfinite (player.getPpqPosition()));
    }
}

TEST (Player, FollowsAnActiveDeviceTransportAndKeepsItsOwnOtherwise)
{
    Player player;
    TransportDevice device;
    // The Player is given the device here, which lets it see the device's transport.
    player.audioDeviceAboutToStart (&device);

    device.active = true;
    device.tempo = 90.0;
    device.ppq = 9.5;
    device.playing = false;
    runBlock (player);
    EXPECT_EQ (player.getTempo(), 90.0);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPpqPosition(), 9.5);

    device.playing = true;
    // Rolling at 90 bpm, one block adds 441 * 90 / (44100 * 60) = 0.015, so the position becomes
    // 9.515.
    runBlock (player);
    EXPECT_TRUE (player.isPlaying());
    EXPECT_NEAR (player.getPpqPosition(), 9.5 + 441.0 * 90.0 / (44100.0 * 60.0), 1e-12);

    // A command posted by the editor overrides the transport for that block.
    player.setTempo (100.0);
    runBlock (player);
    EXPECT_EQ (player.getTempo(), 100.0);

    // Without the external transport the Player runs on from where it was.
    device.active = false;
    const auto before = player.getPpqPosition();
    player.setTempo (60.0);
    runBlock (player);
    EXPECT_EQ (player.getTempo(), 60.0);
    EXPECT_NEAR (player.getPpqPosition(), before + 0.01, 1e-12);

    // After the device stops, the Player no longer follows it even though its transport is active
    // again.
    player.audioDeviceStopped();
    device.active = true;
    runBlock (player);
    EXPECT_EQ (player.getTempo(), 60.0);
}

TEST (Player, CommandsFromAnotherThreadArriveInOrder)
{
    Player player;
    std::atomic<bool> done { false };
    constexpr int count = 20000;

    // Tempos rise by one each time, and a refused post is retried, so any loss or reordering shows
    // up as a drop or a missing final value.
    std::thread producer ([&] {
        for (int i = 1; i <= count;)
            if (player.setTempo (1000.0 + i))
                ++i;
            else
                std::this_thread::yield();
        done = true;
    });

    double last = 0.0;
    bool ordered = true;

    // The loop drains until the producer is done and the last tempo it posted has shown.
    while (! done || player.getTempo() != 1000.0 + count)
    {
        player.advanceBlock (0);
        const auto now = player.getTempo();
        if (now < last)
            ordered = false;
        last = now;
    }

    producer.join();
    EXPECT_TRUE (ordered);
    EXPECT_EQ (player.getTempo(), 1000.0 + count);
}
