/*
 * Stores plain and bound widget makers per type id in two maps, and constructs by trying the plain
 * map first, then the bound one.
 */
#include "editor/widgets/WidgetTypeRegistry.h"

#include "editor/widgets/Widget.h"

#include <utility>

void WidgetTypeRegistry::registerType (int typeId, PlainMaker maker)
{
    // emplace does not replace, so the first maker registered for an id stays.
    if (maker != nullptr)
        plainMakers.emplace (typeId, maker);
}

void WidgetTypeRegistry::registerType (int typeId, BoundMaker maker)
{
    // An empty std::function tests false and is dropped, so construct never calls an empty one.
    if (maker)
        boundMakers.emplace (typeId, std::move (maker));
}

std::unique_ptr<Widget> WidgetTypeRegistry::construct (int typeId) const
{
    // When an id has both kinds, the plain maker wins and the bound one is never called.
    if (const auto plain = plainMakers.find (typeId); plain != plainMakers.end())
        return plain->second();

    if (const auto bound = boundMakers.find (typeId); bound != boundMakers.end())
        return bound->second();

    return nullptr;
}

bool WidgetTypeRegistry::isRegistered (int typeId) const { return hasPlainMaker (typeId) || hasBoundMaker (typeId); }
