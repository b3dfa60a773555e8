#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace widgettest
{
inline const juce::ModifierKeys noButtons {};
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** A mouse event of the main mouse source at a local position of the component. */
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> position, juce::ModifierKeys mods,
                          juce::Point<int> downPosition = {});

/** JUCE installs its lenient X error handler only in applications. Test processes share one
    display, and a window of another process may vanish while JUCE inspects the window stack;
    Xlib's default handler would end this process for that, so the tests ignore such errors. */
void tolerateForeignWindowErrors();

/** Gives the component the keyboard focus, bringing its window to the front first. Windows of
    other test processes on the same display may hold the focus for a moment, so this retries
    for up to three seconds; returns whether the component has the focus. */
bool focusOn (juce::Component& c);

/** Runs the message loop for the given time, so that posted messages and async updates run. */
void pump (int milliseconds = 20);

/** A top-level window on the desktop holding test components; it has a real peer, so focus,
    key presses and mouse events go through JUCE's own dispatch. */
class TestWindow : public juce::Component
{
public:
    TestWindow (int width, int height);
    ~TestWindow() override;

    juce::ComponentPeer& peer() const;

    /** Plays a mouse event of the main mouse source at a position in the window. */
    void mouse (juce::Point<int> position, juce::ModifierKeys mods);

    /** Delivers a key press to the component with the keyboard focus. */
    bool key (const juce::KeyPress& key);

    void paint (juce::Graphics& g) override;
};

/** The colour of one pixel of the component's snapshot. */
juce::Colour pixel (const juce::Image& image, int x, int y);
juce::Image snapshot (juce::Component& c);

/** How many pixels of the image are not fully transparent. */
int countOpaquePixels (const juce::Image& image);

/** Records event names for order checks. */
struct EventLog
{
    std::vector<std::string> events;
    void add (const std::string& e) { events.push_back (e); }
    void clear() { events.clear(); }
};
} // namespace widgettest
