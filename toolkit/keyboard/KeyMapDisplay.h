#pragma once

#include "toolkit/widgets/ListenerVector.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace components
{
/** A field drawn like a text editor that captures one key press and shows its description.
    A click or the keyboard focus starts capture: the field goes modal and blinks a caret until
    the next key press, which becomes its key. A clear button at the right removes the key.
    [message thread] */
class KeyMapDisplay : public juce::Component, private brel::PushButton::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void keyMapChanged (const juce::KeyPress& key) = 0;
    };

    /** Decides which key a key press captures: nothing refuses it. */
    class KeyFilter
    {
    public:
        virtual ~KeyFilter() = default;
        virtual std::optional<juce::KeyPress> filter (const juce::KeyPress& key) = 0;
    };

    /** Indices of the special keys that are captured only when allowed. */
    enum SpecialKey : int
    {
        tabKey = 0,
        escapeKey = 1,
        returnKey = 2,
        deleteKey = 3
    };

    explicit KeyMapDisplay (std::unique_ptr<KeyFilter> keyFilter = nullptr);
    ~KeyMapDisplay() override;

    juce::KeyPress getKeyPress() const { return key; }
    void setKeyPress (const juce::KeyPress& newKey, bool notify);

    void setKeyAllowed (int index, bool allowed);
    bool isKeyAllowed (int index) const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void startCapture();
    void stopCapture();
    void clear();

    bool isCapturing() const { return isCurrentlyModal(); }
    bool isCaretVisible() const noexcept { return caretVisible; }
    int getTextAreaWidth() const { return getWidth() - buttonSize - 4; }
    int getTextWidth() const noexcept { return textWidth; }
    brel::SvgPushButton& getClearButton() noexcept { return clearButton; }

    void mouseUp (const juce::MouseEvent& event) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void inputAttemptWhenModal() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    class Interval : public juce::Timer
    {
    public:
        explicit Interval (KeyMapDisplay& d) : display (d) {}
        void timerCallback() override;

    private:
        KeyMapDisplay& display;
    };

    void pushButtonClicked (brel::PushButton* button) override;

    std::unique_ptr<KeyFilter> keyFilter;
    std::unique_ptr<Interval> blinkTimer;
    bool caretVisible = false;
    juce::Font font;
    juce::KeyPress key;
    int textWidth = 0;
    int buttonSize = 0;
    int cornerRadius = 0;
    brel::SvgPushButton clearButton;
    ListenerVector<Listener> listeners;
    std::array<bool, 4> allowedKeys {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyMapDisplay)
};
} // namespace components
