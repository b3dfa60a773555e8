#pragma once

#include "engine/events/EngineEvent.h"

#include <cstddef>

/** Several events that enter the event queue as one unit: together or not at all. */
class EventsCollection
{
public:
    virtual ~EventsCollection() = default;
    virtual int size() const noexcept = 0;
    virtual const EngineEvent* at (int i) const noexcept = 0;
};

/** A fixed set of up to N events built on the producer's stack; owns nothing. */
template <int N>
class CompoundEvent final : public EventsCollection
{
public:
    CompoundEvent() noexcept = default;

    /** Producers never add more than N events; a further one is dropped. */
    void add (const EngineEvent& e) noexcept
    {
        if (count < N)
            slots[static_cast<size_t> (count++)] = e;
    }

    int size() const noexcept override { return count; }
    const EngineEvent* at (int i) const noexcept override { return &slots[static_cast<size_t> (i)]; }

private:
    EngineEvent slots[static_cast<size_t> (N)] {};
    int32_t count = 0;
};
