/*
 * Checks that a JACK device reprepares its callback each time the server's block size changes. The
 * fixture starts a private JACK server and a tester client that plays a sine. It opens a device
 * onto that client at 48 kHz and 256 frames and starts a recording callback that loops input back
 * to output. SetUp waits until a tenth of a second has run before the test begins. The test then
 * resizes the server's buffer through the tester client. Each time, it checks for one new start at
 * the new size, that no larger block arrives, and that the tester still hears its sine.
 */
#include "standalone/JackDevice.h"
#include "standalone/JackDeviceType.h"
#include "tests/standalone/JackTestServer.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
/** Remembers what a device told it: the size and rate it was last prepared for, and every block
    that came bigger than that. Passes its input through. */
struct RecordingCallback final : juce::AudioIODeviceCallback
{
    // Counts each preparation, so the test can require exactly one new start per block-size
    // change.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        preparedRate = device->getCurrentSampleRate();
        preparedSize = device->getCurrentBufferSizeSamples();
        ++starts;
    }

    // Zeroing the size makes any block that arrives between a stop and the next start count as
    // oversized.
    void audioDeviceStopped() override { preparedSize = 0; }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (numSamples > preparedSize.load())
            ++oversized;

        // Output i gets input i, so the tester's sine comes back to it through the device; outputs
        // without a matching input are silenced.
        for (int i = 0; i < numOutputs; ++i)
            if (i < numInputs)
                juce::FloatVectorOperations::copy (outputs[i], inputs[i], numSamples);
            else
                juce::FloatVectorOperations::clear (outputs[i], numSamples);

        samples += numSamples;
    }

    // Atomic because the audio thread writes these while the test thread reads them inside
    // pumpUntil.
    std::atomic<int> preparedSize { 0 }, starts { 0 }, oversized { 0 };
    std::atomic<double> preparedRate { 0.0 };
    std::atomic<long long> samples { 0 };
};

class JackDeviceFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";
        ASSERT_TRUE (tester.isOpen());
        type.scanForDevices();
        device.reset (type.createDevice ("tester", "tester"));
        ASSERT_NE (device, nullptr);
        // The masks 3 select channels 0 and 1; an empty string means the open succeeded.
        ASSERT_EQ (device->open (3, 3, 48000.0, 256), "");
        device->start (&recorder);
        ASSERT_EQ (recorder.preparedSize, 256);
        ASSERT_EQ (recorder.preparedRate, 48000.0);
        // 48000 / 10 is 4800 samples, a tenth of a second at the opened rate, so audio is known to
        // flow before any test runs.
        ASSERT_TRUE (pumpUntil ([&] { return recorder.samples > 48000 / 10; }));
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // Stopped before closing, so no callback runs while the device closes.
            device->stop();
            device->close();
        }
    }

    JackTestServer server;
    JackTestClient tester;
    JackDeviceType type { "Pellin2" };
    std::unique_ptr<juce::AudioIODevice> device;
    RecordingCallback recorder;
};
} // namespace

TEST_F (JackDeviceFormat, ANewServerBlockSizePreparesTheCallbackAgainAndNoBiggerBlockReachesIt)
{
    int expectedStarts = 1;

    // One size above the opening 256, one below and one between, so both growing and shrinking
    // blocks are covered.
    for (const int size : { 1024, 64, 512 })
    {
        SCOPED_TRACE (size);
        ASSERT_EQ (jack_set_buffer_size (tester.get(), static_cast<jack_nframes_t> (size)), 0);
        EXPECT_TRUE (pumpUntil ([&] { return recorder.preparedSize == size; }));
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), size);
        EXPECT_EQ (recorder.preparedRate, 48000.0);
        // SetUp's start counts as 1, so the three sizes must bring the count to 2, 3 and 4 in
        // turn.
        EXPECT_EQ (recorder.starts, ++expectedStarts);

        // The sound goes on at the new size: the tester hears its own sine through the device.
        const auto before = recorder.samples.load();
        EXPECT_TRUE (pumpUntil ([&] { return recorder.samples > before + 48000 / 10; }));
        // The peak is cleared only after another tenth of a second at the new size, so it measures
        // sound at that size; 0.4 is just under the sine's 0.5 amplitude.
        tester.resetInputPeak();
        EXPECT_TRUE (pumpUntil ([&] { return tester.getInputPeak() > 0.4f; })) << tester.getInputPeak();
    }

    // Checked once after all three sizes, so an oversized block at any step fails the test.
    EXPECT_EQ (recorder.oversized, 0);
    EXPECT_TRUE (device->isPlaying());
}
