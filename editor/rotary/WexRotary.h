#pragma once

#include "editor/rotary/RotaryBase.h"

#include <vector>

/**
    A RotaryBase that draws its knob from filmstrips: rows of 256 square frames, frame 0 showing
    value 0 and frame 255 value 1. The same knob may come at several resolutions, smallest first;
    each paint takes the smallest strip at least as tall as the knob appears on screen, so that
    images are scaled down rather than up. An optional overlay strip, a caption and the value text
    are drawn over the knob. Message thread only.
*/
class WexRotary : public RotaryBase
{
public:
    WexRotary() = default;

    /** Replaces the strips (smallest first); always repaints. */
    void setFilmstrips (std::vector<juce::Image> strips);
    /** Stores the overlay strip and its frame size; always repaints. */
    void setOverlayFilmstrip (const juce::Image& strip, int frameWidth, int frameHeight);
    void setCaption (const juce::String& text);
    void setCaptionColour (juce::Colour colour);
    void setCaptionFont (const juce::Font& font);
    void setCaptionBounds (juce::Rectangle<int> bounds);

    const std::vector<juce::Image>& getFilmstrips() const noexcept { return filmstrips; }
    const juce::String& getCaption() const noexcept { return caption; }
    juce::Colour getCaptionColour() const noexcept { return captionColour; }
    const juce::Font& getCaptionFont() const noexcept { return captionFont; }
    juce::Rectangle<int> getCaptionBounds() const noexcept { return captionBounds; }

    /** The frame that shows the value: trunc(value * 255), within 0..255. */
    static int frameForValue (float value) noexcept;
    /** Which strip a paint at the on-screen scale uses: the first whose height reaches
        trunc(scale * knob height), else the last; -1 without strips. */
    int chooseFilmstrip (float scale) const noexcept;

    void paint (juce::Graphics& g) override;

private:
    juce::Image overlayFilmstrip;
    int overlayFrameWidth = 0;
    int overlayFrameHeight = 0;
    juce::String caption;
    juce::Colour captionColour;
    juce::Rectangle<int> captionBounds;
    juce::Font captionFont;
    std::vector<juce::Image> filmstrips;
};
