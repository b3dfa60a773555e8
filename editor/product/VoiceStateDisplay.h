#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small dot that shows whether a voice is on: the voice's colour while it is on, dark grey
    while it is off. Message thread only. */
class VoiceStateDisplay : public juce::Component
{
public:
    /** The voice counts from 0 (voice 1) to 4 (voice 5); the dot starts off. */
    explicit VoiceStateDisplay (int voiceIndex);

    /** Repaints when the state changed. */
    void setOn (bool on);
    bool isVoiceOn() const noexcept { return isOn; }
    int getVoiceIndex() const noexcept { return voiceIndex; }

    void paint (juce::Graphics& g) override;

private:
    int voiceIndex;
    bool isOn = false;
};
