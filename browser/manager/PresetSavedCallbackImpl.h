#pragma once

#include "browser/manager/PresetSavedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManagerComponent;

/**
    Closes the preset manager with OK once its preset has been written. Holds the page weakly: an
    answer that arrives after the page went does nothing. [message thread]
*/
class PresetSavedCallbackImpl : public PresetSavedCallback
{
public:
    explicit PresetSavedCallbackImpl (PresetManagerComponent& page);

    void saved() override;

private:
    juce::Component::SafePointer<PresetManagerComponent> page;

    JUCE_DECLARE_NON_COPYABLE (PresetSavedCallbackImpl)
};
