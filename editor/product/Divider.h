#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A thin separator line of the product editor, filled with one colour. Message thread only. */
class Divider : public juce::Component
{
public:
    Divider() = default;

    /** Repaints when the colour changed. */
    void setLineColour (juce::Colour newColour);
    juce::Colour getLineColour() const noexcept { return colour; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour { 0xff0e0f19 };
};
