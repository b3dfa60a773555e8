/*
 * A see-through container until setColour gives it a colour; paint then fills its whole area with
 * that colour.
 */
#include "editor/commands/ContainerWidget.h"

ContainerWidget::ContainerWidget() = default;

ContainerWidget::~ContainerWidget() = default;

std::unique_ptr<Widget> ContainerWidget::create() { return std::make_unique<ContainerWidget>(); }

void ContainerWidget::setColour (juce::Colour fill)
{
    fillColour = fill;
    repaint();
}

void ContainerWidget::paint (juce::Graphics& g)
{
    // A default-constructed colour is fully transparent, so a new container draws nothing.
    if (! fillColour.isTransparent())
        g.fillAll (fillColour);
}
