/*
 * Saves the parameter values of a registered partset kind as an XML file whose name the user
 * types. savePartset finds the kind's folder inside the "Partsets" data folder and shows a name
 * dialog. Its PartsetNameValidator checks the name and asks before an existing file is replaced.
 * Its PartsetNameDialogClosedCallback writes the file once the dialog ends accepted. A write
 * failure is thrown as std::runtime_error, which the modal dialog code catches and shows as a
 * warning alert.
 */
#include "editor/dialogs/PartsetSaveDialog.h"

#include "core/presets/DocumentState.h"
#include "editor/dialogs/ModalDialog.h"
#include "editor/frame/EditorBase.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/partsets/PartsetRegistry.h"
#include "toolkit/alerts/Alerts.h"

#include <stdexcept>

const char* const PartsetNameDialogClosedCallback::cannotWriteMessage =
    "Partial preset could not be saved because Pellin2 cannot write to the specified file.";

juce::File getPartsetFile (const juce::String& folder, const juce::String& name)
{
    // The path is built by plain joining: folder "P/Filter" and name "Warm" give
    // "P/Filter/Warm.xml".
    return juce::File (folder + "/" + name + ".xml");
}

void PartsetNameValidator::validate (juce::Component& dialog, const juce::String& name,
                                     ValidatorConfirmation& confirmation)
{
    if (name.isEmpty())
    {
        showAlert (juce::MessageBoxIconType::WarningIcon, "Please specify a name for this partset.", nullptr, &dialog);
        return;
    }
    if (! filesystem::isValidName (name))
    {
        showAlert (juce::MessageBoxIconType::WarningIcon,
                   "This name cannot be used because it contains invalid letters.", nullptr, &dialog);
        return;
    }
    if (getPartsetFile (folder, name).exists())
    {
        // Here the confirmation is left to the answer to the question instead of being given at
        // once, and the dialog stays open meanwhile.
        showQuestion (juce::MessageBoxIconType::QuestionIcon,
                      "A partset with that name already exists. Do you want to replace it?",
                      std::make_unique<Callback> (confirmation), &dialog);
        return;
    }
    confirmation.confirm();
}

void PartsetNameValidator::Callback::alertClosed (int result)
{
    if (result == 1)
        confirmation.confirm();
}

PartsetNameDialogClosedCallback::PartsetNameDialogClosedCallback (GenericNameDialog& d, juce::String f,
                                                                  const PartsetDescriptor& desc, DocumentState& doc)
    : dialog (d), folder (std::move (f)), descriptor (desc), document (doc)
{}

void PartsetNameDialogClosedCallback::finished (bool accepted)
{
    if (! accepted)
        return;

    const auto name = dialog.getName();
    // The name reaches the file system only when the library accepts it as a file name.
    if (name.isEmpty() || ! filesystem::isValidName (name))
        throw std::runtime_error (cannotWriteMessage);

    const auto file = getPartsetFile (folder, name);
    auto xml = document.createPartsetXml (descriptor);
    // The accepted name is stored inside the XML as well as in the file name.
    xml->setAttribute ("Name", name);

    // Written to a sibling first: the old partset is replaced only by a complete new one.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".tmp");
    bool written = false;
    {
        // FileOutputStream writes after any content already in an existing file, so a temporary
        // left over from an earlier failed save is deleted first. The inner block closes the
        // stream before the move below.
        temporary.deleteFile();
        juce::FileOutputStream stream (temporary, 32768);
        if (stream.openedOk())
        {
            xml->writeTo (stream);
            stream.flush();
            written = stream.getStatus().wasOk();
        }
    }
    // moveFileTo puts the complete temporary in place of any existing partset. If either the write
    // or the move fails, the temporary is removed and the error goes up to the modal dialog's
    // handler.
    if (! written || ! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        throw std::runtime_error (cannotWriteMessage);
    }
}

void savePartset (EditorBase& editor, int partsetId)
{
    try
    {
        // For an unregistered id a std::runtime_error ends the function here, before any dialog or
        // window is made.
        const auto& descriptor = editor.getPartsetRegistry().getDescriptor (partsetId);
        // For example, a kind named "Filter" gets the "Filter" folder inside the "Partsets" data
        // folder.
        const auto folder =
            filesystem::joinPath (editor.getFileSystem().getDataFolder ("Partsets"), descriptor.getName());

        auto* dialog = new GenericNameDialog ({}, new PartsetNameValidator (folder), "Name:");
        auto callback =
            std::make_shared<PartsetNameDialogClosedCallback> (*dialog, folder, descriptor, editor.getDocumentState());
        showModalDialog ("Save Partial Preset", dialog, &editor, editor.getUiScale(), callback, true,
                         juce::DocumentWindow::closeButton);
    }
    catch (const std::runtime_error&)
    {}
}
