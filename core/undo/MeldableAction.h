#pragma once

#include "core/undo/AbstractAction.h"

/** An action that can absorb a following action of its kind, so quick successive edits undo as one. */
class MeldableAction : public AbstractAction
{
public:
    MeldableAction* asMeldable() override { return this; }
    const MeldableAction* asMeldable() const override { return this; }

    /** Whether meld (other) would be valid; false for null. */
    virtual bool canMeld (const MeldableAction* other) const = 0;
    /** Absorbs other: performing this afterwards has the effect of both. */
    virtual void meld (const MeldableAction& other) = 0;
};
