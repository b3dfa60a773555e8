#pragma once

#include "browser/tree/PresetTreeViewItem.h"

#include <memory>

class PresetMoveJob;

/**
    Moves or copies presets dropped on a user folder of the tree into that folder: user preset
    files as files, factory presets and programs of banks written out from their XML as new preset
    files. The presets are handled one by one; a question (replace an existing file?) or a failure
    notice pauses the drop and its answer carries it on. The mover keeps no state of its own: each
    drop is a PresetMoveJob. [message thread]
*/
class PresetMover final : public PresetDropHandler
{
public:
    /** The mover every tree node starts with. */
    static PresetMover& getInstance();

    void dropPresets (const juce::String& dragText, const juce::String& destinationUrl, bool forceCopy,
                      PresetTreeViewItem& node) override;

    static const char* const openFailedMessage;
    static const char* const movedWord;
    static const char* const copiedWord;

    static juce::String replaceQuestion (const juce::String& fileName);
    static juce::String failedMessage (const juce::String& fileName, bool move);
};

/** Handles the job's presets from its position on until one stops for an alert, whose answer then
    owns the job, or the lines are exhausted (the job is deleted). A job whose page or alert owner
    has gone ends at once. [message thread] */
void continuePresetMoveJob (std::unique_ptr<PresetMoveJob> job);

/** Moves or copies the job's current preset, replacing an existing target only when overwrite is
    set. True when the next preset may follow at once; false when it opened a question or notice,
    which has then taken the job (job is null afterwards). [message thread] */
bool movePresets (std::unique_ptr<PresetMoveJob>& job, bool overwrite);
