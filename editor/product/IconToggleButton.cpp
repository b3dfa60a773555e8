/*
 * Holds six owned drawables in two rows, off and on, each with normal, over and down, and picks
 * one at every paint from the toggle state and the mouse state. The icon setters build a whole row
 * from one icon in three colours and pass it to the drawable setters, which take ownership and
 * repaint. Nothing is cached between paints: the choice is made again each time.
 */
#include "editor/product/IconToggleButton.h"

#include "toolkit/svg/IconLoader.h"

#include <algorithm>
#include <utility>

IconToggleButton::IconToggleButton() = default;
IconToggleButton::~IconToggleButton() = default;

void IconToggleButton::setOffDrawables (std::unique_ptr<juce::Drawable> normalState,
                                        std::unique_ptr<juce::Drawable> overState,
                                        std::unique_ptr<juce::Drawable> downState)
{
    // Moving in releases the drawables held before; a null argument empties that slot, and paint
    // then draws nothing in that state.
    off = std::move (normalState);
    offOver = std::move (overState);
    offDown = std::move (downState);
    repaint();
}

void IconToggleButton::setOnDrawables (std::unique_ptr<juce::Drawable> normalState,
                                       std::unique_ptr<juce::Drawable> overState,
                                       std::unique_ptr<juce::Drawable> downState)
{
    on = std::move (normalState);
    onOver = std::move (overState);
    onDown = std::move (downState);
    repaint();
}

void IconToggleButton::setOffIcon (const juce::String& path, juce::Colour normalState, juce::Colour overState,
                                   juce::Colour downState)
{
    // All three are loaded before any is replaced, so a missing icon leaves the button as it was.
    auto a = gfx::loadIcon (path, normalState);
    auto b = gfx::loadIcon (path, overState);
    auto c = gfx::loadIcon (path, downState);
    setOffDrawables (std::move (a), std::move (b), std::move (c));
}

void IconToggleButton::setOnIcon (const juce::String& path, juce::Colour normalState, juce::Colour overState,
                                  juce::Colour downState)
{
    // As with the off row, a throw from any load leaves the on drawables unchanged, because the
    // swap comes after all three loads.
    auto a = gfx::loadIcon (path, normalState);
    auto b = gfx::loadIcon (path, overState);
    auto c = gfx::loadIcon (path, downState);
    setOnDrawables (std::move (a), std::move (b), std::move (c));
}

const juce::Drawable* IconToggleButton::getCurrentDrawable() const noexcept
{
    const bool isOn = getToggleState();

    // Down is checked first, so a pressed button shows its down drawable even while over is also
    // set; the toggle state only picks the row.
    if (isDown())
        return (isOn ? onDown : offDown).get();

    if (isOver())
        return (isOn ? onOver : offOver).get();

    return (isOn ? on : off).get();
}

void IconToggleButton::paint (juce::Graphics& g)
{
    const auto* drawable = getCurrentDrawable();
    // An empty slot paints nothing, leaving only whatever lies behind the button.
    if (drawable == nullptr)
        return;

    // The 2-unit inset on each side is clamped at zero, so a button narrower than 4 units gets an
    // empty area rather than a negative size; an 18 by 18 lock gives 14 by 14 at (2, 2).
    const juce::Rectangle<float> area (2.0f, 2.0f, static_cast<float> (std::max (getWidth() - 4, 0)),
                                       static_cast<float> (std::max (getHeight() - 4, 0)));
    // The drawable is scaled to cover the whole inset area at full opacity.
    drawable->drawWithin (g, area, juce::RectanglePlacement::fillDestination, 1.0f);
}
