/*
 * Runs its children as one action and rolls back at the first failure; melding pairs the children
 * of two compounds by position.
 */
#include "core/undo/CompoundAction.h"

void CompoundAction::add (std::shared_ptr<AbstractAction> action) { children.push_back (std::move (action)); }

bool CompoundAction::perform()
{
    const auto n = children.size();
    for (size_t k = 0; k < n; ++k)
    {
        if (! children[k]->perform())
        {
            // Undoes only the children that succeeded, newest first: when child 2 fails, children
            // 1 then 0 are undone. The results of these undos are ignored.
            for (size_t j = k; j-- > 0;)
                children[j]->undo();
            return false;
        }
    }
    return true;
}

bool CompoundAction::undo()
{
    const auto n = children.size();
    for (size_t k = n; k-- > 0;)
    {
        if (! children[k]->undo())
        {
            // Performs again, in forward order, the children already undone, to restore the state
            // from before this undo.
            for (size_t j = k + 1; j < n; ++j)
                children[j]->perform();
            return false;
        }
    }
    return true;
}

bool CompoundAction::canMeld (const MeldableAction* other) const
{
    const auto* compound = dynamic_cast<const CompoundAction*> (other);
    if (compound == nullptr || compound->children.size() != children.size())
        return false;

    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto* mine = children[i]->asMeldable();
        const auto* theirs = compound->children[i]->asMeldable();
        if (mine == nullptr || theirs == nullptr || ! mine->canMeld (theirs))
            return false;
    }
    return true;
}

void CompoundAction::meld (const MeldableAction& other)
{
    // A reference dynamic_cast throws std::bad_cast when other is not a CompoundAction, and
    // pairing stops at the shorter child list.
    const auto& compound = dynamic_cast<const CompoundAction&> (other);
    for (size_t i = 0; i < children.size() && i < compound.children.size(); ++i)
    {
        auto* mine = children[i]->asMeldable();
        const auto* theirs = compound.children[i]->asMeldable();
        if (mine != nullptr && theirs != nullptr)
            mine->meld (*theirs);
    }
}
