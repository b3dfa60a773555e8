/*
 * Paints a radio button as a ring, a dot when selected, and the text to its right. Changing the
 * text or font resizes the button's width to fit, and the three colour setters share one helper
 * that repaints only on change.
 */
#include "toolkit/widgets/TextRadioButton.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

namespace brel
{
TextRadioButton::TextRadioButton (const juce::String& t, int group, int v)
    : RadioButton (group, v),
      text (t),
      font (FontHolder::getInstance()->getRegularTypeface()),
      textColour (theme::colour (5))
{}

// The text starts 22 pixels in, so 24 leaves 2 pixels spare. Example: text 50 pixels wide gives
// 74.
int TextRadioButton::getIdealWidth() const { return font.getStringWidth (text) + 24; }

// Only the width changes; the current height is kept.
void TextRadioButton::fitToText() { setSize (getIdealWidth(), getHeight()); }

void TextRadioButton::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    fitToText();
    repaint();
}

void TextRadioButton::setFont (const juce::Font& newFont)
{
    if (newFont == font)
        return;

    font = newFont;
    fitToText();
    repaint();
}

// role refers to one of the colour members, so the helper serves all three setters.
void TextRadioButton::setColourOfRole (juce::Colour& role, juce::Colour c)
{
    if (role == c)
        return;

    role = c;
    repaint();
}

void TextRadioButton::setTextColour (juce::Colour c) { setColourOfRole (textColour, c); }
void TextRadioButton::setDotColour (juce::Colour c) { setColourOfRole (dotColour, c); }
void TextRadioButton::setRingColour (juce::Colour c) { setColourOfRole (ringColour, c); }

void TextRadioButton::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // A disabled button draws its text and dot at half alpha; the ring and focus outline keep full
    // strength.
    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    // On a button narrower than 22 pixels the text area has zero width.
    const juce::Rectangle<float> textArea (juce::jmin (w, 22.0f), 0.0f, juce::jmax (0.0f, w - 22.0f), h);

    g.setFont (font);
    g.setColour (textColour.withAlpha (alpha));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);

    // A 16-pixel ring centred vertically at x = 1. The 8-pixel dot at x = 5 shares its centre,
    // since 5 + 4 = 1 + 8.
    const juce::Rectangle<float> ring (1.0f, h / 2.0f - 8.0f, 16.0f, 16.0f);
    g.setColour (ringColour);
    g.fillEllipse (ring);

    if (isShowingFocus())
    {
        g.setColour (theme::colour (4));
        g.drawEllipse (ring, 1.2f);
    }

    if (isSelected())
    {
        g.setColour (dotColour.withAlpha (alpha));
        g.fillEllipse (5.0f, h / 2.0f - 4.0f, 8.0f, 8.0f);
    }
}
} // namespace brel
