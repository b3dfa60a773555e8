#include "core/plugin/PluginCore.h"
#include "editor/dialogs/WexModalDialogWindow.h"
#include "editor/frame/EditorBase.h"
#include "standalone/StandaloneAppWindow.h"
#include "storage/settings/Settings.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "tests/toolkit/widgets/ServerBounds.h"
#include "toolkit/widgets/DropDown.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

// After JUCE: Xlib defines macros that JUCE's own names would meet.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
using widgettest::serverBounds;

using XDisplay = std::unique_ptr<::Display, decltype (&XCloseDisplay)>;

XDisplay openDisplay() { return XDisplay (XOpenDisplay (nullptr), &XCloseDisplay); }

/** The real pointer of the X server, as a user's mouse moves it. */
void movePointer (::Display* display, juce::Point<int> to)
{
    XTestFakeMotionEvent (display, -1, to.x, to.y, CurrentTime);
    XSync (display, False);
}

void setLeftButton (::Display* display, bool down)
{
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XSync (display, False);
}

juce::BorderSize<int> frameOf (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

/** Shows the window and waits until the window manager has framed it, placed it where the window
    has it and the window has taken in the answers that followed. */
bool showAndSettle (juce::Component& window)
{
    window.setVisible (true);
    window.toFront (true);

    if (! pumpUntil ([&] { return window.getPeer() != nullptr && frameOf (window).getTop() > 0; }))
        return false;

    return settleGeometry (window, [] { return true; });
}

/** Open pop-up menus are modal components of their own, above any modal dialog. */
int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

/** Rests the real pointer on the point for longer than JUCE keeps an unused back buffer, with
    nothing else repainting the window, then clicks there as a user does. True when the menu that
    the click opens is still open half a second later. */
bool restThenClickOpensAMenu (::Display* display, juce::Point<int> at)
{
    const auto before = modalCount();
    movePointer (display, at);
    pump (3500);
    // A quick click: the press and the release reach the program together.
    setLeftButton (display, true);
    setLeftButton (display, false);
    pumpUntil ([&] { return modalCount() > before; });
    pump (500);
    const auto open = modalCount() > before;
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return modalCount() == before; });
    return open;
}

struct Stored
{
    double scale = 0.0;
    std::optional<juce::Point<int>> place;
};

void writeSettings (const Stored& stored)
{
    auto settings = settings::openSettingsFile();
    ASSERT_NE (settings, nullptr);
    settings->setValue (EditorBase::appUiScaleKey, stored.scale);
    settings::setFullScreen (settings.get(), false);

    if (stored.place)
        settings::setWindowPosition (settings.get(), *stored.place);
    else
    {
        settings->removeValue ("WindowX");
        settings->removeValue ("WindowY");
    }

    ASSERT_TRUE (settings->saveIfNeeded());
}

Stored readSettings (juce::PropertiesFile& settings)
{
    Stored stored;
    stored.scale = settings.getDoubleValue (EditorBase::appUiScaleKey, -1.0);

    if (settings::hasWindowPosition (&settings))
        stored.place = settings::getWindowPosition (&settings);

    return stored;
}

Stored readSettingsFile()
{
    auto settings = settings::openSettingsFile();
    return settings != nullptr ? readSettings (*settings) : Stored {};
}

/** The stand-alone window of a returning user, on the test display with its window manager. */
class StandaloneDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
        ASSERT_NE (display, nullptr);
        // A pointer left over a window from an earlier test would hover and repaint it.
        movePointer (display.get(), { 0, 0 });
    }

    void open (const Stored& stored)
    {
        writeSettings (stored);
        window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
        editor = dynamic_cast<EditorBase*> (window->getContentComponent());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        window.reset();
        pump (50);
    }

    /** Shows the main window and waits until it has settled where it asked to be. */
    bool showMainWindow()
    {
        return showAndSettle (*window) && pumpUntil ([&] { return window->hasSettled(); }) &&
            pumpUntil ([&] { return serverBounds (display.get(), *window) == window->getScreenBounds(); });
    }

    juce::PropertiesFile* settings() { return window->getPluginCore()->getSettings(); }

    XDisplay display = openDisplay();
    std::unique_ptr<StandaloneAppWindow> window;
    EditorBase* editor = nullptr;
};
} // namespace

TEST_F (StandaloneDesktop, TheFirstClickAfterARestOpensTheOptionsMenu)
{
    open ({ 1.0, juce::Point<int> (209, 190) });
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (showMainWindow());
    auto* options = editor->getOptionsButton();
    ASSERT_NE (options, nullptr);

    // A lost click comes and goes with the window manager's timing: several rests in a row.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        EXPECT_TRUE (restThenClickOpensAMenu (display.get(), options->getScreenBounds().getCentre()));
    }
}

TEST_F (StandaloneDesktop, TheFirstClickAfterARestOpensADropDownInTheStandAloneWindowsDialog)
{
    open ({ 1.0, juce::Point<int> (209, 190) });
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (showMainWindow());

    ASSERT_TRUE (editor->handleCommand (EditorBase::preferencesCommand, 0));
    WexModalDialogWindow* dialog = nullptr;
    ASSERT_TRUE (pumpUntil ([&] {
        dialog = dynamic_cast<WexModalDialogWindow*> (juce::Component::getCurrentlyModalComponent());
        return dialog != nullptr && dialog->isShowing();
    }));
    ASSERT_TRUE (showAndSettle (*dialog));

    // The first page's first drop-down, which opens its menu on the press.
    DropDown* box = nullptr;
    std::function<void (juce::Component&)> findBox = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (box == nullptr && child->isShowing())
                if (auto* b = dynamic_cast<DropDown*> (child); b != nullptr && b->isEnabled())
                    box = b;
            findBox (*child);
        }
    };
    findBox (*dialog);
    ASSERT_NE (box, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        EXPECT_TRUE (restThenClickOpensAMenu (display.get(), box->getScreenBounds().getCentre()));
    }

    delete dialog;
}

TEST_F (StandaloneDesktop, AZoomOrPlaceStoredOnALargerScreenOpensWithinTheWorkAreaAndStaysStored)
{
    struct Case
    {
        double scale;
        juce::Point<int> place;
        bool fitsAtThatZoom;
    };

    // The test display is 1280 x 1024: 160 % (1379 wide) and 200 % are larger than the screen, as
    // 148 % is on a 1024 x 768 one; 100 % at (900, 700) fits once it is moved.
    for (const auto& c :
         { Case { 2.0, { 600, 500 }, false }, Case { 1.6, { 100, 80 }, false }, Case { 1.0, { 900, 700 }, true } })
    {
        SCOPED_TRACE (juce::String (c.scale) + " at " + c.place.toString());
        open ({ c.scale, c.place });
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (showMainWindow());

        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        const auto outer = frameOf (*window).addedTo (window->getScreenBounds());
        EXPECT_TRUE (area.contains (outer)) << outer.toString() << " in " << area.toString();

        if (c.fitsAtThatZoom)
        {
            EXPECT_NEAR (editor->getUiScale(), c.scale, 1.0 / 862);
        }
        else
        {
            // As large as fits: the window fills the work area's width or height.
            EXPECT_LT (editor->getUiScale(), c.scale);
            EXPECT_TRUE (outer.getWidth() >= area.getWidth() - 2 || outer.getHeight() >= area.getHeight() - 2)
                << outer.toString();
        }

        // What the user chose stays the choice, for a larger screen to show again (within the
        // editor's own rounding: it takes its zoom from its whole width).
        const auto live = readSettings (*settings());
        EXPECT_NEAR (live.scale, c.scale, 1.0 / 862);
        EXPECT_EQ (live.place, std::optional (c.place));

        window.reset();
        const auto kept = readSettingsFile();
        EXPECT_NEAR (kept.scale, c.scale, 1.0 / 862);
        EXPECT_EQ (kept.place, std::optional (c.place));
    }
}

TEST_F (StandaloneDesktop, AReturningUsersStartOpensAtTheStoredSizeAndPlace)
{
    const Stored stored { 1.0, juce::Point<int> (209, 190) };

    for (int start = 0; start < 10; ++start)
    {
        SCOPED_TRACE (start);
        open (stored);
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (showMainWindow());
        EXPECT_EQ (window->getScreenBounds(), juce::Rectangle<int> (209, 190, 862, 645));
        EXPECT_EQ (editor->getWidth(), 862);

        window.reset();
        const auto kept = readSettingsFile();
        EXPECT_DOUBLE_EQ (kept.scale, 1.0);
        EXPECT_EQ (kept.place, stored.place);
    }
}

TEST_F (StandaloneDesktop, ASizeOrPlaceImposedAsTheWindowShowsIsNeitherKeptNorStored)
{
    const Stored stored { 1.0, juce::Point<int> (209, 190) };

    struct Case
    {
        const char* name;
        bool afterShowing;
        juce::Rectangle<int> imposed;
    };

    // What stub starts showed: DocumentWindow's first 128 x 128 at the screen's corner, framed
    // there by a window manager before or as it mapped the window; or only that place, answered
    // after the window was framed; or that size at a place where the frame reaches off the screen,
    // once the window knows its frame.
    for (const auto& c : { Case { "size and place before showing", false, { 1, 20, 128, 128 } },
                           Case { "place once framed", true, { 1, 20, 862, 645 } },
                           Case { "size once framed, the frame off the screen", true, { -40, -40, 128, 128 } } })
    {
        SCOPED_TRACE (c.name);
        open (stored);
        ASSERT_NE (editor, nullptr);
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);

        // A late answer: the window manager has framed the window, which has not settled yet.
        if (c.afterShowing)
        {
            window->setVisible (true);
            ASSERT_TRUE (pumpUntil ([&] { return frameOf (*window).getTop() > 0; }));
        }

        const auto handle = reinterpret_cast<::Window> (peer->getNativeHandle());
        XMoveResizeWindow (display.get(), handle, c.imposed.getX(), c.imposed.getY(),
                           static_cast<unsigned int> (c.imposed.getWidth()),
                           static_cast<unsigned int> (c.imposed.getHeight()));
        XSync (display.get(), False);
        pumpUntil (
            [&] {
                return window->getScreenBounds().getWidth() == c.imposed.getWidth() &&
                    window->getScreenPosition() != juce::Point<int> (209, 190);
            },
            2000);

        ASSERT_TRUE (showMainWindow());
        EXPECT_EQ (window->getScreenBounds(), juce::Rectangle<int> (209, 190, 862, 645));
        EXPECT_EQ (editor->getWidth(), 862);

        const auto live = readSettings (*settings());
        EXPECT_DOUBLE_EQ (live.scale, 1.0);
        EXPECT_EQ (live.place, stored.place);

        // Once it has settled, a move is the user's and is kept (the window manager places the
        // frame where it was asked, the window inside it).
        XMoveWindow (display.get(), handle, 300, 250);
        XSync (display.get(), False);
        ASSERT_TRUE (pumpUntil ([&] { return window->getScreenPosition() != juce::Point<int> (209, 190); }));
        EXPECT_TRUE (settleGeometry (
            *window, [&] { return readSettings (*settings()).place == std::optional (window->getScreenPosition()); }));
        const auto moved = window->getScreenPosition();
        EXPECT_EQ (readSettings (*settings()).place, std::optional (moved));

        window.reset();
        const auto kept = readSettingsFile();
        EXPECT_DOUBLE_EQ (kept.scale, 1.0);
        EXPECT_EQ (kept.place, std::optional (moved));
    }
}
