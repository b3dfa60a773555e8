#pragma once

#include "editor/product/IconToggleButton.h"

/**
    A voice's on/off switch: a grey power icon while off. The editor gives it on icons in the
    voice's colour; without them it shows nothing while on. Message thread only.
*/
class PowerButton : public IconToggleButton
{
public:
    static constexpr int defaultSize = 18;

    /** Loads its icons and takes its size of 18 by 18 units. */
    PowerButton();
    ~PowerButton() override;
};
