#pragma once

#include <juce_graphics/juce_graphics.h>

/** How an editor frame is built; the frame keeps a copy. Setters return the record so that
    they chain. */
struct EditorBaseOptions
{
    bool showFooter = true;
    int headerHeight = 30;
    int footerHeight = 24;
    bool headerShadow = true;
    juce::Colour headerColour { 0xff1b1b23 };
    juce::Colour backgroundColour { 0xffd8d8d8 };
    int sidePaneWidth = 250;
    bool headerAccentLine = false;
    /** Footer widgets are drawn for a dark background (light text). */
    bool darkFooter = false;
    juce::Colour learnColour { 0xff1976d2 };

    EditorBaseOptions& withHeaderHeight (int height) noexcept
    {
        headerHeight = height;
        return *this;
    }

    EditorBaseOptions& withHeaderColour (juce::Colour colour) noexcept
    {
        headerColour = colour;
        return *this;
    }

    EditorBaseOptions& withBackgroundColour (juce::Colour colour) noexcept
    {
        backgroundColour = colour;
        return *this;
    }

    EditorBaseOptions& withHeaderAccentLine (bool drawLine) noexcept
    {
        headerAccentLine = drawLine;
        return *this;
    }

    EditorBaseOptions& withDarkFooter (bool dark) noexcept
    {
        darkFooter = dark;
        return *this;
    }
};
