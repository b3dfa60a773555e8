// The stand-alone program itself on a small screen under each window manager a user may run: its
// window, frame included, lies within the work area the window manager announces, and what it
// stores of its zoom and place is only what the user chose.

#include "standalone/StandaloneAppWindow.h"
#include "storage/settings/Settings.h"
#include "tests/standalone/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace
{
using desktoptest::ScreenRect;
using Clock = std::chrono::steady_clock;

/** The screen of the users who reported it, smaller than the program at its larger zooms. */
constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;

struct Stored
{
    double scale = 0.0;
    juce::Point<int> place;
};

void writeSettings (const Stored& stored)
{
    auto settings = settings::openSettingsFile();
    ASSERT_NE (settings, nullptr);
    settings->setValue (StandaloneAppWindow::uiScaleKey, stored.scale);
    settings::setFullScreen (settings.get(), false);
    settings::setWindowPosition (settings.get(), stored.place);
    ASSERT_TRUE (settings->saveIfNeeded());
}

std::optional<Stored> readSettings()
{
    auto settings = settings::openSettingsFile();

    if (settings == nullptr || ! settings::hasWindowPosition (settings.get()))
        return std::nullopt;

    return Stored { settings->getDoubleValue (StandaloneAppWindow::uiScaleKey, -1.0),
                    settings::getWindowPosition (settings.get()) };
}

/** Where the program's window has come to rest: its client area and its frame. */
struct Rest
{
    ScreenRect client, outer;
};

/** Where the program's window is: its client area and its frame; nothing until it is framed. */
std::optional<Rest> restOf (desktoptest::VirtualDesktop& desktop, desktoptest::XWindow& client)
{
    client = desktop.findClient ("Pellin2");

    if (client == 0)
        return std::nullopt;

    const auto frame = desktop.getFrameExtents (client);

    if (! frame)
        return std::nullopt;

    const auto bounds = desktop.getClientBounds (client);
    return Rest { bounds,
                  { bounds.x - frame->left, bounds.y - frame->top, bounds.width + frame->left + frame->right,
                    bounds.height + frame->top + frame->bottom } };
}

/** Waits until the program's window, framed, is as expected and has stayed so for a while (the
    window manager's answers and the program's own corrections have all come); gives the last
    place seen, expected or not, when the deadline passes first. A loaded machine starts the
    program slowly, so the wait is for the expected place rather than for a quiet moment. */
std::optional<Rest> waitForRest (desktoptest::VirtualDesktop& desktop, desktoptest::XWindow& client,
                                 const std::function<bool (const Rest&)>& expected)
{
    const auto deadline = Clock::now() + std::chrono::seconds (30);
    std::optional<Rest> last;
    bool wasExpected = false;
    auto expectedSince = Clock::now();

    while (Clock::now() < deadline)
    {
        last = restOf (desktop, client);
        const auto isExpected = last && expected (*last);

        if (isExpected && ! wasExpected)
            expectedSince = Clock::now();
        else if (isExpected && Clock::now() - expectedSince > std::chrono::milliseconds (1500))
            return last;

        wasExpected = isExpected;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return last;
}

struct Case
{
    const char* what;
    Stored stored;
    /** Whether the window fits the work area at that zoom and place, so that it opens as stored. */
    bool fits;
};

class StandaloneWindowManagers : public ::testing::TestWithParam<const char*>
{};
} // namespace

TEST_P (StandaloneWindowManagers, TheWindowOpensWithinTheWorkAreaAndStoresOnlyTheUsersChoice)
{
    desktoptest::VirtualDesktop desktop (GetParam(), screenWidth, screenHeight);
    ASSERT_TRUE (desktop.isReady()) << desktop.getProblem();
    const auto area = desktop.getWorkArea();
    ASSERT_TRUE (area.has_value());

    // 200 % is larger than the screen; 100 % near the top left corner fits under every window
    // manager's frame and panels.
    for (const auto& c : { Case { "200 % at 209,190", { 2.0, { 209, 190 } }, false },
                           Case { "100 % at 60,60", { 1.0, { 60, 60 } }, true } })
    {
        SCOPED_TRACE (c.what);
        writeSettings (c.stored);

        desktoptest::ChildProgram program (
            { PELLIN_STANDALONE_PROGRAM },
            { "DISPLAY=" + desktop.getName(), "JACK_DEFAULT_SERVER=pellin-test-no-such-server" });
        const auto withinWorkArea = [&] (const Rest& r) { return area->contains (r.outer); };
        const auto atStoredPlace = [&] (const Rest& r) {
            return r.client.x == c.stored.place.x && r.client.y == c.stored.place.y &&
                r.client.width == static_cast<int> (862 * c.stored.scale);
        };
        // As large as fits: the frame fills the work area's width or height.
        const auto asLargeAsFits = [&] (const Rest& r) {
            return r.outer.width >= area->width - 2 || r.outer.height >= area->height - 2;
        };

        desktoptest::XWindow client = 0;
        const auto rest = waitForRest (desktop, client, [&] (const Rest& r) {
            return withinWorkArea (r) && (c.fits ? atStoredPlace (r) : asLargeAsFits (r));
        });
        ASSERT_TRUE (rest.has_value()) << "the window never showed framed";

        EXPECT_TRUE (withinWorkArea (*rest))
            << "window with frame " << toString (rest->outer) << ", work area " << toString (*area);

        if (c.fits)
        {
            EXPECT_TRUE (atStoredPlace (*rest)) << "window " << toString (rest->client);
        }
        else
        {
            EXPECT_TRUE (asLargeAsFits (*rest)) << "window with frame " << toString (rest->outer);
        }

        desktop.askToClose (client);
        ASSERT_EQ (program.waitForExit (std::chrono::seconds (20)), std::optional<int> (0));

        const auto kept = readSettings();
        ASSERT_TRUE (kept.has_value());
        EXPECT_NEAR (kept->scale, c.stored.scale, 1.0 / 862);
        EXPECT_EQ (kept->place, c.stored.place);
    }
}

INSTANTIATE_TEST_SUITE_P (WindowManagers, StandaloneWindowManagers,
                          ::testing::Values ("openbox", "fluxbox", "icewm", "metacity", "xfwm4"),
                          [] (const ::testing::TestParamInfo<const char*>& param) {
                              return std::string (param.param);
                          });
