/*
 * Checks the synchronous Broadcaster: sendChange calls each listener at once, in the order they
 * were added, and passes itself as the sender. The tests change the list from inside a
 * notification. A listener removed before its turn is skipped, one removing itself does not stop
 * the rest, and one added during a send waits for the next send. The same listener added twice is
 * called twice and needs two removals. Recorder appends its name to a log shared by all recorders,
 * so the call order across listeners shows in one vector.
 */
#include "core/util/Broadcaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Recorder : Broadcaster::Listener
{
    Recorder (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}
    void changed (Broadcaster* sender) override
    {
        log.push_back (name);
        lastSender = sender;
        if (onChange)
            onChange();
    }

    std::string name;
    std::vector<std::string>& log;
    Broadcaster* lastSender = nullptr;
    std::function<void()> onChange;
};
} // namespace

TEST (Broadcaster, CallsListenersInOrderWithItself)
{
    Broadcaster b;
    std::vector<std::string> log;
    Recorder a ("a", log), c ("c", log);
    b.addListener (&a);
    b.addListener (&c);
    b.sendChange();
    EXPECT_EQ (log, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ (a.lastSender, &b);
}

TEST (Broadcaster, ListenerRemovedDuringNotificationIsNotCalled)
{
    Broadcaster b;
    std::vector<std::string> log;
    Recorder a ("a", log), c ("c", log);
    a.onChange = [&] { b.removeListener (&c); };
    b.addListener (&a);
    b.addListener (&c);
    b.sendChange();
    EXPECT_EQ (log, (std::vector<std::string> { "a" }));
}

TEST (Broadcaster, ListenerRemovingItselfLetsTheOthersRun)
{
    Broadcaster b;
    std::vector<std::string> log;
    Recorder a ("a", log), c ("c", log);
    a.onChange = [&] { b.removeListener (&a); };
    b.addListener (&a);
    b.addListener (&c);
    b.sendChange();
    b.sendChange();
    EXPECT_EQ (log, (std::vector<std::string> { "a", "c", "c" }));
}

TEST (Broadcaster, ListenerAddedDuringNotificationWaitsForTheNextOne)
{
    Broadcaster b;
    std::vector<std::string> log;
    Recorder a ("a", log), late ("late", log);
    a.onChange = [&] {
        b.addListener (&late);
        // Clearing the hook means late is added only once; adding it again on the second send
        // would register it a second time.
        a.onChange = nullptr;
    };
    b.addListener (&a);
    b.sendChange();
    EXPECT_EQ (log, (std::vector<std::string> { "a" }));
    b.sendChange();
    EXPECT_EQ (log, (std::vector<std::string> { "a", "a", "late" }));
}

TEST (Broadcaster, ListenerAddedTwiceIsCalledTwiceAndNeedsTwoRemovals)
{
    Broadcaster b;
    std::vector<std::string> log;
    Recorder a ("a", log);
    b.addListener (&a);
    b.addListener (&a);
    b.sendChange();
    EXPECT_EQ (log.size(), 2u);
    // One removal drops only one of the two entries, so the next send still calls a once.
    b.removeListener (&a);
    b.sendChange();
    EXPECT_EQ (log.size(), 3u);
    b.removeListener (&a);
    b.removeListener (&a); // absent: nothing happens
    b.sendChange();
    EXPECT_EQ (log.size(), 3u);
}
