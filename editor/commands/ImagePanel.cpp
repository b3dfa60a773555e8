/*
 * Keeps two images: the source the owner supplies, and a private copy that paint draws at the
 * origin. setImage and refresh copy the source into the shown image, while fillWith colours only
 * the copy.
 */
#include "editor/commands/ImagePanel.h"

ImagePanel::ImagePanel() { setInterceptsMouseClicks (false, true); }

ImagePanel::~ImagePanel() = default;

void ImagePanel::setImage (const juce::Image& image)
{
    source = image;
    refresh();
}

void ImagePanel::fillWith (juce::Colour colour)
{
    // JUCE cannot make an image without pixels; an empty panel has nothing to show.
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        source = {};
        shown = {};
        repaint();
        return;
    }

    // The true flag clears the new source to transparent, so a later refresh shows an empty image,
    // not the fill colour.
    source = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    shown = source.createCopy();
    shown.clear (shown.getBounds(), colour);
    repaint();
}

void ImagePanel::refresh()
{
    shown = source.isValid() ? source.createCopy() : juce::Image();
    repaint();
}

void ImagePanel::paint (juce::Graphics& g)
{
    if (shown.isValid())
        g.drawImageAt (shown, 0, 0);
}
