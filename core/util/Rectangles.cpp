/*
 * Scales a source rectangle to fit a target while keeping its aspect ratio, then places it by a
 * justification 0 to 8 split into a column (j % 3) and a row (j / 3). place maps each of them to
 * the start, the centre or the end of the target.
 */
#include "core/util/Rectangles.h"

namespace
{
float place (float start, float room, float size, int where) noexcept
{
    switch (where)
    {
        case 1:
            return start + (room - size) / 2.0f;
        case 2:
            return start + room - size;
        default:
            return start;
    }
}
} // namespace

juce::Rectangle<float> fitRectangle (juce::Rectangle<float> source, juce::Rectangle<float> target,
                                     int justification) noexcept
{
    const auto aspect = source.getWidth() / source.getHeight();
    float width, height;
    // The side with the larger source-to-target ratio limits the scale: a 200x100 source in a
    // 100x100 target gives width 100 and height 50.
    if (source.getWidth() / target.getWidth() > source.getHeight() / target.getHeight())
    {
        width = target.getWidth();
        height = target.getWidth() / aspect;
    }
    else
    {
        height = target.getHeight();
        width = aspect * target.getHeight();
    }

    if (justification < 0 || justification > 8)
        return { 0.0f, 0.0f, width, height };

    const auto x = place (target.getX(), target.getWidth(), width, justification % 3);
    const auto y = place (target.getY(), target.getHeight(), height, justification / 3);
    return { x, y, width, height };
}
