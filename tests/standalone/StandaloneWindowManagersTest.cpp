// The stand-alone program itself on a small screen under each window manager a user may run: its
// window, frame included, lies within the work area the window manager announces, and what it
// stores of its zoom and place is only what the user chose.

#include "standalone/StandaloneAppWindow.h"
#include "storage/settings/Settings.h"
#include "tests/standalone/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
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

/** Waits until the program's window is framed and has stayed where it is for a while: the window
    manager's answers and the program's own corrections have all come. */
std::optional<Rest> waitForRest (desktoptest::VirtualDesktop& desktop, desktoptest::XWindow& client)
{
    const auto deadline = Clock::now() + std::chrono::seconds (30);
    std::optional<Rest> last;
    auto sameSince = Clock::now();

    while (Clock::now() < deadline)
    {
        client = desktop.findClient ("Pellin2");
        std::optional<Rest> now;

        if (client != 0)
        {
            if (const auto frame = desktop.getFrameExtents (client))
            {
                const auto bounds = desktop.getClientBounds (client);
                now = Rest { bounds,
                             { bounds.x - frame->left, bounds.y - frame->top, bounds.width + frame->left + frame->right,
                               bounds.height + frame->top + frame->bottom } };
            }
        }

        if (now.has_value() != last.has_value() || (now && (now->client != last->client || now->outer != last->outer)))
        {
            last = now;
            sameSince = Clock::now();
        }
        else if (last && Clock::now() - sameSince > std::chrono::milliseconds (1500))
        {
            return last;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return std::nullopt;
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
        desktoptest::XWindow client = 0;
        const auto rest = waitForRest (desktop, client);
        ASSERT_TRUE (rest.has_value()) << "the window never came to rest, framed";

        EXPECT_TRUE (area->contains (rest->outer))
            << "window with frame " << toString (rest->outer) << ", work area " << toString (*area);

        if (c.fits)
        {
            EXPECT_EQ (rest->client.x, c.stored.place.x);
            EXPECT_EQ (rest->client.y, c.stored.place.y);
            EXPECT_EQ (rest->client.width, static_cast<int> (862 * c.stored.scale));
        }
        else
        {
            // As large as fits: the frame fills the work area's width or height.
            EXPECT_TRUE (rest->outer.width >= area->width - 2 || rest->outer.height >= area->height - 2)
                << toString (rest->outer);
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
