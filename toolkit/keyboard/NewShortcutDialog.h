#pragma once

#include "toolkit/keyboard/KeyMapDisplay.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/widgets/HoverBox.h"
#include "toolkit/widgets/Paragraph.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace comp
{
/** Asks for one key press and adds it to a command's current keys on "OK". While the user tries
    keys it lists the other commands that already use the key; such conflicts are shown, never
    resolved. It lives in a hover box over the shortcut editor. [message thread] */
class NewShortcutDialog : public juce::Component,
                          private juce::Button::Listener,
                          private components::KeyMapDisplay::Listener
{
public:
    static constexpr int dialogWidth = 400;
    static constexpr int textWidth = 384;

    NewShortcutDialog (keyboard::Shortcuts& registry, const juce::String& id);
    ~NewShortcutDialog() override;

    /** Opens the dialog for an editable command centred over the parent; null for a command whose
        keys are fixed or when there is no parent. */
    static juce::Component::SafePointer<HoverBox> show (keyboard::Shortcuts& registry, const juce::String& id,
                                                        juce::Component* parent);

    components::KeyMapDisplay& getKeyDisplay() noexcept { return keyDisplay; }
    Paragraph& getPrompt() noexcept { return prompt; }
    Paragraph& getConflicts() noexcept { return conflicts; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::Label& getTitle() noexcept { return *title; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void keyMapChanged (const juce::KeyPress& key) override;
    void updateSize();
    void closeBox();

    keyboard::Shortcuts* registry;
    juce::String commandId;
    std::unique_ptr<juce::Label> title;
    Paragraph prompt;
    components::KeyMapDisplay keyDisplay;
    Paragraph conflicts;
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewShortcutDialog)
};
} // namespace comp
