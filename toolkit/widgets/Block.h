#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace components
{
/** A plain coloured rectangle. It lets clicks through to what lies behind it, while its own
    children may still take them. */
class Block : public juce::Component
{
public:
    explicit Block (juce::Colour colour);

    juce::Colour getColour() const noexcept { return colour; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Block)
};
} // namespace components
