/*
 * Keeps three drawables indexed by button state and paints the one for the current state fitted
 * inside the inset area: over a focus background when focus is shown, and at half opacity when
 * disabled. setSvg fills all three slots from one icon path. shiftChannels derives the default
 * over colour, and insetArea is shared with SvgRadioButton.
 */
#include "toolkit/widgets/SvgPushButton.h"

#include "toolkit/svg/Drawing.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/theme/Theme.h"

namespace brel
{
juce::Colour shiftChannels (juce::Colour colour, int delta)
{
    const auto shift = [delta] (juce::uint8 channel) {
        // Working in int lets the result clamp; for example, a channel of 20 shifted by -32 gives
        // 0 instead of wrapping around to 244.
        return static_cast<juce::uint8> (juce::jlimit (0, 255, static_cast<int> (channel) + delta));
    };

    return juce::Colour (shift (colour.getRed()), shift (colour.getGreen()), shift (colour.getBlue()),
                         colour.getAlpha());
}

juce::Rectangle<float> insetArea (const juce::Component& component, float inset)
{
    const auto bounds = component.getLocalBounds().toFloat();
    // Width and height stop at 0, so a component smaller than twice the inset gets an empty area,
    // not a negative one.
    return { bounds.getX() + inset, bounds.getY() + inset, juce::jmax (0.0f, bounds.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, bounds.getHeight() - 2.0f * inset) };
}

SvgPushButton::SvgPushButton (const juce::String& svgPath, std::optional<juce::Colour> normalColour,
                              std::optional<juce::Colour> overColour)
{
    setSvg (svgPath, normalColour, overColour);
}

void SvgPushButton::setSvg (const juce::String& svgPath, std::optional<juce::Colour> normalColour,
                            std::optional<juce::Colour> overColour)
{
    const auto normalC = normalColour.value_or (theme::colour (9));
    // The default over colour is derived from the normal colour once it is resolved, so a custom
    // normal colour also gets a matching darker over icon.
    const auto overC = overColour.value_or (shiftChannels (normalC, -32));

    setDrawable (normal, gfx::loadIcon (svgPath, normalC));
    setDrawable (over, gfx::loadIcon (svgPath, overC));
    setDrawable (down, gfx::loadIcon (svgPath, normalC));
}

void SvgPushButton::setDrawable (State buttonState, std::unique_ptr<juce::Drawable> drawable)
{
    // The state's integer value is the slot index in the three-slot array.
    drawables[static_cast<std::size_t> (buttonState)] = std::move (drawable);
    repaint();
}

juce::Drawable* SvgPushButton::getDrawable (State buttonState) const
{
    return drawables[static_cast<std::size_t> (buttonState)].get();
}

void SvgPushButton::setInset (float newInset)
{
    if (newInset == inset)
        return;

    inset = newInset;
    repaint();
}

void SvgPushButton::paint (juce::Graphics& g)
{
    if (isShowingFocus())
        paintFocusBackground (g);

    // A state with no drawable paints only the focus background, if any.
    if (auto* drawable = getDrawable (getState()))
        gfx::drawFitted (g, *drawable, insetArea (*this, inset), isEnabled() ? 1.0f : 0.5f);
}
} // namespace brel
