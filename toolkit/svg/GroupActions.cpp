/*
 * Recolours every shape under a component. Each action's apply changes a DrawableShape directly
 * and otherwise recurses through applyToChildren, so it answers true when at least one shape below
 * was reached; null gives false.
 */
#include "toolkit/svg/GroupActions.h"

namespace gfx
{
namespace
{
bool applyToChildren (Action& action, juce::Component* component)
{
    auto any = false;

    // Every child is visited, also after one has answered true.
    for (auto* child : component->getChildren())
        any = action.apply (child) || any;

    return any;
}
} // namespace

bool FillGroupAction::apply (juce::Component* component)
{
    if (component == nullptr)
        return false;

    if (auto* shape = dynamic_cast<juce::DrawableShape*> (component))
    {
        // The children of a shape are not visited.
        shape->setFill (juce::FillType (colour));
        return true;
    }

    return applyToChildren (*this, component);
}

bool StrokeGroupAction::apply (juce::Component* component)
{
    if (component == nullptr)
        return false;

    if (auto* shape = dynamic_cast<juce::DrawableShape*> (component))
    {
        shape->setStrokeFill (juce::FillType (colour));
        return true;
    }

    return applyToChildren (*this, component);
}
} // namespace gfx
