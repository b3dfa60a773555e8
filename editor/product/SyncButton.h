#pragma once

#include "editor/product/IconToggleButton.h"

/**
    A tempo-sync switch: the sync icon in grey while off and in blue while on; the LFO pages give
    it on icons in their LFO's colour. Message thread only.
*/
class SyncButton : public IconToggleButton
{
public:
    static constexpr int defaultSize = 20;

    /** Loads its icons and takes its size of 20 by 20 units. */
    SyncButton();
    ~SyncButton() override;
};
