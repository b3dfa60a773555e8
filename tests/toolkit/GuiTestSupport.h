#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How long a test waits for an event it needs before it gives up: window mapping, focus and
    work on other threads take long on a loaded machine, and a wait that succeeds costs nothing
    of it. */
inline constexpr int waitDeadlineMs = 60000;

/** Runs the message loop until the condition holds or the deadline passes; returns the condition. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = waitDeadlineMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

/** Runs the message loop for a while so that posted work is done. */
inline void pump (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** An image of the given size filled with one colour, drawn into by the function. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                           juce::Colour background = juce::Colour (0xff00ff00))
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

/** True when every pixel has the given colour. */
inline bool isUniform (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != colour)
                return false;

    return true;
}

/** Counts the pixels of one colour inside the area. */
inline int countPixels (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++count;

    return count;
}

/** The area of pixels that differ from the colour, empty when none. */
inline juce::Rectangle<int> boundsNotOfColour (const juce::Image& image, juce::Colour colour)
{
    juce::RectangleList<int> list;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != colour)
                list.addWithoutMerging ({ x, y, 1, 1 });

    return list.getBounds();
}

/** Writes an image next to the test binary for people to look at what a test saw. */
inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("toolkit-screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Waits until the window is active, has the keyboard focus, and JUCE has handled every focus
    event the window manager sent it; returns whether it did before the deadline.

    JUCE reads X events only when its connection has new data: events read while it waited for a
    reply stay queued until the next one arrives. A focus-in left there from showing the window is
    handled late, when some later event wakes the queue, and JUCE then gives the keyboard focus to
    the window itself, away from whatever a test focused meanwhile. Each round here sends the window
    a property change, which wakes JUCE's queue, and then looks at the focus.

    A window manager also changes the focus for events it handles late: when a window closes it
    gives the focus to another, or to none, some time after. Each round therefore starts with a
    round trip through the window manager, after which every such change is made. */
bool settleKeyboardFocus (juce::Component& window, int timeoutMs = waitDeadlineMs);

/** Gives the component the keyboard focus and waits until it keeps it: its window holds the
    focus of the X server and the component JUCE's, through two rounds as settleKeyboardFocus
    makes them, with no change the window manager makes later for what happened before. A round
    that finds the focus gone asks for it again. Use it before a key press that must reach the
    component, after a window of the process has opened or closed. */
bool focusAndSettle (juce::Component& component, int timeoutMs = waitDeadlineMs);

/** Waits until the window manager has carried out every move and resize the window asked for,
    JUCE has taken in its answers, the X server has the window where JUCE has it, and the condition
    holds; returns whether all that happened before the deadline. A window manager answers a move
    some time after the window asked for it, and an answer to an earlier request, handled late, can
    put the window back where it was for a while: only a round trip through the window manager
    tells when it has answered everything. */
bool settleGeometry (juce::Component& window, const std::function<bool()>& placed, int timeoutMs = waitDeadlineMs);

/** A component shown in a real desktop window for the length of a test. */
struct ShownWindow
{
    explicit ShownWindow (juce::Component& content, int width = 400, int height = 300)
    {
        window.setContentNonOwned (&content, false);
        window.setBounds (100, 100, width, height);
        content.setBounds (0, 0, width, height);
        window.setVisible (true);
        window.toFront (true);

        // Focus requests only stick once the window manager has activated the window, and stay
        // only once JUCE has handled the focus events of its activation.
        settleKeyboardFocus (window);
    }

    ~ShownWindow() { window.clearContentComponent(); }

    struct Window : juce::ResizableWindow
    {
        Window() : juce::ResizableWindow ("test", juce::Colour (0xff000000), true) {}
    } window;
};

/** True when every channel of the two colours differs by at most the tolerance. */
inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    auto close = [tolerance] (juce::uint8 x, juce::uint8 y) { return std::abs (int (x) - int (y)) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) &&
        close (a.getBlue(), b.getBlue());
}

/** Gives the component the keyboard focus in its shown window and waits until it has it; the
    window manager activates the window first, so the request is repeated until it succeeds. */
inline bool focus (juce::Component& component)
{
    return pumpUntil ([&] {
        if (! component.hasKeyboardFocus (true))
            component.grabKeyboardFocus();
        return component.hasKeyboardFocus (true);
    });
}

/** Waits until a click at the centre of the component would reach it: it is showing in a window
    that has a peer and is not minimised, it is laid out with an area, and it (or one of its
    children) is what its window finds at that point. An alert or dialog is modal and showing
    before its window manager has mapped it and before its buttons have their places. */
inline bool waitUntilClickable (juce::Component& component)
{
    return pumpUntil ([&component] {
        auto* top = component.getTopLevelComponent();
        auto* peer = component.getPeer();

        if (! component.isShowing() || peer == nullptr || peer->isMinimised() || component.getLocalBounds().isEmpty())
            return false;

        auto* hit = top->getComponentAt (top->getLocalPoint (&component, component.getLocalBounds().getCentre()));
        return hit == &component || component.isParentOf (hit);
    });
}

/** Counts the pixels darker than the brightness inside the area. */
inline int countDarker (const juce::Image& image, float brightness, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() < brightness)
                ++count;

    return count;
}

/** Counts the pixels within the tolerance of a colour inside the area. */
inline int countNear (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 2)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}
