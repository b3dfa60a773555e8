// A window tied to an owner leaves the screen while the owner is hidden and comes back with it,
// whatever JUCE asks of the server meanwhile; an owner that has not shown yet holds nothing back.
// Both windows are unmanaged, so no window manager takes part: an unmapped window without WM_STATE
// is a hidden one.

// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/windows/WindowOwner.h"

#include <memory>

namespace
{
struct PlainWindow : juce::Component
{
    explicit PlainWindow (juce::Rectangle<int> area)
    {
        setOpaque (true);
        setBounds (area);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }

    ~PlainWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    ::Window xWindow() const { return reinterpret_cast<::Window> (getWindowHandle()); }
};

class OwnerWatchTest : public ::testing::Test
{
protected:
    bool isViewable (const PlainWindow& window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes (display.get(), window.xWindow(), &attributes) != 0 &&
            attributes.map_state == IsViewable;
    }

    bool becomes (const PlainWindow& window, bool viewable)
    {
        return pumpUntil ([&] { return isViewable (window) == viewable; });
    }

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display { XOpenDisplay (nullptr), &XCloseDisplay };
    PlainWindow owner { { 40, 40, 300, 200 } };
    PlainWindow dialog { { 80, 80, 120, 80 } };
};
} // namespace

TEST_F (OwnerWatchTest, AWindowLeavesTheScreenWhileItsOwnerIsHiddenAndComesBackWithIt)
{
    ASSERT_NE (display, nullptr);
    owner.setVisible (true);
    ASSERT_TRUE (becomes (owner, true));
    WindowOwner::tie (dialog, owner);
    dialog.setVisible (true);
    ASSERT_TRUE (becomes (dialog, true));

    owner.setVisible (false);
    EXPECT_TRUE (becomes (dialog, false)) << "the window stays without its owner";
    EXPECT_TRUE (dialog.isVisible()) << "JUCE still shows it, with what it holds";

    // JUCE maps a modal window's lower windows again as it brings them forward. Once its
    // connection has made a round trip, the server has carried out whatever it asked for.
    dialog.toFront (true);
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }
    EXPECT_FALSE (isViewable (dialog)) << "JUCE's request brought the window back without its owner";

    owner.setVisible (true);
    EXPECT_TRUE (becomes (dialog, true)) << "the window did not come back with its owner";
}

TEST_F (OwnerWatchTest, AnOwnerThatHasNotShownYetHoldsNothingBack)
{
    ASSERT_NE (display, nullptr);
    WindowOwner::tie (dialog, owner);
    dialog.setVisible (true);
    EXPECT_TRUE (becomes (dialog, true)) << "the window waits for an owner that is about to show";
}
