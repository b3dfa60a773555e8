#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gfx
{
/** A change applied to a subtree of a drawable: shapes are changed, everything else is walked
    through. */
class Action
{
public:
    virtual ~Action() = default;

    /** Returns whether any shape of the subtree was changed. */
    virtual bool apply (juce::Component* component) = 0;
};

/** Fills every shape of a subtree with one solid colour. */
class FillGroupAction : public Action
{
public:
    explicit FillGroupAction (juce::Colour c) : colour (c) {}
    bool apply (juce::Component* component) override;

private:
    juce::Colour colour;
};

/** Strokes every shape of a subtree in one solid colour. */
class StrokeGroupAction : public Action
{
public:
    explicit StrokeGroupAction (juce::Colour c) : colour (c) {}
    bool apply (juce::Component* component) override;

private:
    juce::Colour colour;
};
} // namespace gfx
