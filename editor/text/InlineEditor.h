#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/**
    A one-line (or multi-line) text field that pops up modally over a control so that the user can
    type a value. It reports the typed text exactly once per close to its listener and says whether
    the text differs from what it opened with; converting the text is the listener's business.

    Return, a click outside and a focus loss commit; Escape and the owner's cancel discard.
    Message thread only.
*/
class InlineEditor : public juce::TextEditor::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called once when the popup closes; changed is false for a cancel and for unedited text. */
        virtual void textEntered (InlineEditor* editor, bool changed, juce::String text) = 0;
    };

    /** Optional looks and input limits of the popup; an empty setting keeps the default. */
    struct Options
    {
        std::optional<juce::Font> font;
        std::optional<juce::Colour> textColour;
        std::optional<juce::Colour> backgroundColour;
        /** 0 means unlimited when allowed characters are given. */
        std::optional<int> maxLength;
        std::optional<juce::String> allowedCharacters;
        std::optional<juce::Justification> justification;
    };

    /** The listener is not owned and must outlive every report. */
    explicit InlineEditor (Listener* listener);

    /** Removes an open popup without reporting. */
    ~InlineEditor() override;

    /** Opens the popup over area (in parent's coordinates) with the text; a popup that is already
        open is removed first without a report. Without a parent nothing opens. */
    void show (const juce::String& text, juce::Rectangle<int> area, bool multiLine, juce::Component* parent,
               bool selectAll, const Options& options = {});

    /** Reports the text and removes the popup; nothing while closed. The report is made after the
        popup is detached, so the listener may reopen the editor or delete its owner. */
    void close (bool commit);

    void commit() { close (true); }
    void cancel() { close (false); }

    /** The popup's text editor, null while closed. */
    juce::TextEditor* getTextEditor() const noexcept;

    /** True while the popup exists and is the foremost modal component. */
    bool isEditing() const noexcept;

    /** The text the popup opened with. */
    const juce::String& getInitialText() const noexcept { return initialText; }

private:
    class Contents;

    Listener* listener;
    juce::String initialText;
    std::unique_ptr<Contents> contents;

    JUCE_DECLARE_NON_COPYABLE (InlineEditor)
};
