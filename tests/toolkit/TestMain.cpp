#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
/** Xlib's default handler ends the process on any error, and parallel test processes may share one
    display: a window of another process that vanishes mid-query must not end this one. */
int tolerateXError (Display*, XErrorEvent*) { return 0; }

bool windowManagerRunning (Display* display)
{
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;

    const auto status = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &data);
    const auto running = status == Success && type == XA_WINDOW && count == 1;

    if (data != nullptr)
        XFree (data);

    return running;
}

/** A bare X server (Xvfb) lacks the atoms a window manager announces, and JUCE's windows fail
    without them; the tests run a small window manager for as long as they run, unless
    PELLIN_TEST_BARE_SCREEN is set: a test that plays a host on a screen without one then finds it
    bare. */
class WindowManager
{
public:
    explicit WindowManager (bool wanted)
    {
        if (! wanted || std::getenv ("DISPLAY") == nullptr || std::getenv ("PELLIN_TEST_BARE_SCREEN") != nullptr)
            return;

        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        if (! windowManagerRunning (display))
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

            char program[] = "openbox";
            char option[] = "--sm-disable";
            char* argv[] = { program, option, nullptr };

            if (posix_spawnp (&pid, "openbox", &actions, nullptr, argv, environ) != 0)
                pid = 0;

            posix_spawn_file_actions_destroy (&actions);

            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (pid != 0 && ! windowManagerRunning (display) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        XCloseDisplay (display);
    }

    ~WindowManager()
    {
        if (pid != 0)
        {
            ::kill (pid, SIGTERM);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
    }

    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

private:
    pid_t pid = 0;
};

/** The display's real pointer starts at the screen's centre, where test windows open under it; its
    crossing and motion events would then move the mouse between a test's own press and release.
    It is put in the bottom right corner, away from every test window, before any opens. */
void movePointerAway()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    if (auto* display = XOpenDisplay (nullptr))
    {
        const auto root = DefaultRootWindow (display);
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display, root, &attributes) != 0)
            XWarpPointer (display, None, root, 0, 0, 0, 0, attributes.width - 1, attributes.height - 1);

        XSync (display, False);
        XCloseDisplay (display);
    }
}

/** CTest gives a test that asks for the resource "displays" one of the virtual displays that
    scripts/with-display.sh started, as "id:<display number>,slots:1" in
    CTEST_RESOURCE_GROUP_0_DISPLAYS. The test's windows go there, on a display of their own. */
void useAllottedDisplay()
{
    const auto* allotted = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAYS");

    if (allotted == nullptr)
        return;

    const std::string text (allotted);
    const std::string key ("id:");
    const auto start = text.find (key);

    if (start == std::string::npos)
        return;

    const auto number = text.substr (start + key.size(), text.find (',', start) - start - key.size());

    if (! number.empty() && number.find_first_not_of ("0123456789") == std::string::npos)
        ::setenv ("DISPLAY", (":" + number).c_str(), 1);
}
} // namespace

// Every test process gets its own home, configuration and data folders inside one temporary
// folder, set before anything reads them, so that no test can touch the user's real files.
int main (int argc, char** argv)
{
    useAllottedDisplay();
    const TemporaryHome home ("pellin-tests");

    if (! home.isValid())
        return 1;

    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (tolerateXError);
    int result = 0;

    {
        // Listing the tests (as CTest's discovery does) opens no window.
        const WindowManager windowManager (! ::testing::GTEST_FLAG (list_tests));

        if (! ::testing::GTEST_FLAG (list_tests))
            movePointerAway();

        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();

        // A drag that ends leaves its image fading out on the desktop for a moment. JUCE closes
        // its display before it deletes the desktop, so a fade still running at the end would be
        // torn down on a closed display; it is ended here, while the display is open.
        if (! ::testing::GTEST_FLAG (list_tests) && std::getenv ("DISPLAY") != nullptr)
            juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }

    return result;
}
