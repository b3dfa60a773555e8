#include "toolkit/properties/FocusRestorer.h"

namespace
{
juce::Component* findById (juce::Component& component, const juce::String& id)
{
    if (component.getComponentID() == id)
        return &component;

    for (auto* child : component.getChildren())
        if (auto* found = findById (*child, id))
            return found;

    return nullptr;
}
} // namespace

FocusRestorer::FocusRestorer (juce::Component& r) : root (&r)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && (focused == &r || r.isParentOf (focused)))
        focusedId = focused->getComponentID();
}

FocusRestorer::~FocusRestorer()
{
    // A component without an ID cannot be told apart from its siblings, so it is not looked for.
    if (root == nullptr || focusedId.isEmpty())
        return;

    if (auto* found = findById (*root, focusedId))
        if (found->getWantsKeyboardFocus() && found->isEnabled())
            found->grabKeyboardFocus();
}
