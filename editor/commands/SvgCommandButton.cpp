/*
 * A command button whose look comes from three shared drawables, buffered to an image so the
 * drawables are not redrawn on every repaint. paint draws the focus highlight and then the picture
 * chosen by CommandDrawables for the down and over state.
 */
#include "editor/commands/SvgCommandButton.h"

#include <utility>

SvgCommandButton::SvgCommandButton() { setBufferedToImage (true); }

SvgCommandButton::~SvgCommandButton() = default;

std::unique_ptr<Widget> SvgCommandButton::create() { return std::make_unique<SvgCommandButton>(); }

void SvgCommandButton::setDrawables (std::shared_ptr<const juce::Drawable> normalPicture,
                                     std::shared_ptr<const juce::Drawable> downPicture,
                                     std::shared_ptr<const juce::Drawable> overPicture)
{
    drawables.normal = std::move (normalPicture);
    drawables.down = std::move (downPicture);
    drawables.over = std::move (overPicture);
    repaint();
}

void SvgCommandButton::paint (juce::Graphics& g)
{
    // The highlight goes first so that the picture is drawn on top of it.
    paintFocusHighlight (g);
    drawables.draw (g, getContentBounds(), isDown(), isOver());
}
