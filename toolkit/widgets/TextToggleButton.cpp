/*
 * Draws a toggle button as an on or off text over a background. Both colours come from a map keyed
 * by button state and toggle state, and entry creates a transparent pair for any combination not
 * yet set. paint reads the pair for the current states, fills an inset rectangle, draws the text
 * for the toggle state, and outlines the bounds when focused.
 */
#include "toolkit/widgets/TextToggleButton.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

namespace brel
{
// The same text for both states, so only the colours can tell them apart.
TextToggleButton::TextToggleButton (const juce::String& text) : TextToggleButton (text, text) {}

TextToggleButton::TextToggleButton (const juce::String& on, const juce::String& off)
    : onText (on), offText (off), font (FontHolder::getInstance()->getBoldTypeface())
{}

void TextToggleButton::setText (const juce::String& on, const juce::String& off)
{
    if (on == onText && off == offText)
        return;

    onText = on;
    offText = off;
    repaint();
}

void TextToggleButton::setFont (const juce::Font& newFont)
{
    if (newFont == font)
        return;

    font = newFont;
    repaint();
}

void TextToggleButton::setJustification (juce::Justification j)
{
    if (j == justification)
        return;

    justification = j;
    repaint();
}

TextToggleButton::Colours& TextToggleButton::entry (State buttonState, bool toggleState)
{
    // operator[] inserts a transparent pair on first lookup, including lookups from paint, so the
    // map grows to hold each combination painted.
    return colours[{ static_cast<int> (buttonState), toggleState }];
}

void TextToggleButton::setTextColour (bool toggleState, State buttonState, juce::Colour c)
{
    auto& e = entry (buttonState, toggleState);

    if (e.text != c)
    {
        e.text = c;
        repaint();
    }
}

void TextToggleButton::setBackgroundColour (bool toggleState, State buttonState, juce::Colour c)
{
    auto& e = entry (buttonState, toggleState);

    if (e.background != c)
    {
        e.background = c;
        repaint();
    }
}

// Each half repaints on its own if it changed.
void TextToggleButton::setColours (bool toggleState, State buttonState, juce::Colour text, juce::Colour background)
{
    setTextColour (toggleState, buttonState, text);
    setBackgroundColour (toggleState, buttonState, background);
}

void TextToggleButton::paint (juce::Graphics& g)
{
    const auto& e = entry (getState(), getToggleState());

    if (! e.background.isTransparent())
    {
        // The background is inset by 3 pixels, while the text and focus outline use the full
        // bounds.
        auto inner = getLocalBounds().reduced (3);
        g.setColour (e.background);
        g.fillRect (inner.withSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight())));
    }

    g.setColour (e.text);
    g.setFont (font);
    // Text too long for the bounds is cut with an ellipsis.
    g.drawText (getToggleState() ? onText : offText, getLocalBounds(), justification, true);

    if (isShowingFocus())
    {
        g.setColour (theme::colour (3));
        g.drawRect (getLocalBounds(), 1);
    }
}
} // namespace brel
