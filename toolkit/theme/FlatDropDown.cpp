/*
 * Paints the drop-down in layers, skipping each optional colour when it is transparent:
 * background, a one-unit outline, the focus ring, then the selected text and the arrows. Text and
 * arrows use the colour stored at id 0, at half alpha when the control is disabled.
 */
#include "toolkit/theme/FlatDropDown.h"

#include "toolkit/theme/Theme.h"

namespace theme
{
FlatDropDown::FlatDropDown()
{
    setLeftIndent (5);
    setFont (regularFont (14.5f));
    DropDown::setColour (0, colour (5));
}

// A 14-unit square 2 units in from the right edge and centred vertically; a height of 24 gives y
// 5.
juce::Rectangle<int> FlatDropDown::getArrowArea() const { return { getWidth() - 16, (getHeight() - 14) / 2, 14, 14 }; }

void FlatDropDown::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (! background.isTransparent())
    {
        g.setColour (background);
        g.fillRoundedRectangle (bounds, 2.0f);
    }

    if (! outline.isTransparent())
    {
        g.setColour (outline);
        // The outline is inset by half a unit so the one-unit stroke lies wholly inside the
        // bounds.
        g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                                std::max (0.0f, bounds.getHeight() - 1.0f), 2.0f, 1.0f);
    }

    if (isShowingFocus())
    {
        g.setColour (colour (4));
        g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                                std::max (0.0f, bounds.getHeight() - 1.0f), 2.0f, 1.2f);
    }

    const auto arrows = getArrowArea();
    const auto text = getColour (0);
    g.setColour (isEnabled() ? text : text.withAlpha (0.5f));

    drawSelectedText (g, getLocalBounds().withRight (arrows.getX()));

    g.setColour (isEnabled() ? text : text.withAlpha (0.5f));
    g.fillPath (createUpDownArrowPath (arrows));
}

// paint reads isEnabled, so a change of enablement must repaint.
void FlatDropDown::enablementChanged() { repaint(); }
} // namespace theme
