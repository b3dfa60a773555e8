#include "core/params/UsesParametersRegistry.h"

#include "core/params/UsesParameters.h"

#include <algorithm>

void UsesParametersRegistry::add (int index, UsesParameters* widget) { widgets[index].push_back (widget); }

void UsesParametersRegistry::remove (UsesParameters* widget)
{
    for (auto it = widgets.begin(); it != widgets.end();)
    {
        auto& list = it->second;
        const auto found = std::find (list.begin(), list.end(), widget);
        if (found != list.end())
            list.erase (found);
        it = list.empty() ? widgets.erase (it) : std::next (it);
    }
}

void UsesParametersRegistry::parameterChanged (int index, float normalisedValue)
{
    const auto it = widgets.find (index);
    if (it == widgets.end())
        return;

    // A widget may unbind or bind widgets of this very parameter from its callback (a page
    // rebuilding its controls), which changes or even erases the live list. Walk a copy and call
    // only those still bound.
    const auto snapshot = it->second;
    for (auto* w : snapshot)
        if (isBound (index, w))
            w->parameterChanged (index, normalisedValue);
}

bool UsesParametersRegistry::isBound (int index, const UsesParameters* widget) const
{
    const auto it = widgets.find (index);
    return it != widgets.end() && std::find (it->second.begin(), it->second.end(), widget) != it->second.end();
}

int UsesParametersRegistry::getNumBound (int index) const
{
    const auto it = widgets.find (index);
    return it == widgets.end() ? 0 : static_cast<int> (it->second.size());
}
