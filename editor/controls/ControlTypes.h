#pragma once

#include <memory>

class Widget;
class WidgetTypeRegistry;

/** The widget type id of the bitmap on/off button. */
constexpr int wexButtonTypeId = 2;

/** A new WexButton of 29 by 19 units, owned by the caller (the plain maker of its type). */
std::unique_ptr<Widget> createWexButton();

/** Registers the makers of the parameter-bound control types that the product editor places by
    type id (today the WexButton). A type id registered before keeps its maker. */
void registerControlTypes (WidgetTypeRegistry& registry);
