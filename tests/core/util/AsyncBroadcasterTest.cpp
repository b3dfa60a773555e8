/*
 * Checks that AsyncBroadcaster folds any number of trigger calls into one asyncChanged per
 * listener on the next timer tick, with itself as the sender. Most tests call timerCallback by
 * hand, so each tick happens at a known point. One test triggers from a worker thread and runs the
 * JUCE message loop, to see the real timer deliver on the message thread. Counter counts calls,
 * keeps the last sender and runs an optional hook inside the notification.
 */
#include "core/util/AsyncBroadcaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
struct Counter : AsyncBroadcaster::Listener
{
    void asyncChanged (AsyncBroadcaster* sender) override
    {
        ++calls;
        lastSender = sender;
        if (onChange)
            onChange();
    }

    int calls = 0;
    AsyncBroadcaster* lastSender = nullptr;
    // Runs inside asyncChanged, so a test can trigger or remove listeners while a notification is
    // under way.
    std::function<void()> onChange;
};
} // namespace

TEST (AsyncBroadcaster, ManyTriggersBetweenTicksGiveOneCall)
{
    AsyncBroadcaster b (30);
    Counter one, two;
    b.addListener (&one);
    b.addListener (&two);
    for (int i = 0; i < 1000; ++i)
        b.trigger();
    b.timerCallback();
    EXPECT_EQ (one.calls, 1);
    EXPECT_EQ (two.calls, 1);
    EXPECT_EQ (one.lastSender, &b);

    b.timerCallback(); // nothing pending
    EXPECT_EQ (one.calls, 1);
}

TEST (AsyncBroadcaster, TriggerDuringTheHandlerFiresOnTheNextTick)
{
    AsyncBroadcaster b (30);
    Counter c;
    c.onChange = [&] {
        if (c.calls == 1)
            b.trigger();
    };
    b.addListener (&c);
    b.trigger();
    b.timerCallback();
    EXPECT_EQ (c.calls, 1);
    // The trigger made inside the first delivery stays pending for the next tick instead of being
    // swallowed by the delivery in progress.
    EXPECT_TRUE (b.isPending());
    b.timerCallback();
    EXPECT_EQ (c.calls, 2);
}

TEST (AsyncBroadcaster, ListenerRemovedDuringNotificationIsNotCalled)
{
    AsyncBroadcaster b (30);
    Counter first, second;
    first.onChange = [&] { b.removeListener (&second); };
    b.addListener (&first);
    b.addListener (&second);
    b.trigger();
    b.timerCallback();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 0);
}

TEST (AsyncBroadcaster, TimerDeliversOnTheMessageThread)
{
    AsyncBroadcaster b (1);
    Counter c;
    bool onMessageThread = false;
    c.onChange = [&] { onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); };
    b.addListener (&c);

    // Raised from another thread, as the audio thread would.
    std::thread raiser ([&] { b.trigger(); });
    raiser.join();

    auto* mm = juce::MessageManager::getInstance();
    // Pumps the loop in 10 ms slices, up to 200 times, and stops as soon as the listener has been
    // called.
    for (int i = 0; i < 200 && c.calls == 0; ++i)
        mm->runDispatchLoopUntil (10);
    EXPECT_EQ (c.calls, 1);
    EXPECT_TRUE (onMessageThread);
}

TEST (AsyncBroadcaster, ZeroIntervalStillRuns)
{
    AsyncBroadcaster b (0);
    // An interval of 0 is raised to 1, so the timer still runs.
    EXPECT_EQ (b.getTimerInterval(), 1);
}
