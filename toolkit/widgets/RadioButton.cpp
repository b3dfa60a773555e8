/*
 * Selecting clears any selected sibling of the same group under the same parent; a click or Return
 * selects and notifies, while deselect stays silent.
 */
#include "toolkit/widgets/RadioButton.h"

namespace brel
{
RadioButton::RadioButton (int group, int v) : groupId (group), value (v) {}

void RadioButton::select (bool notify)
{
    // Reselecting a selected button neither repaints nor notifies.
    if (selected)
        return;

    selected = true;

    if (auto* parent = getParentComponent())
    {
        for (auto* child : parent->getChildren())
        {
            if (child == this)
                continue;

            if (auto* sibling = dynamic_cast<RadioButton*> (child))
            {
                // Siblings are cleared through deselect, so their listeners hear nothing.
                if (sibling->groupId == groupId && sibling->selected)
                    sibling->deselect();
            }
        }
    }

    repaint();

    if (notify)
        listeners.call (&Listener::radioButtonSelected, this, groupId, value);
}

void RadioButton::deselect()
{
    if (! selected)
        return;

    selected = false;
    repaint();
}

bool RadioButton::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    if (! selected)
        select (true);

    // Return is consumed even when the button is already selected, so the key goes no further.
    return true;
}

void RadioButton::clicked()
{
    if (! selected)
        select (true);
}
} // namespace brel
