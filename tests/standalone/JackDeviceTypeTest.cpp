#include "standalone/JackDeviceType.h"
#include "tests/standalone/JackTestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace
{
/** What the process writes to its standard error while the function runs. */
std::string captureStandardError (const std::function<void()>& function)
{
    std::fflush (stderr);
    const auto file = juce::File::createTempFile ("stderr");
    const int saved = ::dup (2);
    const int capture = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (capture, 2);
    ::close (capture);

    function();

    std::fflush (stderr);
    ::dup2 (saved, 2);
    ::close (saved);
    const auto text = file.loadFileAsString().toStdString();
    file.deleteFile();
    return text;
}
} // namespace

TEST (JackDeviceTypeWithoutServer, ScanningPrintsNothingAndStillGivesTheReason)
{
    ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
    JackDeviceType type ("Pellin2");
    const auto printed = captureStandardError ([&] { type.scanForDevices(); });
    EXPECT_EQ (printed, "");
    EXPECT_EQ (type.getLastProblem(), "No JACK server is running");
}
