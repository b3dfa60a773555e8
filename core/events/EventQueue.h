#pragma once

#include "core/events/FifoIndex.h"
#include "engine/events/CompoundEvent.h"
#include "engine/events/EngineEvent.h"

#include <atomic>
#include <cstdint>
#include <vector>

/**
    Carries engine events from any number of threads to the audio thread.

    Events go into a lock-free ring while it has room. What does not fit goes into an overflow list
    behind a spin lock, and once anything waits there every later push follows it until the next
    drain, so each writer's events arrive in the order it pushed them. A group of events pushed
    together is never split: it is either in consecutive ring slots or all in the overflow list.
    Nothing is ever dropped.

    The audio thread never waits and never allocates here: a drain takes no more events than its
    vector has room for, and it takes overflow events only when it finds the lock free. Whatever it
    leaves waits, in order, for the next drain.
*/
class EventQueue : private FifoIndex
{
public:
    /** [message thread] May allocate: the ring and room for 64 overflow events. */
    explicit EventQueue (int capacity);

    EventQueue (const EventQueue&) = delete;
    EventQueue& operator= (const EventQueue&) = delete;

    /** Queues one event. Any thread; lock-free while the ring has room and nothing overflowed.
        Throws std::bad_alloc only when the overflow list cannot grow; the queue stays usable. */
    void push (const EngineEvent& e);

    /** Queues all events of the group as one unit, in index order; an empty group does nothing.
        Any thread; same rules as push. */
    void pushCompound (const EventsCollection& events);

    /** [audio thread] Appends queued events to out, ring events first, then overflow events, but no
        more than out has room for (its capacity minus its size): the caller reserves it up front,
        and out is never reallocated. Overflow events are taken only when no writer holds the
        overflow lock at that moment. What is left stays queued, in order, for the next drain.
        Never waits, never allocates. One reader at a time. */
    void drain (std::vector<EngineEvent>& out) noexcept;

    using FifoIndex::getCapacity;

    /** True when no event waits, in the ring or in the overflow list. */
    bool isEmpty() const noexcept { return FifoIndex::isEmpty() && overflowFlag.load() == 0; }

    /** True while overflow events wait, taken from the overflow list or not. Any thread; for tests
        and diagnostics. */
    bool hasOverflow() const noexcept { return overflowFlag.load() != 0; }

private:
    void pushToOverflow (const EngineEvent& e);
    void pushCompoundToOverflow (const EventsCollection& events);
    void lock() noexcept;
    bool tryLock() noexcept;
    void unlock() noexcept;
    void deliverTaken (std::vector<EngineEvent>& out, size_t& room) noexcept;

    EngineEvent& slot (Position p) noexcept { return ring[static_cast<size_t> (p % ringSize)]; }

    const std::int64_t ringSize;
    std::vector<EngineEvent> ring;
    std::vector<EngineEvent> overflow; // writers append under the lock
    // Overflow events the reader has swapped out of the overflow list but not delivered yet, and its
    // spare storage for the next swap once they are all delivered. Audio thread only.
    std::vector<EngineEvent> taken;
    size_t takenDelivered = 0;
    alignas (64) std::atomic<std::uint8_t> spinLock { 0 };
    std::atomic<std::uint8_t> overflowFlag { 0 };
};
