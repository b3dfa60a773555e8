#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace controlstest
{
inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys leftShift { juce::ModifierKeys::leftButtonModifier |
                                            juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys leftCtrl { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys leftAlt { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

/** A mouse event of the main mouse source at a local position of the component. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> position, juce::ModifierKeys mods,
                                 juce::Point<int> down, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, down.toFloat(), now, clicks,
                             down != position);
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> position, juce::ModifierKeys mods)
{
    return mouseAt (c, position, mods, position);
}

/** Press, drags through the points and release, all on one component. */
inline void drag (juce::Component& c, juce::Point<int> from, std::vector<juce::Point<int>> path,
                  juce::ModifierKeys mods)
{
    c.mouseDown (mouseAt (c, from, mods));

    for (auto p : path)
        c.mouseDrag (mouseAt (c, p, mods, from));

    c.mouseUp (mouseAt (c, path.empty() ? from : path.back(), mods, from));
}

inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    return details;
}

inline void pump (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs the message loop until the count has been above zero and unchanged for quietMs, or the
    deadline passes; returns whether it did. A new window's first paints (its mapping, the window
    manager's exposures) can come late on a loaded machine: tests that count paints start here. The
    deadline is that of GuiTestSupport.h's waits. */
inline bool pumpUntilQuiet (const int& count, int quietMs = 150, int timeoutMs = 60000)
{
    const auto now = [] { return juce::Time::getMillisecondCounter(); };
    const auto deadline = now() + static_cast<juce::uint32> (timeoutMs);
    auto last = count;
    auto quietSince = now();

    while (count == 0 || now() - quietSince < static_cast<juce::uint32> (quietMs))
    {
        if (now() > deadline)
            return false;

        pump (10);

        if (count != last)
        {
            last = count;
            quietSince = now();
        }
    }

    return true;
}

/** Records what listeners were told, in order. */
struct EventLog
{
    std::vector<std::string> events;
    void add (const std::string& e) { events.push_back (e); }
    void clear() { events.clear(); }
};
} // namespace controlstest
