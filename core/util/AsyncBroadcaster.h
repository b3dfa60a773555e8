#pragma once

#include "core/util/AsyncCallback.h"

#include <vector>

/**
    Change notification that any thread can request by trigger(), without locking or allocating;
    listeners are called on the message thread at the next tick. Listeners removed during a
    notification are not called any more in it.
*/
class AsyncBroadcaster : public AsyncCallback
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void asyncChanged (AsyncBroadcaster* sender) = 0;
    };

    /** [message thread] */
    explicit AsyncBroadcaster (int intervalMs);

    /** [message thread] Appends the listener; one added twice is called twice. */
    void addListener (Listener* listener);
    /** [message thread] Erases the listener's first entry; nothing when it is absent. */
    void removeListener (Listener* listener);

protected:
    void handleAsyncCallback() override;

private:
    std::vector<Listener*> listeners;
};
