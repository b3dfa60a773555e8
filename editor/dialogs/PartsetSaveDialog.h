#pragma once

#include "editor/dialogs/GenericNameDialog.h"
#include "editor/dialogs/ModalDialogCallback.h"
#include "toolkit/alerts/PopupAlertDialogCallback.h"

#include <juce_core/juce_core.h>

class DocumentState;
class EditorBase;
struct PartsetDescriptor;

/** Rejects empty names and names the library cannot use as file names, and asks before an
    existing partset of the folder is replaced. [message thread] */
class PartsetNameValidator : public GenericNameDialog::Validator
{
public:
    explicit PartsetNameValidator (juce::String partsetFolder) : folder (std::move (partsetFolder)) {}

    void validate (juce::Component& dialog, const juce::String& name, ValidatorConfirmation& confirmation) override;

    /** Confirms the name only for "Yes". */
    class Callback : public PopupAlertDialogCallback
    {
    public:
        explicit Callback (ValidatorConfirmation& c) : confirmation (c) {}
        void alertClosed (int result) override;

    private:
        ValidatorConfirmation& confirmation;
    };

private:
    juce::String folder;
};

/** Writes the current values of the descriptor's parameters to the partset file of the accepted
    name. The file is written beside its final place and moved over it only once complete, so a
    failed save leaves an existing partset as it was. [message thread] */
class PartsetNameDialogClosedCallback : public ModalDialogCallback
{
public:
    PartsetNameDialogClosedCallback (GenericNameDialog& dialog, juce::String folder,
                                     const PartsetDescriptor& descriptor, DocumentState& document);

    /** Throws std::runtime_error when the file cannot be written. */
    void finished (bool accepted) override;

    static const char* const cannotWriteMessage;

private:
    GenericNameDialog& dialog;
    juce::String folder;
    const PartsetDescriptor& descriptor;
    DocumentState& document;
};

/** The file of a partset name in a partset folder. */
juce::File getPartsetFile (const juce::String& folder, const juce::String& name);

/** Asks for a name in "Save Partial Preset" and saves the partset of the kind under it; nothing
    opens for a kind that is not registered. */
void savePartset (EditorBase& editor, int partsetId);
