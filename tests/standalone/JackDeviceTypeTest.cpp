/*
 * Checks how JackDeviceType scans when no server runs and when a server goes away and comes back
 * under the same name. captureStandardError swaps file descriptor 2 for a temporary file while a
 * function runs, to prove the scan prints nothing. The parameterized fixture runs the return case
 * twice. In one run the server dies under an open device; in the other it is already gone at the
 * first scan. Both runs then wait for the type to notice the restarted server, list its clients
 * again, notify listeners and open a device on it.
 */
#include "standalone/JackDeviceType.h"
#include "tests/standalone/JackTestServer.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace
{
/** What the process writes to its standard error while the function runs. */
std::string captureStandardError (const std::function<void()>& function)
{
    // Flushing first keeps earlier buffered output out of the capture; the flush after the
    // function puts its buffered output into the file before the descriptor is restored.
    std::fflush (stderr);
    const auto file = juce::File::createTempFile ("stderr");
    // A duplicate of the original descriptor 2, so the real stderr can be put back afterwards.
    const int saved = ::dup (2);
    const int capture = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (capture, 2);
    ::close (capture);

    function();

    std::fflush (stderr);
    ::dup2 (saved, 2);
    ::close (saved);
    // Read only after stderr is restored, so nothing more can be written to the file.
    const auto text = file.loadFileAsString().toStdString();
    file.deleteFile();
    return text;
}

struct ListenerCount final : juce::AudioIODeviceType::Listener
{
    // Counts list-change notifications, so the test can compare the count before and after the
    // server returns.
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

// The default server is pointed at a name no process uses, so the scan cannot connect.
TEST (JackDeviceTypeWithoutServer, ScanningPrintsNothingAndStillGivesTheReason)
{
    ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
    JackDeviceType type ("Pellin2");
    const auto printed = captureStandardError ([&] { type.scanForDevices(); });
    EXPECT_EQ (printed, "");
    EXPECT_EQ (type.getLastProblem(), "No JACK server is running");
}

/** A server that stops and starts again under its name, seen by one device type. */
class JackServerReturning : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";
        type.addListener (&listener);
        // Counts how often the type reports that a server has been found; the test expects exactly
        // one.
        type.onServerFound = [this] { ++found; };
    }

    void TearDown() override { type.removeListener (&listener); }

    JackTestServer server;
    JackDeviceType type { "Pellin2" };
    ListenerCount listener;
    int found = 0;
};

TEST_P (JackServerReturning, ListsTheServersClientsAgainOnceItIsBack)
{
    // true: first scan with the server up and a device open when it dies; false: first scan after
    // the server has stopped.
    const bool runningAtFirstScan = GetParam();
    std::unique_ptr<juce::AudioIODevice> device;

    if (runningAtFirstScan)
    {
        // The server shuts down under an open device.
        type.scanForDevices();
        ASSERT_TRUE (type.getDeviceNames (false).contains ("system"));
        device.reset (type.createDevice ("system", "system"));
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->open (3, 3, 48000.0, 256), "");
        server.stop();
        // Shutdown is noticed asynchronously, so the test pumps until the problem text appears.
        ASSERT_TRUE (pumpUntil ([&] { return type.getLastProblem() == "The JACK server has shut down"; }));
    }
    else
    {
        server.stop();
        type.scanForDevices();
        EXPECT_EQ (type.getLastProblem(), "No JACK server is running");
    }

    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_TRUE (type.isWaitingForServer());
    // Snapshot, so only notifications caused by the restart are counted.
    const auto changesBefore = listener.changes;

    // start() reuses the same server name, so the type must reconnect to a server it already knew.
    server.start();
    ASSERT_TRUE (server.isRunning());
    EXPECT_TRUE (pumpUntil ([&] { return found == 1; }));
    EXPECT_TRUE (type.getDeviceNames (false).contains ("system"));
    EXPECT_TRUE (type.getDeviceNames (true).contains ("system"));
    EXPECT_EQ (type.getLastProblem(), "");
    EXPECT_FALSE (type.isWaitingForServer());
    EXPECT_GT (listener.changes, changesBefore);

    // A device opens on the new server.
    if (device != nullptr)
        device->close();
    device.reset (type.createDevice ("system", "system"));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->open (3, 3, 48000.0, 256), "");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    device->close();
}

// Names the two instances WithServer and WithoutServer after the parameter.
INSTANTIATE_TEST_SUITE_P (FirstScan, JackServerReturning, ::testing::Values (true, false),
                          [] (const auto& testInfo) { return testInfo.param ? "WithServer" : "WithoutServer"; });
