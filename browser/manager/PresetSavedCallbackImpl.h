#pragma once

#include "browser/manager/PresetSavedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManagerPage;

/**
    Closes the preset manager with OK once its preset has been written. Holds the page weakly: an
    answer that arrives after the page went does nothing. [message thread]
*/
class PresetSavedCallbackImpl : public PresetSavedCallback
{
public:
    explicit PresetSavedCallbackImpl (PresetManagerPage& page);

    void saved() override;

private:
    juce::Component::SafePointer<juce::Component> pageComponent;
    PresetManagerPage& page;

    JUCE_DECLARE_NON_COPYABLE (PresetSavedCallbackImpl)
};
