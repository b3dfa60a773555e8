/*
 * Shared base of the partset open and save buttons. invoke sends the subclass's command id, with
 * the stored partset kind as its argument, to the UI command handler. paint hands the three shared
 * pictures, the content bounds and the down and over flags to CommandDrawables::draw.
 */
#include "editor/commands/PartsetButton.h"

#include "core/interfaces/UICommandHandler.h"

#include <utility>

PartsetButton::PartsetButton() { setBufferedToImage (true); }

PartsetButton::~PartsetButton() = default;

void PartsetButton::invoke()
{
    // Without a command handler the click does nothing.
    if (auto* handler = getUICommandHandler())
        handler->handleCommand (getCommandId(), kind);
}

void PartsetButton::setDrawables (std::shared_ptr<const juce::Drawable> normalPicture,
                                  std::shared_ptr<const juce::Drawable> downPicture,
                                  std::shared_ptr<const juce::Drawable> overPicture)
{
    drawables.normal = std::move (normalPicture);
    drawables.down = std::move (downPicture);
    drawables.over = std::move (overPicture);
    repaint();
}

void PartsetButton::paint (juce::Graphics& g) { drawables.draw (g, getContentBounds(), isDown(), isOver()); }
