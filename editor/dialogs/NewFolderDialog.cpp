/*
 * Asks for a new folder's name in a name dialog and creates the folder once the name is accepted.
 * showNewFolderDialog pairs a NewFolderNameValidator, which checks the name while the dialog is
 * still open, with a FolderNameDialogClosedCallback that the modal window calls after the dialog
 * has ended. The callback reads the name from the dialog, which still exists during that call, and
 * creates the folder below the same parent path that the validator checked.
 */
#include "editor/dialogs/NewFolderDialog.h"

#include "editor/dialogs/ModalDialog.h"
#include "editor/frame/EditorBase.h"
#include "storage/library/LibraryUrl.h"
#include "toolkit/alerts/Alerts.h"

namespace
{
void warn (const juce::String& message, juce::Component* component)
{
    showAlert (juce::MessageBoxIconType::WarningIcon, message, nullptr, component);
}
} // namespace

const char* const NewFolderNameValidator::emptyNameMessage = "Please specify a name for this folder.";
const char* const NewFolderNameValidator::invalidNameMessage =
    "This name cannot be used because it contains invalid letters.";
const char* const NewFolderNameValidator::existingNameMessage =
    "A folder with that name already exists. Please choose another name.";
const char* const FolderNameDialogClosedCallback::creationFailedMessage =
    "Folder could not be created. Please ensure that you have permission to create this folder.";

NewFolderNameValidator::NewFolderNameValidator (const juce::String& parent) : parentFolderPath (parent) {}

void NewFolderNameValidator::validate (juce::Component& dialog, const juce::String& name,
                                       ValidatorConfirmation& confirmation)
{
    // The checks stop at the first failure, so an empty name gets the empty-name warning and never
    // reaches the file system checks.
    if (name.isEmpty())
        return warn (emptyNameMessage, &dialog);

    // A name is one entry inside the parent: "..", "/" or control characters would reach other
    // places of the file system or make names nobody can type again.
    if (! filesystem::isValidName (name))
        return warn (invalidNameMessage, &dialog);

    // A file of that name counts as taken just like a folder, since exists is true for both.
    if (juce::File (parentFolderPath).getChildFile (name).exists())
        return warn (existingNameMessage, &dialog);

    confirmation.confirm();
}

FolderNameDialogClosedCallback::FolderNameDialogClosedCallback (GenericNameDialog* nameDialog,
                                                                const juce::String& parent,
                                                                juce::Component* ownerComponent,
                                                                std::function<void (const juce::File&)> whenCreated)
    : dialog (nameDialog),
      parentFolderPath (parent),
      owner (ownerComponent),
      hadOwner (ownerComponent != nullptr),
      onCreated (std::move (whenCreated))
{}

void FolderNameDialogClosedCallback::finished (bool accepted)
{
    // Nothing is created unless the dialog ended accepted and there is a dialog to read the name
    // from.
    if (! accepted || dialog == nullptr)
        return;

    const auto name = dialog->getName();

    // The validator has checked the name already; this guards callers that pair this callback
    // with a dialog of their own.
    if (! filesystem::isValidName (name))
        return warn (NewFolderNameValidator::invalidNameMessage, owner.getComponent());

    const auto folder = juce::File (parentFolderPath).getChildFile (name);

    // Both must hold: the call must report success and the path must then be a directory. The
    // warning goes to the owner's component, which is null once the owner has been deleted.
    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return warn (creationFailedMessage, owner.getComponent());

    // hadOwner tells the two null cases apart. With no owner given, onCreated always runs; with an
    // owner given, it runs only while the SafePointer still sees that owner.
    if (onCreated && (! hadOwner || owner != nullptr))
        onCreated (folder);
}

void showNewFolderDialog (const juce::String& parentFolderPath, juce::Component* owner, EditorBase& editor,
                          std::function<void (const juce::File&)> onCreated)
{
    // The dialog starts empty. The window takes ownership of it, and the callback keeps only a raw
    // pointer, which it reads while the dialog still exists.
    auto* dialog = new GenericNameDialog ({}, new NewFolderNameValidator (parentFolderPath), "Name:");
    auto callback =
        std::make_shared<FolderNameDialogClosedCallback> (dialog, parentFolderPath, owner, std::move (onCreated));
    showModalDialog ("New Folder Name", dialog, owner, editor.getUiScale(), callback, true,
                     juce::DocumentWindow::closeButton);
}
