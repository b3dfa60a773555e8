#pragma once

#include "editor/product/IconToggleButton.h"

/** The icon button of a voice's on/off switch: a grey power icon while off; the editor supplies the on icons in the
 * voice's colour. Message thread only. */
class PowerButton : public IconToggleButton
{
public:
    static constexpr int defaultSize = 18;

    /** Loads its icons and takes its size of 18 by 18 units. */
    PowerButton();
    ~PowerButton() override;
};
