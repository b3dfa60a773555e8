/*
 * Asks for a name in a one-line field with OK and Cancel buttons. The Return key, the Escape key
 * and the two buttons lead to accept or cancel. accept trims the typed text, then ends the dialog
 * with result 1 or hands the name to the validator. cancel ends it with 0. Ending only works while
 * the dialog sits inside a DialogWindow.
 */
#include "editor/dialogs/GenericNameDialog.h"

#include "storage/packages/FontHolder.h"

GenericNameDialog::GenericNameDialog (const juce::String& initialName, Validator* validatorToOwn,
                                      const juce::String& captionText)
    : name (initialName),
      validator (validatorToOwn),
      caption (captionText),
      captionFont (FontHolder::getInstance()->getBoldTypeface())
{
    nameField = std::make_unique<juce::TextEditor>();
    nameField->setMultiLine (false);
    nameField->setFont (FontHolder::getInstance()->getRegularTypeface());
    // Typing replaces the proposed name instead of appending to it.
    nameField->setSelectAllWhenFocused (true);
    nameField->setText (initialName, false);
    addAndMakeVisible (*nameField);

    okButton = std::make_unique<juce::TextButton> ("OK");
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");

    // The dialog listens to both buttons and routes their clicks through buttonClicked.
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setWantsKeyboardFocus (true);
    }

    nameField->addListener (this);
    setSize (defaultWidth, defaultHeight);
}

// The listeners are removed before the owned controls are destroyed with the members.
GenericNameDialog::~GenericNameDialog()
{
    nameField->removeListener (this);
    okButton->removeListener (this);
    cancelButton->removeListener (this);
}

// With a validator set, accept does not end the dialog itself; whether it closes depends on the
// validator.
void GenericNameDialog::accept()
{
    name = nameField->getText().trim();

    if (validator == nullptr)
        confirm();
    else
        validator->validate (*this, name, *this);
}

void GenericNameDialog::cancel() { endDialog (0); }

void GenericNameDialog::confirm() { endDialog (1); }

// The result reaches the window's modal state: 1 for confirm, 0 for cancel. Without a parent
// DialogWindow the call does nothing.
void GenericNameDialog::endDialog (int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void GenericNameDialog::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (captionFont);
    g.drawText (caption, juce::Rectangle<int> (8, 8, getWidth() - 16, 22), juce::Justification::centredLeft, false);
}

void GenericNameDialog::resized()
{
    nameField->setBounds (10, 30, getWidth() - 20, 22);
    // Both buttons are 64 wide with 8 units between them; Cancel ends 12 units from the right edge
    // and OK 84.
    okButton->setBounds (getWidth() - 148, getHeight() - 34, 64, 24);
    cancelButton->setBounds (getWidth() - 76, getHeight() - 34, 64, 24);
}

void GenericNameDialog::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
        accept();
    else if (button == cancelButton.get())
        cancel();
}

void GenericNameDialog::textEditorReturnKeyPressed (juce::TextEditor&) { accept(); }

void GenericNameDialog::textEditorEscapeKeyPressed (juce::TextEditor&) { cancel(); }
