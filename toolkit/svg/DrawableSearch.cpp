/*
 * Searches a component tree depth first, checking the root before its children in order. It
 * returns the first component of the wanted type whose name equals the id. applyToGroup runs an
 * action on the component found under a drawable, and returns false when there is none or the
 * action returns false.
 */
#include "toolkit/svg/DrawableSearch.h"

namespace gfx
{
namespace
{
template <typename Wanted>
Wanted* findFirst (juce::Component* root, const juce::String& id)
{
    if (root == nullptr)
        return nullptr;

    // A component of the right type but a different name doesn't stop the search; its children are
    // still searched.
    if (auto* wanted = dynamic_cast<Wanted*> (root); wanted != nullptr && root->getName() == id)
        return wanted;

    for (auto* child : root->getChildren())
        if (auto* found = findFirst<Wanted> (child, id))
            return found;

    return nullptr;
}
} // namespace

juce::Component* findDrawableById (juce::Component* root, const juce::String& id)
{
    return findFirst<juce::Component> (root, id);
}

juce::DrawableComposite* findDrawableComposite (juce::Component* root, const juce::String& id)
{
    return findFirst<juce::DrawableComposite> (root, id);
}

juce::DrawableShape* findDrawableShape (juce::Component* root, const juce::String& id)
{
    return findFirst<juce::DrawableShape> (root, id);
}

bool applyToGroup (juce::Drawable* drawable, const juce::String& id, Action& action)
{
    if (drawable == nullptr)
        return false;

    auto* group = findDrawableById (drawable, id);
    return group != nullptr && action.apply (group);
}
} // namespace gfx
