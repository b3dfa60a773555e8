#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/** The listener list of the widget library: non-owning pointers, called in the order they were
    added. Listeners may add or remove listeners, and even delete the list's owner, while they are
    being notified. [message thread] */
template <typename Listener>
class ListenerVector
{
public:
    ListenerVector() = default;

    ~ListenerVector()
    {
        // A listener may delete the widget that owns this list during a notification; the
        // notifications still on the stack must then stop without touching the list again.
        for (auto* frame = frames; frame != nullptr; frame = frame->outer)
            frame->destroyed = true;
    }

    ListenerVector (const ListenerVector&) = delete;
    ListenerVector& operator= (const ListenerVector&) = delete;

    /** Appends the listener; a listener added twice is called twice. */
    void add (Listener* listener) { listeners.push_back (listener); }

    /** Removes every entry equal to the listener. During a notification the entries are only
        nulled, so that the pass in progress keeps its indices; they are erased when it ends. */
    void remove (Listener* listener)
    {
        if (nesting > 0)
        {
            for (auto& entry : listeners)
            {
                if (entry == listener)
                {
                    entry = nullptr;
                    dirty = true;
                }
            }
            return;
        }

        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    }

    /** Calls the member function on every listener present when the notification began.
        Listeners added during the pass are first called by the next notification. An exception
        thrown by a listener ends the pass and reaches the caller. */
    template <typename Method, typename... Args>
    void call (Method method, const Args&... args)
    {
        Frame frame { false, frames };
        frames = &frame;
        ++nesting;

        struct Guard
        {
            ListenerVector& list;
            Frame& frame;

            ~Guard()
            {
                if (! frame.destroyed)
                    list.leave (frame);
            }
        } guard { *this, frame };

        const auto count = listeners.size();

        for (std::size_t i = 0; i < count; ++i)
        {
            // Read afresh each time: a listener may have added entries and moved the storage.
            if (auto* listener = listeners[i])
            {
                (listener->*method) (args...);

                if (frame.destroyed)
                    return;
            }
        }
    }

    std::size_t size() const noexcept { return listeners.size(); }
    bool isEmpty() const noexcept { return listeners.empty(); }

private:
    struct Frame
    {
        bool destroyed;
        Frame* outer;
    };

    void leave (Frame& frame)
    {
        frames = frame.outer;

        if (--nesting == 0 && dirty)
        {
            dirty = false;
            listeners.erase (std::remove (listeners.begin(), listeners.end(), nullptr), listeners.end());
        }
    }

    std::vector<Listener*> listeners;
    int nesting = 0;
    bool dirty = false;
    Frame* frames = nullptr;
};
