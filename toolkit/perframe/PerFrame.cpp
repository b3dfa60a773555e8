#include "toolkit/perframe/PerFrame.h"

#include <algorithm>

void PerFrame::addListener (Listener* listener) { listeners.push_back (listener); }

void PerFrame::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    if (depth > 0)
    {
        // A running pass indexes the vector, so slots are emptied now and erased when the
        // outermost pass ends.
        for (auto& slot : listeners)
        {
            if (slot == listener)
            {
                slot = nullptr;
                dirty = true;
            }
        }
        return;
    }

    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void PerFrame::callListeners()
{
    struct DepthGuard
    {
        explicit DepthGuard (PerFrame& o) : owner (o) { ++owner.depth; }
        ~DepthGuard()
        {
            if (--owner.depth == 0 && owner.dirty)
                owner.compact();
        }
        PerFrame& owner;
    };

    const DepthGuard guard (*this);
    const auto count = listeners.size();

    // Indexing (not iterators): listeners added meanwhile may move the vector's storage.
    for (size_t i = 0; i < count; ++i)
        if (auto* listener = listeners[i])
            listener->onFrame();
}

void PerFrame::compact()
{
    dirty = false;
    listeners.erase (std::remove (listeners.begin(), listeners.end(), nullptr), listeners.end());
}
