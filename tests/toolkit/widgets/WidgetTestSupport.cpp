/*
 * Helpers that let widget tests act on components as a user would and then inspect what they draw.
 * Events are either built directly for a component or played through a real desktop window's peer.
 * The message loop is pumped so that posted work runs. Snapshots are read back pixel by pixel.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"

#include "tests/toolkit/GuiTestSupport.h"

namespace widgettest
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> position, juce::ModifierKeys mods,
                          juce::Point<int> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    // Both the event component and the originating component are c, the down time equals the event
    // time, and the click count is 1. The event counts as dragged whenever position differs from
    // downPosition, which defaults to the origin, so any position away from (0, 0) given without a
    // down position reads as a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition.toFloat(), now, 1,
                             downPosition != position);
}

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool focusOn (juce::Component& c)
{
    // Gives up and returns false once waitDeadlineMs have passed from this point.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitDeadlineMs);

    while (! c.hasKeyboardFocus (false))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        // Each attempt raises the component's top-level window before it grabs the focus.
        if (auto* top = c.getTopLevelComponent())
            top->toFront (true);

        c.grabKeyboardFocus();

        // Pumps only when the grab did not take at once, so a component that takes the focus
        // straight away returns without running the loop.
        if (! c.hasKeyboardFocus (false))
            pump (10);
    }

    return true;
}

TestWindow::TestWindow (int width, int height)
{
    // Set before the window reaches the desktop, so errors raised while its peer is made are
    // already tolerated.
    tolerateForeignWindowErrors();
    setOpaque (true);
    setBounds (40, 40, width, height);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
    toFront (true);
    // Lets the show and raise requests be handled before the test goes on.
    pump (30);
}

TestWindow::~TestWindow() { removeFromDesktop(); }

juce::ComponentPeer& TestWindow::peer() const
{
    auto* p = getPeer();
    // Valid only between the constructor's addToDesktop and the destructor's removeFromDesktop.
    jassert (p != nullptr);
    return *p;
}

void TestWindow::mouse (juce::Point<int> position, juce::ModifierKeys mods)
{
    // The position is in the peer's coordinates, that is, relative to the window.
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::Time::currentTimeMillis());
}

bool TestWindow::key (const juce::KeyPress& k) { return peer().handleKeyPress (k); }

void TestWindow::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

juce::Image snapshot (juce::Component& c)
{
    // Includes children at scale 1 and converts to ARGB, so every pixel carries an alpha that
    // pixel and countOpaquePixels can read.
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}
int countOpaquePixels (const juce::Image& image)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return n;
}
} // namespace widgettest
