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

    /** [audio thread] Appends every queued event to out (ring events first, then overflow events)
        and empties the queue. One reader at a time. Allocates only when out must grow, so the
        caller reserves it up front; running out of memory there ends the program rather than
        leaving the queue half drained. */
    void drain (std::vector<EngineEvent>& out) noexcept;

    using FifoIndex::getCapacity;
    using FifoIndex::isEmpty;

    /** True while events wait in the overflow list. Any thread; for tests and diagnostics. */
    bool hasOverflow() const noexcept { return overflowFlag.load() != 0; }

private:
    void pushToOverflow (const EngineEvent& e);
    void pushCompoundToOverflow (const EventsCollection& events);
    void lock() noexcept;
    void unlock() noexcept;

    EngineEvent& slot (Position p) noexcept { return ring[static_cast<size_t> (p % ringSize)]; }

    const std::int64_t ringSize;
    std::vector<EngineEvent> ring;
    std::vector<EngineEvent> overflow;
    alignas (64) std::atomic<std::uint8_t> spinLock { 0 };
    std::atomic<std::uint8_t> overflowFlag { 0 };
};
