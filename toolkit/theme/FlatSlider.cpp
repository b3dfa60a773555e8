/*
 * A horizontal slider built on AbstractRotary. resized splits the bounds into a text editor on the
 * right and a track area, and paintForeground draws the track, its filled part and the knob from
 * the normalised value. The Tab highlight depends on focusByTab, which is set on every focus gain,
 * so both focus handlers repaint.
 */
#include "toolkit/theme/FlatSlider.h"

#include "toolkit/theme/Theme.h"

namespace theme
{
FlatSlider::FlatSlider (LexicalConverter<double>* valueConverter, int width)
    : AbstractRotary (valueConverter), textWidth (width == -1 ? 58 : width)
{
    setHitMargin (5);
    setOrientation (1);
    setDragMode (1);
    setTextEntryEnabled (true);
}

void FlatSlider::focusGained (FocusChangeType cause)
{
    AbstractRotary::focusGained (cause);
    focusByTab = cause == focusChangedByTabKey;
    repaint();
}

void FlatSlider::focusLost (FocusChangeType cause)
{
    AbstractRotary::focusLost (cause);
    repaint();
}

void FlatSlider::resized()
{
    AbstractRotary::resized();

    auto area = getLocalBounds();

    if (isTextEntryEnabled())
    {
        const int width = std::min (textWidth, area.getWidth());
        setTextEditorBounds ({ area.getRight() - width, area.getY(), width, area.getHeight() });
        // Example: width 200 and text width 58 put the editor at x 142, 58 wide; 136 units remain
        // after the 6-unit gap, so the track runs from 6 to 130.
        area.setWidth (std::max (0, area.getWidth() - width - 6));
    }

    const int w = area.getWidth();

    // Normally 6 units are kept on each side for the knob; a narrower area collapses the track to
    // zero width.
    if (w >= 12)
        setForegroundArea ({ area.getX() + 6, area.getY(), w - 12, area.getHeight() });
    else if (w >= 6)
        setForegroundArea ({ area.getX() + w - 6, area.getY(), 0, area.getHeight() });
    else
        setForegroundArea ({ area.getX(), area.getY(), 0, area.getHeight() });
}

bool FlatSlider::isHighlighted() const { return hasKeyboardFocus (false) && isEnabled() && focusByTab; }

void FlatSlider::paintForeground (juce::Graphics& g)
{
    const auto r = getForegroundArea().toFloat();
    const auto m = static_cast<float> (getHitMargin());
    const double range = getMaximum() - getMinimum();
    // A zero range gives 0, so there is no division by zero; value 2.5 in 0 to 10 gives 0.25.
    const auto v = range != 0.0 ? static_cast<float> ((getValue() - getMinimum()) / range) : 0.0f;
    const bool highlighted = isHighlighted();

    if (highlighted)
    {
        g.setColour (colour (2));
        g.fillRect (r.getX() - m, r.getY(), r.getWidth() + 2.0f * m, r.getHeight());
    }

    const float cy = r.getY() + r.getHeight() / 2.0f;
    g.setColour (juce::Colour (0x60606060));
    g.fillRect (r.getX(), cy - 1.0f, r.getWidth(), 2.0f);

    g.setColour (juce::Colour (0xff00bc42));
    g.fillRect (r.getX(), cy - 1.0f, std::min (v * r.getWidth(), r.getWidth()), 2.0f);

    const auto knob = juce::Colour (0xfffcfefa);
    g.setColour (highlighted ? knob.brighter (0.5f) : knob);
    g.fillEllipse (r.getX() + v * r.getWidth() - m, cy - m, 2.0f * m, 2.0f * m);
}
} // namespace theme
