#pragma once

#include "editor/product/IconToggleButton.h"

/** A grid axis lock: an open padlock in grey while unlocked, a closed one in blue while locked.
    Message thread only. */
class LockButton : public IconToggleButton
{
public:
    static constexpr int defaultSize = 18;

    /** Loads its icons and takes its size of 18 by 18 units. */
    LockButton();
    ~LockButton() override;
};
