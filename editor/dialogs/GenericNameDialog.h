#pragma once

#include "editor/dialogs/ValidatorConfirmation.h"

#include <boost/noncopyable.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The dialog for typing one name: a caption, a single-line field and "OK" and "Cancel". It ends
    the modal state of the dialog window around it: with 1 once a name is confirmed, with 0 on
    Cancel or Escape. Whoever shows it reads the accepted name with getName in its
    ModalDialogCallback. [message thread]
*/
class GenericNameDialog : boost::noncopyable,
                          public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener,
                          public ValidatorConfirmation
{
public:
    /** Decides whether a typed name may be used. A rejection shows its own warning alert attached
        to the dialog and leaves the dialog open; an acceptance calls confirm, at once or later
        (an answer to a question attached to the dialog never arrives once the dialog is gone). */
    class Validator
    {
    public:
        virtual ~Validator() = default;
        virtual void validate (juce::Component& dialog, const juce::String& name,
                               ValidatorConfirmation& confirmation) = 0;
    };

    static constexpr int defaultWidth = 340;
    static constexpr int defaultHeight = 96;

    /** Takes ownership of the validator, which may be null (every name is then accepted). */
    GenericNameDialog (const juce::String& initialName, Validator* validator, const juce::String& caption);
    ~GenericNameDialog() override;

    /** The initial name until the user accepts; then the accepted text without blanks at its ends. */
    juce::String getName() const { return name; }

    juce::TextEditor& getNameField() noexcept { return *nameField; }
    juce::TextButton& getOkButton() noexcept { return *okButton; }
    juce::TextButton& getCancelButton() noexcept { return *cancelButton; }
    juce::String getCaption() const { return caption; }

    /** As a click on "OK": trims the field's text and validates it. */
    void accept();
    /** As a click on "Cancel": ends the dialog as not accepted. */
    void cancel();

    // ValidatorConfirmation
    void confirm() override;

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;

    // juce::Button::Listener
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    // juce::TextEditor::Listener
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

private:
    void endDialog (int result);

    juce::String name;
    std::unique_ptr<Validator> validator;
    juce::String caption;
    juce::Font captionFont;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextEditor> nameField;
};
