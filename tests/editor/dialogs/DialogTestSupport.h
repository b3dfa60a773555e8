#pragma once

#include "editor/dialogs/GenericNameDialog.h"
#include "editor/dialogs/ModalDialogCallback.h"
#include "editor/dialogs/WexModalDialogWindow.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/lookandfeel/WexLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace dialogtest
{
/** The topmost modal component of a type, or null. */
template <typename T>
T* topModal()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* c = dynamic_cast<T*> (manager->getModalComponent (i)))
            return c;
    return nullptr;
}

inline WexModalDialogWindow* currentDialog() { return topModal<WexModalDialogWindow>(); }
inline juce::AlertWindow* currentAlert() { return topModal<juce::AlertWindow>(); }

/** Waits until a dialog window is modal and on screen. */
inline WexModalDialogWindow* waitForDialog()
{
    WexModalDialogWindow* dialog = nullptr;
    pumpUntil ([&] { return (dialog = currentDialog()) != nullptr && dialog->isShowing(); });
    return dialog;
}

inline juce::AlertWindow* waitForAlert()
{
    juce::AlertWindow* alert = nullptr;
    pumpUntil ([&] { return (alert = currentAlert()) != nullptr && alert->isShowing(); });
    return alert;
}

/** The product's look, recording the title, icon and message of every alert it makes. */
class RecordingLookAndFeel : public WexLookAndFeel
{
public:
    struct Alert
    {
        juce::String title, message;
        juce::MessageBoxIconType icon;
    };

    /** Installs one instance as the default look of the process and clears its record. */
    static RecordingLookAndFeel& install();

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    std::vector<Alert> alerts;
};

/** Delivers a key press through the window system's entry: the peer hands it to the focused
    component. */
inline void press (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (key);
}

/** Types the characters one key press each. */
inline void type (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        press (window, juce::KeyPress (0, {}, c));
}

/** Presses and releases the left button on whatever component the window finds at the point, as
    the mouse dispatch would, without the shared mouse source (whose state other windows and the
    X pointer may change while the test runs). */
void clickOn (juce::Component& window, juce::Point<int> position);

/** Waits until the component has the keyboard focus, asking for it again while it has not. */
bool waitForFocus (juce::Component& c);

/** Closes whatever modal windows are left, alerts first. */
void closeEverything();

/** Records what a dialog reports. */
struct Outcome
{
    std::vector<bool> finished;
    std::vector<juce::String> names;
    int destroyed = 0;
};

/** A callback that records the answer and, given a dialog, the name read from it. */
class RecordingCallback : public ModalDialogCallback
{
public:
    RecordingCallback (Outcome& o, GenericNameDialog* d = nullptr) : outcome (o), dialog (d) {}
    ~RecordingCallback() override { ++outcome.destroyed; }

    void finished (bool accepted) override
    {
        outcome.finished.push_back (accepted);
        if (accepted && dialog != nullptr)
            outcome.names.push_back (dialog->getName());
        if (onFinished)
            onFinished();
    }

    std::function<void()> onFinished;

private:
    Outcome& outcome;
    GenericNameDialog* dialog;
};
} // namespace dialogtest
