/*
 * Draws a knob by copying one frame from a filmstrip chosen to suit the on-screen scale, then an
 * optional overlay frame, the caption and the value text. Setters store state and repaint; paint
 * maps the value to a frame and picks the strip.
 */
#include "editor/rotary/WexRotary.h"

void WexRotary::setFilmstrips (std::vector<juce::Image> strips)
{
    filmstrips = std::move (strips);
    repaint();
}

void WexRotary::setOverlayFilmstrip (const juce::Image& strip, int frameWidth, int frameHeight)
{
    overlayFilmstrip = strip;
    overlayFrameWidth = frameWidth;
    overlayFrameHeight = frameHeight;
    repaint();
}

void WexRotary::setCaption (const juce::String& text)
{
    if (text == caption)
        return;

    caption = text;
    repaint();
}

void WexRotary::setCaptionColour (juce::Colour colour)
{
    if (colour == captionColour)
        return;

    captionColour = colour;
    // Colour and font leave the caption where it is, so only its area is redrawn; text and bounds
    // changes repaint the whole knob.
    repaint (captionBounds);
}

void WexRotary::setCaptionFont (const juce::Font& font)
{
    if (font == captionFont)
        return;

    captionFont = font;
    repaint (captionBounds);
}

void WexRotary::setCaptionBounds (juce::Rectangle<int> bounds)
{
    if (bounds == captionBounds)
        return;

    captionBounds = bounds;
    repaint();
}

// Example: 0.5 gives trunc(127.5) = 127; negative values land at 0 and values above 1 at 255.
int WexRotary::frameForValue (float value) noexcept { return juce::jlimit (0, 255, static_cast<int> (value * 255.0f)); }

int WexRotary::chooseFilmstrip (float scale) const noexcept
{
    if (filmstrips.empty())
        return -1;

    // Example: scale 2 and a 40-pixel knob give target 80; with strips 48, 96 and 192 tall, index
    // 1 is chosen.
    const auto target = static_cast<int> (scale * static_cast<float> (getKnobBounds().getHeight()));

    for (size_t i = 0; i < filmstrips.size(); ++i)
        if (filmstrips[i].getHeight() >= target)
            return static_cast<int> (i);

    return static_cast<int> (filmstrips.size()) - 1;
}

void WexRotary::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto frame = frameForValue (getValue());
    const auto knob = getKnobBounds();

    if (const auto chosen = chooseFilmstrip (juce::Component::getApproximateScaleFactorForComponent (this));
        chosen >= 0)
    {
        const auto& strip = filmstrips[static_cast<size_t> (chosen)];
        const auto h = strip.getHeight();
        // Frames are square, so frame f begins at x = f * h in the strip.
        g.drawImage (strip, knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight(), frame * h, 0, h, h);
    }

    if (overlayFilmstrip.isValid())
        g.drawImage (overlayFilmstrip, knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight(),
                     frame * overlayFrameWidth, 0, overlayFrameWidth, overlayFrameHeight);

    if (caption.isNotEmpty())
    {
        g.setColour (captionColour);
        g.setFont (captionFont);
        g.drawText (caption, captionBounds, juce::Justification::centred, false);
    }

    paintValueText (g);
}
