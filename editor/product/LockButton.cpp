/*
 * Gives the icon toggle its two padlock icons, three shades each, and its square size.
 */
#include "editor/product/LockButton.h"

LockButton::LockButton()
{
    setOffIcon ("plugin/unlocked.svg", juce::Colour (0xff505050), juce::Colour (0xff585858), juce::Colour (0xff606060));
    setOnIcon ("plugin/locked.svg", juce::Colour (0xff1a9dc8), juce::Colour (0xff23a6d0), juce::Colour (0xff2aaed8));
    setSize (defaultSize, defaultSize);
}

LockButton::~LockButton() = default;
