// The Player between its threads: the message thread posts transport commands, reads what the
// editor shows and starts the device again (as a new server block size does); a device thread
// runs the audio callback, in which the processor reads the position; a MIDI thread delivers
// messages. Also run under ThreadSanitizer.

#include "standalone/Player.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace core_testing;

namespace
{
constexpr int blockSize = 256;

/** A device with a thread of its own that runs blocks as fast as it can. Its callback is set and
    cleared under a lock that the device thread only tries, as the JACK device does. */
class ThreadedDevice final : public juce::AudioIODevice
{
public:
    ThreadedDevice() : juce::AudioIODevice ("threaded", "test")
    {
        thread = std::thread ([this] { run(); });
    }

    ~ThreadedDevice() override
    {
        stop();
        running = false;
        thread.join();
    }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock sl (lock);
        callback = newCallback;
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (lock);
            old = callback;
            callback = nullptr;
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    long long getBlocks() const noexcept { return blocks.load(); }

private:
    void run()
    {
        std::vector<float> left (blockSize), right (blockSize);
        float* outputs[] = { left.data(), right.data() };
        const float* inputs[] = { left.data(), right.data() };

        while (running)
        {
            const juce::ScopedTryLock sl (lock);

            if (sl.isLocked() && callback != nullptr)
            {
                callback->audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, blockSize, {});
                ++blocks;
            }
            else
            {
                std::this_thread::yield();
            }
        }
    }

    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<bool> running { true };
    std::atomic<long long> blocks { 0 };
    std::thread thread;
};

bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

TEST (PlayerThreads, CommandsReadsRestartsAndMidiRaceWithTheAudioCallback)
{
    TestCore core;
    Player player;
    core.setPlayHead (&player);
    player.setProcessor (&core);

    ThreadedDevice device;
    device.start (&player);
    ASSERT_TRUE (waitFor ([&] { return device.getBlocks() > 10; }));

    std::atomic<bool> midiDone { false };
    std::thread midi ([&] {
        for (int i = 0; i < 2000; ++i)
            player.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 7, i % 128));
        midiDone = true;
    });

    double shownTempo = 0.0, shownPosition = 0.0;
    int restarts = 0;

    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 40; ++i)
        {
            player.setTempo (60.0 + round * 5 + i);
            player.setPlaying (i % 3 != 0);
            player.setTimeSignature (3 + i % 2, 4);
            player.setLoopRange (0.0, 8.0 + i);
            player.setLooping (i % 2 == 0);
            if (i % 10 == 0)
                player.setPosition (i * 0.5);

            // What the editor reads once a frame.
            shownTempo = player.getTempo();
            shownPosition = player.getPpqPosition();
            EXPECT_TRUE (std::isfinite (shownTempo) && shownTempo > 0.0);
            EXPECT_TRUE (std::isfinite (shownPosition));
        }

        const auto blocks = device.getBlocks();
        ASSERT_TRUE (waitFor ([&] { return device.getBlocks() > blocks + 2; })) << round;

        if (round % 4 == 3)
        {
            // The device starts again, preparing the processor, while the commands go on.
            device.stop();
            device.start (&player);
            ++restarts;
        }
    }

    midi.join();
    EXPECT_TRUE (midiDone);

    // The last command wins once the callback has drained the queue.
    ASSERT_TRUE (player.setTempo (133.0));
    EXPECT_TRUE (waitFor ([&] { return player.getTempo() == 133.0; }));
    device.stop();

    EXPECT_EQ (core.prepared, 1 + restarts);
    EXPECT_EQ (player.getSampleRate(), 48000.0);
}
