/*
 * Delivers AsyncCallback's folded trigger to the registered listeners on the message thread, with
 * this broadcaster as the sender.
 */
#include "core/util/AsyncBroadcaster.h"

#include <algorithm>

AsyncBroadcaster::AsyncBroadcaster (int intervalMs) : AsyncCallback (intervalMs) {}

void AsyncBroadcaster::addListener (Listener* listener) { listeners.push_back (listener); }

void AsyncBroadcaster::removeListener (Listener* listener)
{
    const auto it = std::find (listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase (it);
}

void AsyncBroadcaster::handleAsyncCallback()
{
    if (listeners.empty())
        return;

    // Walks a copy so that listeners may add or remove others, and checks each one against the
    // live list before calling it.
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->asyncChanged (this);
}
