#include "tests/editor/dialogs/DialogTestSupport.h"

namespace dialogtest
{
RecordingLookAndFeel& RecordingLookAndFeel::install()
{
    // Deleted at shut-down with the other singletons of the process.
    static auto* instance = new RecordingLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (instance);
    instance->alerts.clear();
    return *instance;
}

juce::AlertWindow* RecordingLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                            const juce::String& button1, const juce::String& button2,
                                                            const juce::String& button3,
                                                            juce::MessageBoxIconType iconType, int numButtons,
                                                            juce::Component* associatedComponent)
{
    alerts.push_back ({ title, message, iconType });
    return WexLookAndFeel::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                              associatedComponent);
}

void clickAt (juce::Component& window, juce::Point<int> position)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = position.toFloat();
    const auto send = [&] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
}

bool waitForFocus (juce::Component& c)
{
    return pumpUntil (
        [&] {
            if (! c.hasKeyboardFocus (false))
            {
                if (auto* top = c.getTopLevelComponent())
                    top->toFront (true);
                c.grabKeyboardFocus();
            }
            return c.hasKeyboardFocus (false);
        },
        5000);
}

void closeEverything()
{
    for (int round = 0; round < 20; ++round)
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        if (manager->getNumModalComponents() == 0)
            break;
        if (auto* top = manager->getModalComponent (0))
            top->exitModalState (0);
        pump (30);
    }
    pump (30);
}
} // namespace dialogtest
