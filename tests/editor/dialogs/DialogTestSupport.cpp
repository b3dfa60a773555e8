/*
 * Helpers shared by the dialog tests: a look-and-feel that records each alert it builds, a left
 * click delivered straight to the component under a point, a focus wait that keeps asking, and a
 * sweep that closes leftover modal windows. install both makes the single instance the default
 * look and empties its record, so it runs before any alert a test means to check. The fixtures
 * call closeEverything from TearDown, so one test's windows do not reach the next.
 */
#include "tests/editor/dialogs/DialogTestSupport.h"

namespace dialogtest
{
RecordingLookAndFeel& RecordingLookAndFeel::install()
{
    // Deleted at shut-down with the other singletons of the process.
    static auto* instance = new RecordingLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (instance);
    // The instance lives for the whole process, so clearing here gives each test an empty record.
    instance->alerts.clear();
    return *instance;
}

juce::AlertWindow* RecordingLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                            const juce::String& button1, const juce::String& button2,
                                                            const juce::String& button3,
                                                            juce::MessageBoxIconType iconType, int numButtons,
                                                            juce::Component* associatedComponent)
{
    // The alert is recorded first, then the usual window is built with the same arguments.
    alerts.push_back ({ title, message, iconType });
    return WexLookAndFeel::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                              associatedComponent);
}

void clickOn (juce::Component& window, juce::Point<int> position)
{
    auto* target = window.getComponentAt (position);
    ASSERT_NE (target, nullptr);
    const auto local = target->getLocalPoint (&window, position).toFloat();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::ModifierKeys mods) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, target, target, now, local, now, 1, false);
    };
    // If mouseDown deletes the target, the SafePointer turns null and mouseUp is skipped.
    juce::Component::SafePointer<juce::Component> safe (target);
    target->mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    if (safe != nullptr)
        target->mouseUp (event ({}));
}

bool waitForFocus (juce::Component& c)
{
    return pumpUntil ([&] {
        // While the focus is missing, each poll raises the top-level window and asks again, so a
        // request the window system dropped is repeated.
        if (! c.hasKeyboardFocus (false))
        {
            if (auto* top = c.getTopLevelComponent())
                top->toFront (true);
            c.grabKeyboardFocus();
        }
        return c.hasKeyboardFocus (false);
    });
}

void closeEverything()
{
    // Runs at most 20 rounds. Each round ends the topmost modal component (index 0) with result 0
    // and pumps 30 ms so its callbacks and deletion run. An alert above a dialog therefore goes
    // first, and the bound stops the loop if windows keep reappearing.
    for (int round = 0; round < 20; ++round)
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        if (manager->getNumModalComponents() == 0)
            break;
        if (auto* top = manager->getModalComponent (0))
            top->exitModalState (0);
        pump (30);
    }
    // One last pump lets the deletion of the final window finish.
    pump (30);
}
} // namespace dialogtest
