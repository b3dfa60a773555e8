#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark pill behind the filter-type buttons of the product editor. Message thread only. */
class FilterFrame : public juce::Component
{
public:
    FilterFrame() = default;

    void paint (juce::Graphics& g) override;
};
