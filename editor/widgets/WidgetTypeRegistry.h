#pragma once

#include <functional>
#include <map>
#include <memory>

class Widget;

/**
    Maps widget type ids to makers. Plain makers are free functions; bound makers are function
    objects for types whose constructor needs editor services, bound in when they are registered.
    A type id keeps the first maker registered for it in each map. Message thread only.
*/
class WidgetTypeRegistry
{
public:
    using PlainMaker = std::unique_ptr<Widget> (*)();
    using BoundMaker = std::function<std::unique_ptr<Widget>()>;

    WidgetTypeRegistry() = default;
    WidgetTypeRegistry (const WidgetTypeRegistry&) = delete;
    WidgetTypeRegistry& operator= (const WidgetTypeRegistry&) = delete;

    /** Nothing happens when the type id already has a plain maker, or the maker is null. */
    void registerType (int typeId, PlainMaker maker);
    /** Nothing happens when the type id already has a bound maker, or the maker is empty. */
    void registerType (int typeId, BoundMaker maker);

    /** Registers a plain maker that default-constructs T. */
    template <typename T>
    void registerPlainType (int typeId)
    {
        registerType (typeId, PlainMaker { [] { return std::unique_ptr<Widget> (std::make_unique<T>()); } });
    }

    /** A new widget of the type, from its plain maker when it has one, else from its bound maker;
        null when the type id is not registered (or its maker made nothing). */
    std::unique_ptr<Widget> construct (int typeId) const;

    bool isRegistered (int typeId) const;
    bool hasPlainMaker (int typeId) const { return plainMakers.count (typeId) != 0; }
    bool hasBoundMaker (int typeId) const { return boundMakers.count (typeId) != 0; }

private:
    std::map<int, PlainMaker> plainMakers;
    std::map<int, BoundMaker> boundMakers;
};
