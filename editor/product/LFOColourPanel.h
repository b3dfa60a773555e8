#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dot in the colour of an LFO, which the depth knobs it modulates share. Message thread
    only. */
class LFOColourPanel : public juce::Component
{
public:
    /** The LFO counts from 0 (LFO 1) to 3 (LFO 4). */
    explicit LFOColourPanel (int lfoIndex);

    int getLfoIndex() const noexcept { return lfoIndex; }

    void paint (juce::Graphics& g) override;

private:
    int lfoIndex;
};
