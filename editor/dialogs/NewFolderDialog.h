#pragma once

#include "editor/dialogs/GenericNameDialog.h"
#include "editor/dialogs/ModalDialogCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditorBase;

/** Accepts a name for a new folder below a parent folder: not empty, a valid library name (one
    entry inside the parent, never a path) and not taken by a file or folder. */
class NewFolderNameValidator : public GenericNameDialog::Validator
{
public:
    explicit NewFolderNameValidator (const juce::String& parentFolderPath);

    void validate (juce::Component& dialog, const juce::String& name, ValidatorConfirmation& confirmation) override;

    static const char* const emptyNameMessage;
    static const char* const invalidNameMessage;
    static const char* const existingNameMessage;

private:
    juce::String parentFolderPath;
};

/** Creates the folder named in the dialog once it was accepted. A failure is shown as a warning
    attached to the owner. The completion function runs only while the owner still exists, since it
    normally works on the owner. */
class FolderNameDialogClosedCallback : public ModalDialogCallback
{
public:
    FolderNameDialogClosedCallback (GenericNameDialog* dialog, const juce::String& parentFolderPath,
                                    juce::Component* owner, std::function<void (const juce::File&)> onCreated);

    void finished (bool accepted) override;

    static const char* const creationFailedMessage;

private:
    GenericNameDialog* dialog;
    juce::String parentFolderPath;
    juce::Component::SafePointer<juce::Component> owner;
    bool hadOwner;
    std::function<void (const juce::File&)> onCreated;
};

/** Asks for the name of a new folder below parentFolderPath and creates it; onCreated (may be
    empty) receives the new folder. The dialog is scaled by the editor's UI scale. Returns at once.
    [message thread] */
void showNewFolderDialog (const juce::String& parentFolderPath, juce::Component* owner, EditorBase& editor,
                          std::function<void (const juce::File&)> onCreated);
