#pragma once

#include "browser/manager/PresetSavedCallback.h"
#include "toolkit/alerts/PopupAlertDialogCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PresetManagerComponent;

/**
    The answer to "replace the existing file?" of one save attempt. It keeps its own copy of the
    form values, so that a later attempt or an edit of the form while the question is open cannot
    change what this attempt writes. Yes writes the preset; No, or a question that is never
    answered, drops the attempt with its callback uncalled. [message thread]
*/
class ConfirmPresetOverwriteCallback : public PopupAlertDialogCallback
{
public:
    ConfirmPresetOverwriteCallback (PresetManagerComponent& page, const juce::PropertySet& values,
                                    std::unique_ptr<PresetSavedCallback> callback);
    ~ConfirmPresetOverwriteCallback() override;

    /** 1 is Yes. */
    void alertClosed (int result) override;

private:
    juce::Component::SafePointer<PresetManagerComponent> page;
    juce::PropertySet values;
    std::unique_ptr<PresetSavedCallback> callback;

    JUCE_DECLARE_NON_COPYABLE (ConfirmPresetOverwriteCallback)
};
