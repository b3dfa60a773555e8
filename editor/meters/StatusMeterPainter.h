#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where a status meter puts its icon and its text inside its bounds. The icon sits inset on
    every side; a meter too narrow for text gives the icon all its width. */
struct StatusMeterLayout
{
    juce::Rectangle<int> iconBox;
    /** Empty when the meter is too narrow for text. */
    juce::Rectangle<int> textArea;

    /** inset: the icon's margin on each side; iconWidth: its width when there is room for text. */
    static StatusMeterLayout forBounds (juce::Rectangle<int> bounds, int inset, int iconWidth) noexcept;
};

/** The look shared by the status meters: an icon stretched into its box and a number beside it,
    both in the meters' dark ink. Draws nothing for a null icon. */
void paintStatusMeter (juce::Graphics& g, const StatusMeterLayout& layout, const juce::Drawable* icon,
                       const juce::Font& font, const juce::String& text);

/** The ink of the status meters' icons and numbers. */
inline const juce::Colour statusMeterInk { 0xff202020 };

/** The font of the status meters' numbers: the regular typeface at 11 points. */
juce::Font statusMeterFont();
