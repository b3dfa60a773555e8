/*
 * Keeps, for each pair of button state and selection, an optional drawable and a background colour
 * in a map. It paints the entry for the current pair: the background if it is not transparent,
 * then the drawable fitted in the inset area at full opacity. setSvg fills all six pairs from one
 * icon path with transparent backgrounds.
 */
#include "toolkit/widgets/SvgRadioButton.h"

#include "toolkit/svg/Drawing.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgPushButton.h"

namespace brel
{
SvgRadioButton::SvgRadioButton (int group, int v) : RadioButton (group, v) {}

SvgRadioButton::SvgRadioButton (int group, int v, const juce::String& svgPath) : RadioButton (group, v)
{
    setSvg (svgPath);
}

void SvgRadioButton::setSvg (const juce::String& svgPath)
{
    setDrawable (false, normal, gfx::loadIcon (svgPath, theme::colour (11)));
    setDrawable (false, over, gfx::loadIcon (svgPath, theme::colour (12)));
    setDrawable (false, down, gfx::loadIcon (svgPath, theme::colour (12)));
    setDrawable (true, normal, gfx::loadIcon (svgPath, theme::colour (9)));
    setDrawable (true, over, gfx::loadIcon (svgPath, theme::colour (9)));
    setDrawable (true, down, gfx::loadIcon (svgPath, theme::colour (9)));
}

void SvgRadioButton::setDrawable (bool isSel, State buttonState, std::unique_ptr<juce::Drawable> drawable,
                                  juce::Colour background)
{
    // The map's operator[] creates the entry on first use, so setting one pair leaves the others
    // alone, and setting it again replaces both its drawable and its background.
    auto& entry = entries[{ static_cast<int> (buttonState), isSel }];
    entry.drawable = std::move (drawable);
    entry.background = background;
    repaint();
}

juce::Drawable* SvgRadioButton::getDrawable (bool isSel, State buttonState) const
{
    const auto it = entries.find ({ static_cast<int> (buttonState), isSel });
    // A pair never set reads as null.
    return it == entries.end() ? nullptr : it->second.drawable.get();
}

void SvgRadioButton::setInset (float newInset)
{
    if (newInset == inset)
        return;

    inset = newInset;
    repaint();
}

void SvgRadioButton::paint (juce::Graphics& g)
{
    if (isShowingFocus())
        paintFocusBackground (g);

    // The key must be built the same way as in setDrawable: the state as an int, then the
    // selection.
    const auto it = entries.find ({ static_cast<int> (getState()), isSelected() });

    // With no entry for the current pair, only the focus background is painted.
    if (it == entries.end())
        return;

    if (! it->second.background.isTransparent())
    {
        g.setColour (it->second.background);
        g.fillRect (getLocalBounds());
    }

    if (it->second.drawable != nullptr)
        gfx::drawFitted (g, *it->second.drawable, insetArea (*this, inset), 1.0f);
}
} // namespace brel
