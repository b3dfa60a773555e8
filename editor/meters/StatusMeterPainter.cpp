#include "editor/meters/StatusMeterPainter.h"

#include "storage/packages/FontHolder.h"

#include <algorithm>

namespace
{
/** The text column starts after the icon column; a meter no wider than that shows only its icon. */
constexpr int textStart = 22;
constexpr int minWidthForText = 22;
} // namespace

StatusMeterLayout StatusMeterLayout::forBounds (juce::Rectangle<int> bounds, int inset, int iconWidth) noexcept
{
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const int iconHeight = std::max (0, h - 2 * inset);

    if (w >= minWidthForText)
        return { { x + inset, y + inset, iconWidth, iconHeight }, { x + textStart, y, w - textStart, h } };

    return { { x + inset, y + inset, std::max (0, w - 2 * inset), iconHeight }, { x + textStart, y, 0, h } };
}

void paintStatusMeter (juce::Graphics& g, const StatusMeterLayout& layout, const juce::Drawable* icon,
                       const juce::Font& font, const juce::String& text)
{
    // An empty box would give the drawable a degenerate transform; there is nothing to see anyway.
    if (icon != nullptr && ! layout.iconBox.isEmpty())
        icon->drawWithin (g, layout.iconBox.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    auto textArea = layout.textArea;

    if (textArea.isEmpty())
        return;

    textArea.removeFromLeft (1);
    g.setFont (font);
    g.setColour (statusMeterInk);
    g.drawText (text, textArea, juce::Justification (juce::Justification::centredLeft), false);
}

juce::Font statusMeterFont()
{
    if (auto* holder = FontHolder::getInstance())
        return holder->getRegularTypeface().withPointHeight (11.0f);

    return juce::Font().withPointHeight (11.0f);
}
