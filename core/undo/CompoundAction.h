#pragma once

#include "core/undo/MeldableAction.h"

#include <memory>
#include <vector>

/**
    Child actions done as one: performed first to last and undone last to first. When a child fails
    the children already done are reverted in reverse order, so the compound leaves no half-done
    change behind. Exceptions of children pass through.
*/
class CompoundAction : public MeldableAction
{
public:
    void add (std::shared_ptr<AbstractAction> action);
    int size() const noexcept { return static_cast<int> (children.size()); }

    bool perform() override;
    bool undo() override;
    /** True when other is a compound of as many children and each pair of children melds. */
    bool canMeld (const MeldableAction* other) const override;
    void meld (const MeldableAction& other) override;

private:
    std::vector<std::shared_ptr<AbstractAction>> children;
};
