#pragma once

#include <vector>

/**
    Synchronous change notification on the caller's thread. Listeners may add or remove listeners
    while being notified: one removed meanwhile is not called any more in that pass, one added
    meanwhile is first called by the next sendChange. Not thread-safe: add, remove and notify on one
    thread at a time. Owns no listener; a listener removes itself before it is destroyed.
*/
class Broadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void changed (Broadcaster* sender) = 0;
    };

    Broadcaster() = default;
    Broadcaster (const Broadcaster&) = delete;
    Broadcaster& operator= (const Broadcaster&) = delete;
    virtual ~Broadcaster() = default;

    /** Appends the listener; one added twice is called twice and needs two removals. */
    void addListener (Listener* listener);
    /** Erases the listener's first entry; nothing when it is absent. */
    void removeListener (Listener* listener);
    /** Calls every listener in the order they were added; returns when all have run. */
    void sendChange();

private:
    std::vector<Listener*> listeners;
};
