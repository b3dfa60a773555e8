// The stand-alone program itself on a small screen under each window manager a user may run, and on
// a large one at a desktop scale of 2: its window, frame included, lies within the work area the
// window manager announces, and what it stores of its zoom and place is only what the user chose.

#include "standalone/StandaloneAppWindow.h"
#include "storage/settings/Settings.h"
#include "tests/standalone/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

namespace
{
/** A high-density screen at the desktop scale such screens are run at: JUCE's coordinates are half
    the X server's pixels, and the window managers' frames are odd numbers of those pixels. */
constexpr int scaledScreenWidth = 2560;
constexpr int scaledScreenHeight = 1440;
constexpr int desktopScale = 2;

/** What the settings file holds of the window: nothing for a key that is absent. */
struct StoredWindow
{
    std::optional<double> zoom;
    std::optional<juce::Point<int>> place;
    std::optional<bool> fullScreen;
};

StoredWindow zoomAt (double zoom, juce::Point<int> place) { return { zoom, place, std::nullopt }; }

void writeWindowSettings (const StoredWindow& stored)
{
    auto settings = settings::openSettingsFile();
    ASSERT_NE (settings, nullptr);

    for (const auto* key : { StandaloneAppWindow::uiScaleKey, "WindowX", "WindowY", "FullScreen" })
        settings->removeValue (key);

    if (stored.zoom)
        settings->setValue (StandaloneAppWindow::uiScaleKey, *stored.zoom);

    if (stored.place)
        settings::setWindowPosition (settings.get(), *stored.place);

    if (stored.fullScreen)
        settings::setFullScreen (settings.get(), *stored.fullScreen);

    ASSERT_TRUE (settings->saveIfNeeded());
}

StoredWindow readWindowSettings()
{
    StoredWindow stored;
    auto settings = settings::openSettingsFile();

    if (settings == nullptr)
        return stored;

    if (settings->containsKey (StandaloneAppWindow::uiScaleKey))
        stored.zoom = settings->getDoubleValue (StandaloneAppWindow::uiScaleKey);

    if (settings::hasWindowPosition (settings.get()))
        stored.place = settings::getWindowPosition (settings.get());

    if (settings->containsKey ("FullScreen"))
        stored.fullScreen = settings::isFullScreen (settings.get());

    return stored;
}

std::string describe (const StoredWindow& stored)
{
    std::string text;
    text += "zoom " + (stored.zoom ? std::to_string (*stored.zoom) : std::string ("none"));
    text += ", place " +
        (stored.place ? std::to_string (stored.place->x) + "," + std::to_string (stored.place->y)
                      : std::string ("none"));
    text += ", full screen " + (stored.fullScreen ? std::to_string (*stored.fullScreen) : std::string ("none"));
    return text;
}

/** The program on a scaled desktop of its own, started once the desktop is ready. */
class ScaledProgram
{
public:
    explicit ScaledProgram (desktoptest::VirtualDesktop& d)
        : desktop (d),
          program ({ PELLIN_STANDALONE_PROGRAM },
                   { "DISPLAY=" + d.getName(), "JACK_DEFAULT_SERVER=pellin-test-no-such-server" })
    {}

    /** Waits until the window rests where expected, as waitForRest does. */
    std::optional<Rest> waitUntil (const std::function<bool (const Rest&)>& expected)
    {
        return waitForRest (desktop, client, expected);
    }

    /** Closes the window as its close button does; whether the program then ended by itself. */
    bool close()
    {
        desktop.askToClose (client);
        return program.waitForExit (std::chrono::seconds (20)) == std::optional<int> (0);
    }

    desktoptest::XWindow getClient() const noexcept { return client; }

private:
    desktoptest::VirtualDesktop& desktop;
    desktoptest::ChildProgram program;
    desktoptest::XWindow client = 0;
};

/** Whether a window place in JUCE's coordinates and one in the server's pixels are the same place:
    a JUCE coordinate covers a whole desktop-scale's worth of pixels. */
bool samePlace (juce::Point<int> logical, const ScreenRect& physical)
{
    return std::abs (physical.x - logical.x * desktopScale) < desktopScale &&
        std::abs (physical.y - logical.y * desktopScale) < desktopScale;
}

struct ScaledCase
{
    const char* what;
    StoredWindow stored;
    /** The window's width in the server's pixels when it fits at its zoom; 0 when it does not,
        and is then as large as fits. */
    int width;
    /** Whether the window fits at the stored place, and so opens there. */
    bool opensAtPlace;
};

class StandaloneScaledDesktop : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        desktop.emplace (GetParam(), scaledScreenWidth, scaledScreenHeight, desktopScale);
        ASSERT_TRUE (desktop->isReady()) << desktop->getProblem();
        area = desktop->getWorkArea();
        ASSERT_TRUE (area.has_value());
    }

    bool withinWorkArea (const Rest& r) const { return area->contains (r.outer); }

    /** The window's place and size once it has opened for the case. */
    bool openedAsExpected (const ScaledCase& c, const Rest& r) const
    {
        if (! withinWorkArea (r))
            return false;

        if (c.width == 0)
            return r.outer.width >= area->width - 2 * desktopScale || r.outer.height >= area->height - 2 * desktopScale;

        return r.client.width == c.width && (! c.opensAtPlace || samePlace (*c.stored.place, r.client));
    }

    std::optional<desktoptest::VirtualDesktop> desktop;
    std::optional<ScreenRect> area;
};
} // namespace

TEST_P (StandaloneScaledDesktop, AnUntouchedWindowStaysWithinTheWorkAreaAndStoresNoPlace)
{
    // 862 x 645 at 100 %: at 100,100 its bottom lies below the work area; at 150 % it is larger
    // than the screen; at 75 % (646 wide) at 700,400 it crosses the right and bottom edges; at 75 %
    // at 300,100 it fits where it was.
    for (const auto& c : { ScaledCase { "nothing stored", {}, 862 * desktopScale, false },
                           ScaledCase { "100 % at 100,100", zoomAt (1.0, { 100, 100 }), 862 * desktopScale, false },
                           ScaledCase { "150 % at 100,100", zoomAt (1.5, { 100, 100 }), 0, false },
                           ScaledCase { "75 % at 700,400", zoomAt (0.75, { 700, 400 }), 646 * desktopScale, false },
                           ScaledCase { "75 % at 300,100", zoomAt (0.75, { 300, 100 }), 646 * desktopScale, true } })
    {
        SCOPED_TRACE (c.what);
        writeWindowSettings (c.stored);

        ScaledProgram program (*desktop);
        const auto rest = program.waitUntil ([&] (const Rest& r) { return openedAsExpected (c, r); });
        ASSERT_TRUE (rest.has_value()) << "the window never showed framed";
        EXPECT_TRUE (withinWorkArea (*rest))
            << "window with frame " << toString (rest->outer) << ", work area " << toString (*area);
        EXPECT_TRUE (openedAsExpected (c, *rest)) << "window " << toString (rest->client);

        ASSERT_TRUE (program.close());

        const auto kept = readWindowSettings();
        EXPECT_EQ (kept.place, c.stored.place) << describe (kept);
        EXPECT_EQ (kept.fullScreen, std::nullopt) << describe (kept);
        ASSERT_TRUE (kept.zoom.has_value());
        EXPECT_NEAR (*kept.zoom, c.stored.zoom.value_or (1.0), 1.0 / 862);
    }
}

TEST_P (StandaloneScaledDesktop, AMoveOfTheWindowIsStoredAndOpensThereAgain)
{
    const ScaledCase c { "75 % at 300,100", zoomAt (0.75, { 300, 100 }), 646 * desktopScale, true };
    writeWindowSettings (c.stored);

    // Odd numbers of the server's pixels, half of one of JUCE's coordinates: the place stored is the
    // nearest one JUCE has.
    constexpr int movedX = 1001, movedY = 301;
    ScreenRect movedTo;

    {
        ScaledProgram program (*desktop);
        const auto opened = program.waitUntil ([&] (const Rest& r) { return openedAsExpected (c, r); });
        ASSERT_TRUE (opened.has_value() && openedAsExpected (c, *opened)) << "the window did not open as stored";

        desktop->askToMove (program.getClient(), movedX, movedY);
        const auto moved = program.waitUntil ([&] (const Rest& r) {
            return withinWorkArea (r) && r.outer.x == movedX && r.outer.y == movedY && r.client.width == c.width;
        });
        ASSERT_TRUE (moved.has_value());
        ASSERT_EQ (moved->outer.x, movedX) << "window with frame " << toString (moved->outer);
        ASSERT_EQ (moved->outer.y, movedY) << "window with frame " << toString (moved->outer);
        movedTo = moved->client;

        ASSERT_TRUE (program.close());
    }

    const auto kept = readWindowSettings();
    ASSERT_TRUE (kept.place.has_value()) << describe (kept);
    EXPECT_TRUE (samePlace (*kept.place, movedTo)) << describe (kept) << ", window was at " << toString (movedTo);
    EXPECT_EQ (kept.fullScreen, std::optional (false)) << describe (kept);

    // The next start opens at the place the user chose, and stores it unchanged.
    ScaledProgram program (*desktop);
    const ScaledCase again { "75 % where moved", zoomAt (0.75, *kept.place), c.width, true };
    const auto reopened = program.waitUntil ([&] (const Rest& r) { return openedAsExpected (again, r); });
    ASSERT_TRUE (reopened.has_value());
    EXPECT_TRUE (openedAsExpected (again, *reopened)) << "window " << toString (reopened->client);
    ASSERT_TRUE (program.close());
    EXPECT_EQ (readWindowSettings().place, kept.place);
}

// The program on a screen whose X server speaks no OpenGL (as some remote and virtual screens),
// with OpenGL chosen as its renderer: its window opens with its own renderer, the program ends when
// asked, and the choice of OpenGL stays for the screens that have it.
TEST (StandaloneWithoutOpenGL, OpensWithItsOwnRendererAndKeepsTheChoiceOfOpenGL)
{
    desktoptest::VirtualDesktop desktop ("openbox", screenWidth, screenHeight, 1, { "-extension", "GLX" });
    ASSERT_TRUE (desktop.isReady()) << desktop.getProblem();

    {
        auto settings = settings::openSettingsFile();
        ASSERT_NE (settings, nullptr);
        settings->setValue ("GfxEngine", "OpenGL Renderer");
        ASSERT_TRUE (settings->saveIfNeeded());
    }

    desktoptest::ChildProgram program (
        { PELLIN_STANDALONE_PROGRAM },
        { "DISPLAY=" + desktop.getName(), "JACK_DEFAULT_SERVER=pellin-test-no-such-server" });
    desktoptest::XWindow client = 0;
    ASSERT_TRUE (waitForRest (desktop, client, [] (const Rest&) { return true; }).has_value())
        << "the window never showed framed";

    desktop.askToClose (client);
    ASSERT_EQ (program.waitForExit (std::chrono::seconds (20)), std::optional<int> (0));

    auto settings = settings::openSettingsFile();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("GfxEngine"), "OpenGL Renderer");
}

INSTANTIATE_TEST_SUITE_P (WindowManagers, StandaloneScaledDesktop, ::testing::Values ("openbox", "icewm"),
                          [] (const ::testing::TestParamInfo<const char*>& param) {
                              return std::string (param.param);
                          });

INSTANTIATE_TEST_SUITE_P (WindowManagers, StandaloneWindowManagers,
                          ::testing::Values ("openbox", "fluxbox", "icewm", "metacity", "xfwm4"),
                          [] (const ::testing::TestParamInfo<const char*>& param) {
                              return std::string (param.param);
                          });
