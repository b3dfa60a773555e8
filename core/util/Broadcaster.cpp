#include "core/util/Broadcaster.h"

#include <algorithm>

void Broadcaster::addListener (Listener* listener) { listeners.push_back (listener); }

void Broadcaster::removeListener (Listener* listener)
{
    const auto it = std::find (listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase (it);
}

void Broadcaster::sendChange()
{
    if (listeners.empty())
        return;

    // Listeners may change the live list; walk a copy and call only those still registered.
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->changed (this);
}
