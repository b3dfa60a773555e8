#pragma once

#include "toolkit/alerts/PopupAlertDialogCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Asynchronous alerts titled with the product name. Each helper returns at once; the answer
// reaches the callback later on the message thread, and only while the associated component still
// exists, so a question asked by a window that has been closed meanwhile is dropped. A question
// without an associated component therefore never delivers its answer. The callback is deleted
// once the alert has closed, whether or not it was called.
//
// Call them on the message thread. A notice without a component may also be shown from another
// thread: it is then posted to the message thread.

/** A notice with one "OK" button; the answer is 0. */
void showAlert (juce::MessageBoxIconType icon, const juce::String& message,
                std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent);

/** "Yes" (1, also Return) or "No" (0, also Escape). */
void showQuestion (juce::MessageBoxIconType icon, const juce::String& message,
                   std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent);

/** "OK" (1, also Return) or "Cancel" (0, also Escape). */
void showOkCancelQuestion (juce::MessageBoxIconType icon, const juce::String& message,
                           std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent);

/** Button 1 (1), button 2 (2) or button 3 (0, also Escape). */
void showThreeButtonQuestion (juce::MessageBoxIconType icon, const juce::String& message, const juce::String& button1,
                              const juce::String& button2, const juce::String& button3,
                              std::unique_ptr<PopupAlertDialogCallback> callback, juce::Component* associatedComponent);

/** Delivers an alert's result: calls the callback when both it and the component are there. */
void alertCallbackTrampoline (int result, juce::Component* associatedComponent, PopupAlertDialogCallback* callback);
