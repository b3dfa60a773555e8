/*
 * Dialog that captures a new key for one command. The constructor lets the KeyMapDisplay capture
 * all four special keys and names the command in the prompt. Each capture calls keyMapChanged,
 * which lists the commands already using the key and recomputes the height. OK adds the key to the
 * registry, broadcasts the change and closes the enclosing HoverBox. show builds the dialog
 * centred over a parent.
 */
#include "toolkit/keyboard/NewShortcutDialog.h"

#include "toolkit/theme/Theme.h"
#include "toolkit/theme/ThemeFactories.h"

namespace comp
{
NewShortcutDialog::NewShortcutDialog (keyboard::Shortcuts& registryToEdit, const juce::String& id)
    : registry (&registryToEdit), commandId (id), title (theme::createCaptionLabel ("New Key Binding", 2))
{
    // Every key press is a candidate binding, Escape and Tab included.
    for (int i = 0; i < 4; ++i)
        keyDisplay.setKeyAllowed (i, true);

    // Conflicts are drawn in their own theme colour, apart from the prompt.
    conflicts.setColour (theme::colour (13));

    // The prompt names the command as "category > description".
    const auto category = registry->getCategory (id);
    prompt.setText ("Press the key or combination of keys that will be assigned to the \"" +
                    registry->getCategoryName (category) + " > " + registry->getDescription (id) + "\" function.");

    keyDisplay.addListener (this);
    okButton.addListener (this);
    cancelButton.addListener (this);

    addAndMakeVisible (*title);
    addAndMakeVisible (prompt);
    addAndMakeVisible (keyDisplay);
    addAndMakeVisible (conflicts);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    updateSize();
}

NewShortcutDialog::~NewShortcutDialog()
{
    keyDisplay.removeListener (this);
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::Component::SafePointer<HoverBox> NewShortcutDialog::show (keyboard::Shortcuts& registry, const juce::String& id,
                                                                juce::Component* parent)
{
    // A null parent or a command whose keys are fixed yields a null SafePointer.
    if (parent == nullptr || ! registry.isEditable (id))
        return {};

    auto dialog = std::make_unique<NewShortcutDialog> (registry, id);
    const auto bounds = parent->getLocalBounds();
    // The frame is centred in the parent and then kept inside it. For example, a 600x400 parent
    // puts the centre at 300,200.
    const auto area =
        HoverBox::frameBounds ({ 0, 0, dialog->getWidth(), dialog->getHeight() })
            .withCentre ({ bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2 })
            .constrainedWithin (bounds);
    // The HoverBox takes ownership of the dialog.
    return HoverBox::show (std::move (dialog), parent, area, true);
}

void NewShortcutDialog::updateSize()
{
    prompt.setWidth (textWidth);
    conflicts.setWidth (textWidth);
    // The fixed 140 pixels hold the title, the key field, the buttons and the gaps. A longer
    // conflict list makes the dialog taller.
    setSize (dialogWidth, prompt.getHeight() + conflicts.getHeight() + 140);
}

void NewShortcutDialog::paint (juce::Graphics& g) { g.fillAll (theme::colour (0)); }

void NewShortcutDialog::resized()
{
    title->setBounds (8, 8, getWidth() - 16, 20);
    prompt.setTopLeftPosition (8, 40);
    keyDisplay.setBounds (8, prompt.getBottom() + 8, getWidth() - 16, 24);
    // The conflicts start 48 pixels below the prompt: an 8-pixel gap, the 24-pixel key field, then
    // a 16-pixel gap.
    conflicts.setTopLeftPosition (8, prompt.getBottom() + 48);
    okButton.setBounds (getWidth() - 148, getHeight() - 32, 64, 24);
    cancelButton.setBounds (getWidth() - 76, getHeight() - 32, 64, 24);
}

void NewShortcutDialog::closeBox()
{
    // If the dialog is not hosted in a HoverBox, this does nothing.
    if (auto* box = findParentComponentOfClass<HoverBox>())
        HoverBox::close (box);
}

void NewShortcutDialog::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        closeBox();
        return;
    }

    if (button == &okButton)
    {
        const auto key = keyDisplay.getKeyPress();

        // OK with no key captured does nothing, and the dialog stays open.
        if (key.getKeyCode() == 0)
            return;

        // The change is broadcast before the box closes, so the editor's rows show the new key.
        registry->addKey (commandId, key);
        registry->sendChange();
        closeBox();
    }
}

void NewShortcutDialog::keyMapChanged (const juce::KeyPress& key)
{
    juce::String text;
    const auto ids = registry->getCommandsUsingKey (key);

    // A key that no command uses leaves the text empty, which clears any earlier conflict list.
    if (! ids.isEmpty())
    {
        text = "Key binding is already assigned to the following function(s):\n\n";

        for (const auto& id : ids)
            text << registry->getCategoryName (registry->getCategory (id)) << " > " << registry->getDescription (id)
                 << "\n";
    }

    conflicts.setText (text);
    // The new size triggers resized when it differs, which lays the rows out again.
    updateSize();
}
} // namespace comp
