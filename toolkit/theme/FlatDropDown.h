#pragma once

#include "toolkit/widgets/DropDown.h"

namespace theme
{
/** The house look of a drop-down: a flat rounded box, the selected text and up-down arrows. */
class FlatDropDown : public DropDown
{
public:
    FlatDropDown();

    /** Only stored: the next paint uses it. */
    void setBackgroundColour (juce::Colour colour) noexcept { background = colour; }
    void setOutlineColour (juce::Colour colour) noexcept { outline = colour; }
    juce::Colour getBackgroundColour() const noexcept { return background; }
    juce::Colour getOutlineColour() const noexcept { return outline; }
    juce::Rectangle<int> getArrowArea() const;

    void paint (juce::Graphics& g) override;
    void enablementChanged() override;

private:
    juce::Colour background { 0xff4a4a4a };
    juce::Colour outline { juce::Colours::transparentBlack };
};
} // namespace theme
