/*
 * Registers a maker for the bitmap on/off button type, so the registry can build a WexButton of 29
 * by 19 units.
 */
#include "editor/controls/ControlTypes.h"

#include "editor/controls/WexButton.h"
#include "editor/widgets/WidgetTypeRegistry.h"

std::unique_ptr<Widget> createWexButton()
{
    auto button = std::make_unique<WexButton>();
    button->setSize (29, 19);
    return button;
}

void registerControlTypes (WidgetTypeRegistry& registry)
{
    registry.registerType (wexButtonTypeId, WidgetTypeRegistry::PlainMaker { &createWexButton });
}
