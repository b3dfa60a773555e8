#pragma once

#include "toolkit/layout/RowLayout.h"

/** A component that lays its children out in a row. Users add each child both to the component
    and to its layout. [message thread] */
class RowLayoutComp : public juce::Component
{
public:
    RowLayoutComp() = default;

    RowLayout& getLayout() noexcept { return layout; }

    void resized() override;

private:
    RowLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowLayoutComp)
};
