#pragma once

#include "editor/widgets/Widget.h"

/** Shows an image unscaled at its top-left corner. It always shows a copy of its source image, so
    that the owner's image may change without the panel following until it is refreshed. Clicks go
    through it to its children only. */
class ImagePanel : public Widget
{
public:
    ImagePanel();
    ~ImagePanel() override;

    /** Takes the image as source, shows a copy of it and repaints. */
    void setImage (const juce::Image& image);

    /** The source becomes a clear image of the panel's size and the shown image a copy of it filled
        with the colour; repaints. A panel without area gets no image at all. */
    void fillWith (juce::Colour colour);

    /** Shows a new copy of the source and repaints. */
    void refresh();

    /** The shown image. */
    const juce::Image& getImage() const noexcept { return shown; }
    const juce::Image& getSourceImage() const noexcept { return source; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image source;
    juce::Image shown;
};
