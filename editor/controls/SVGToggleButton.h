#pragma once

#include "editor/controls/ToggleButtonBase.h"

#include <memory>

/**
    An on/off button drawn from up to six drawables (off, off-over, off-down, on, on-over,
    on-down): while held the down drawable of the state, else the over one while the mouse is
    over it and it exists, else the plain one; a missing drawable draws nothing. Message thread
    only.
*/
class SVGToggleButton : public ToggleButtonBase
{
public:
    SVGToggleButton();
    ~SVGToggleButton() override;

    /** Replaces the drawable of each non-empty SVG resource path by a copy of the packaged icon;
        an empty path keeps that drawable. Throws std::runtime_error for a path the package does
        not hold, leaving the drawables as they were. */
    void setDrawables (const juce::String& offPath, const juce::String& offOverPath, const juce::String& offDownPath,
                       const juce::String& onPath, const juce::String& onOverPath, const juce::String& onDownPath);

    /** The drawable painted for the current state, or null. */
    const juce::Drawable* getCurrentDrawable() const;

    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Drawable> off;
    std::unique_ptr<juce::Drawable> offOver;
    std::unique_ptr<juce::Drawable> offDown;
    std::unique_ptr<juce::Drawable> on;
    std::unique_ptr<juce::Drawable> onOver;
    std::unique_ptr<juce::Drawable> onDown;
};
