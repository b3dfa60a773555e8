/*
 * Holds two positions: requested, the caller's wish once setPosition has applied the minimum and
 * limit, and actual, the requested position clamped to the area less the bar. Each new area
 * recomputes actual from requested, so a pane squeezed earlier regains its size when the area
 * grows. layout turns actual into rectangles for the sized pane, the bar and the other pane.
 * SplitterBar calls request directly as a friend.
 */
#include "toolkit/widgets/SplitLayout.h"

// The starting position is raised to the minimum but not yet fitted; actual stays 0 until
// setBounds or updatePosition.
SplitLayout::SplitLayout (bool side, int thickness, int position, bool end, int min)
    : sideBySide (side), barThickness (thickness), requested (juce::jmax (position, min)), fromEnd (end), minimum (min)
{}

int SplitLayout::extent() const noexcept { return sideBySide ? area.getWidth() : area.getHeight(); }

int SplitLayout::clamp (int value) const noexcept
{
    if (value < 0)
        return 0;

    // For example, with an extent of 300 and a bar of 4, 500 becomes 296 and -10 becomes 0; an
    // area thinner than the bar gives 0.
    return juce::jmin (value, juce::jmax (0, extent() - barThickness));
}

void SplitLayout::request (int value)
{
    // An unchanged request is not re-clamped here; setBounds and updatePosition do that.
    if (value == requested)
        return;

    requested = value;
    actual = clamp (value);
}

void SplitLayout::setBounds (juce::Rectangle<int> newArea)
{
    area = newArea;
    actual = clamp (requested);
}

void SplitLayout::setSizeLimit (int newLimit)
{
    limit = newLimit;

    // Only a limit below the actual size moves the position, down to the limit but never under the
    // minimum; for example, limit 100 with minimum 150 requests 150.
    if (limit >= actual)
        return;

    request (juce::jmax (limit, minimum));
}

void SplitLayout::setMinimum (int newMinimum)
{
    minimum = newMinimum;

    // When the actual size falls short of the new minimum, the position moves up to the minimum,
    // capped by the limit.
    if (actual >= minimum)
        return;

    request (juce::jmin (limit, minimum));
}

// For example, with minimum 50 and limit 400, 30 requests 50 and 600 requests 400.
void SplitLayout::setPosition (int position) { request (position < minimum ? minimum : juce::jmin (limit, position)); }

void SplitLayout::updatePosition() { actual = clamp (requested); }

void SplitLayout::layout (juce::Component* sizedPane, juce::Component* bar, juce::Component* otherPane) const
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto e = extent();
    // The sized pane never exceeds the area and the bar gets only what is left, so the other
    // pane's size never goes negative.
    const auto s = juce::jmin (actual, e);
    const auto t = juce::jmin (barThickness, e - s);

    juce::Rectangle<int> sized, barArea, other;

    if (sideBySide)
    {
        if (! fromEnd)
        {
            sized = { x, y, s, h };
            // Side by side, the bar reaches 2 pixels into each neighbour; stacked, it reaches 4.
            barArea = { x + s - 2, y, juce::jmax (0, t + 4), h };
            other = { x + s + t, y, w - s - t, h };
        }
        else
        {
            sized = { x + w - s, y, s, h };
            barArea = { x + w - s - t - 2, y, juce::jmax (0, t + 4), h };
            other = { x, y, w - s - t, h };
        }
    }
    else
    {
        if (! fromEnd)
        {
            sized = { x, y, w, s };
            barArea = { x, y + s - 4, w, juce::jmax (0, t + 8) };
            other = { x, y + s + t, w, h - s - t };
        }
        else
        {
            sized = { x, y + h - s, w, s };
            barArea = { x, y + h - s - t - 4, w, juce::jmax (0, t + 8) };
            other = { x, y, w, h - s - t };
        }
    }

    if (sizedPane != nullptr)
        sizedPane->setBounds (sized);

    if (bar != nullptr)
        bar->setBounds (barArea);

    if (otherPane != nullptr)
        otherPane->setBounds (other);
}
