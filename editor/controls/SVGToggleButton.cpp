/*
 * Draws an on/off button from up to six SVG icons, one for each pair of state and mouse condition.
 * setDrawables fills the six slots from the packaged resources. getCurrentDrawable picks one slot
 * from the toggle state and whether the button is held or hovered. paint scales that icon into the
 * content bounds.
 */
#include "editor/controls/SVGToggleButton.h"

#include "storage/packages/SvgResourceHolder.h"

#include <array>
#include <utility>

SVGToggleButton::SVGToggleButton() = default;
SVGToggleButton::~SVGToggleButton() = default;

void SVGToggleButton::setDrawables (const juce::String& offPath, const juce::String& offOverPath,
                                    const juce::String& offDownPath, const juce::String& onPath,
                                    const juce::String& onOverPath, const juce::String& onDownPath)
{
    // Both arrays keep one order, so index i pairs a path with the slot it fills.
    const std::array<const juce::String*, 6> paths { &offPath, &offOverPath, &offDownPath,
                                                     &onPath,  &onOverPath,  &onDownPath };
    const std::array<std::unique_ptr<juce::Drawable>*, 6> slots { &off, &offOver, &offDown, &on, &onOver, &onDown };

    // Every copy is made before any slot changes, so a missing icon changes nothing.
    std::array<std::unique_ptr<juce::Drawable>, 6> copies;
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i]->isNotEmpty())
            copies[i] = SvgResourceHolder::getInstance()->getCopy (*paths[i]);

    // A null copy comes from an empty path and leaves its slot unchanged.
    for (size_t i = 0; i < slots.size(); ++i)
        if (copies[i] != nullptr)
            *slots[i] = std::move (copies[i]);

    repaint();
}

// Held wins even when the down drawable is missing, which draws nothing. A missing hover drawable
// falls back to the plain one. For example, on and hovered with no on-over icon shows the on icon.
const juce::Drawable* SVGToggleButton::getCurrentDrawable() const
{
    const auto& plain = getToggleState() ? on : off;
    const auto& hover = getToggleState() ? onOver : offOver;
    const auto& held = getToggleState() ? onDown : offDown;

    if (isDown())
        return held.get();

    if (isOver() && hover != nullptr)
        return hover.get();

    return plain.get();
}

void SVGToggleButton::paint (juce::Graphics& g)
{
    // The icon keeps its proportions and is scaled until it fills the content bounds, centred
    // there.
    if (const auto* drawable = getCurrentDrawable())
        drawable->drawWithin (g, getContentBounds().toFloat(),
                              juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred, 1.0f);
}
