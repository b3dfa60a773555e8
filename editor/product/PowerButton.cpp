/*
 * Gives the power button its grey off icon, in three shades, and its default square size.
 */
#include "editor/product/PowerButton.h"

PowerButton::PowerButton()
{
    setOffIcon ("plugin/power.svg", juce::Colour (0xff505050), juce::Colour (0xff585858), juce::Colour (0xff606060));
    setSize (defaultSize, defaultSize);
}

PowerButton::~PowerButton() = default;
