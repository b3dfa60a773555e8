#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The three pictures of a drawable command button, shared with whoever made them; each may be
    null. Message thread only. */
struct CommandDrawables
{
    std::shared_ptr<const juce::Drawable> normal;
    std::shared_ptr<const juce::Drawable> down;
    std::shared_ptr<const juce::Drawable> over;

    /** The down picture while pressed (when there is one), else the over picture while the
        pointer is over the button (when there is one), else the normal picture. */
    const juce::Drawable* choose (bool isDown, bool isOver) const noexcept
    {
        if (isDown && down != nullptr)
            return down.get();

        if (isOver && over != nullptr)
            return over.get();

        return normal.get();
    }

    /** Draws the chosen picture stretched over the area; nothing when it is null. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, bool isDown, bool isOver) const
    {
        if (const auto* drawable = choose (isDown, isOver))
            drawable->drawWithin (g, area.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }
};
