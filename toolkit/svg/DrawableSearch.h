#pragma once

#include "toolkit/svg/GroupActions.h"

namespace gfx
{
/** The first component of the tree, root included, whose name (the SVG element's id) equals id,
    searched depth first in child order; null when none or when root is null. */
juce::Component* findDrawableById (juce::Component* root, const juce::String& id);

/** The same search, restricted to composites. */
juce::DrawableComposite* findDrawableComposite (juce::Component* root, const juce::String& id);

/** The same search, restricted to shapes. */
juce::DrawableShape* findDrawableShape (juce::Component* root, const juce::String& id);

/** Applies the action to the group named id; false when there is no such group or it has no
    shape. */
bool applyToGroup (juce::Drawable* drawable, const juce::String& id, Action& action);
} // namespace gfx
