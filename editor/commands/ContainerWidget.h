#pragma once

#include "editor/widgets/Widget.h"

#include <memory>

/** The plain parent that groups the controls of one panel (widget type 0xF0FD); it fills its area
    when given an opaque or translucent colour and is see-through otherwise. The widgets inside it
    are its children and go with it. */
class ContainerWidget : public Widget
{
public:
    static constexpr int typeId = 0xF0FD;

    ContainerWidget();
    ~ContainerWidget() override;

    /** The plain maker of the type registry. */
    static std::unique_ptr<Widget> create();

    using juce::Component::setColour;

    /** Stores the fill colour and repaints. */
    void setColour (juce::Colour fill);
    juce::Colour getColour() const noexcept { return fillColour; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour fillColour;
};
