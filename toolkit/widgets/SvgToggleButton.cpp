/*
 * Draws a toggle button from a map of drawables keyed by button state and toggle state. setSvgs
 * fills six entries from one or two icon paths, setDrawable replaces a single entry and repaints,
 * and paint looks up the entry for the current states and fits it inside the bounds less the
 * inset. A combination with no drawable paints nothing but the focus background.
 */
#include "toolkit/widgets/SvgToggleButton.h"

#include "toolkit/svg/Drawing.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgPushButton.h"

namespace brel
{
SvgToggleButton::SvgToggleButton (const juce::String& svgPath, std::optional<juce::Colour> onColour,
                                  std::optional<juce::Colour> offColour)
{
    // The same path serves both toggle states, so only the colours tell on from off.
    setSvgs (svgPath, svgPath, onColour, offColour);
}

SvgToggleButton::SvgToggleButton (const juce::String& onPath, const juce::String& offPath,
                                  std::optional<juce::Colour> onColour, std::optional<juce::Colour> offColour)
{
    setSvgs (onPath, offPath, onColour, offColour);
}

void SvgToggleButton::setSvgs (const juce::String& onPath, const juce::String& offPath,
                               std::optional<juce::Colour> onColour, std::optional<juce::Colour> offColour)
{
    const auto onC = onColour.value_or (theme::colour (9));
    const auto offC = offColour.value_or (theme::colour (11));
    // Over and down share one derived colour per toggle state, though each gets its own loaded
    // drawable.
    const auto offRaised = shiftChannels (offC, 8);
    const auto onLowered = shiftChannels (onC, -8);

    setDrawable (false, normal, gfx::loadIcon (offPath, offC));
    setDrawable (false, over, gfx::loadIcon (offPath, offRaised));
    setDrawable (false, down, gfx::loadIcon (offPath, offRaised));
    setDrawable (true, normal, gfx::loadIcon (onPath, onC));
    setDrawable (true, over, gfx::loadIcon (onPath, onLowered));
    setDrawable (true, down, gfx::loadIcon (onPath, onLowered));
}

void SvgToggleButton::setDrawable (bool toggleState, State buttonState, std::unique_ptr<juce::Drawable> drawable)
{
    // operator[] creates the slot on first use, and a later call for the same pair replaces and
    // frees the drawable held there.
    drawables[{ static_cast<int> (buttonState), toggleState }] = std::move (drawable);
    repaint();
}

juce::Drawable* SvgToggleButton::getDrawable (bool toggleState, State buttonState) const
{
    const auto it = drawables.find ({ static_cast<int> (buttonState), toggleState });
    // Gives nullptr both for a pair never set and for one set to a null drawable; paint then skips
    // the icon.
    return it == drawables.end() ? nullptr : it->second.get();
}

void SvgToggleButton::setInset (float newInset)
{
    // Exact comparison, so only a changed value costs a repaint.
    if (newInset == inset)
        return;

    inset = newInset;
    repaint();
}

void SvgToggleButton::paint (juce::Graphics& g)
{
    // The focus background goes down first so the icon is drawn over it.
    if (isShowingFocus())
        paintFocusBackground (g);

    // Disabled toggles keep full strength: their state must stay readable.
    if (auto* drawable = getDrawable (getToggleState(), getState()))
        gfx::drawFitted (g, *drawable, insetArea (*this, inset), 1.0f);
}
} // namespace brel
