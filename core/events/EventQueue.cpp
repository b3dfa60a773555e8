#include "core/events/EventQueue.h"

#include <algorithm>

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
#endif

namespace
{
inline void pauseHint() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

constexpr size_t reservedOverflowEvents = 64;

// The lock is held for one append; a holder that keeps it longer was preempted, and then the
// waiter's core is better given back than spun on.
constexpr int spinsBeforeYield = 128;
} // namespace

EventQueue::EventQueue (int capacityToUse)
    : FifoIndex (std::max (capacityToUse, 0)),
      ringSize (std::max (capacityToUse, 0)),
      ring (static_cast<size_t> (std::max (capacityToUse, 0)), EngineEvent (EngineEvent::none))
{
    overflow.reserve (reservedOverflowEvents);
}

void EventQueue::push (const EngineEvent& e)
{
    // Once anything waits in the overflow list, later events must not overtake it via the ring.
    if (overflowFlag.load() != 0)
        return pushToOverflow (e);

    const auto p = tryReserve (1);
    if (p < 0)
        return pushToOverflow (e);

    slot (p) = e;
    commit (p, 1);
}

void EventQueue::pushCompound (const EventsCollection& events)
{
    const auto n = events.size();
    if (n <= 0)
        return;

    if (overflowFlag.load() != 0)
        return pushCompoundToOverflow (events);

    const auto s = tryReserve (n);
    if (s < 0)
        return pushCompoundToOverflow (events);

    for (int i = 0; i < n; ++i)
        slot (s + i) = *events.at (i);
    commit (s, n);
}

void EventQueue::lock() noexcept
{
    for (int attempt = 0;; ++attempt)
    {
        if (spinLock.load (std::memory_order_relaxed) == 0)
        {
            std::uint8_t expected = 0;
            if (spinLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
                return;
        }
        if (attempt < spinsBeforeYield)
            pauseHint();
        else
            std::this_thread::yield();
    }
}

void EventQueue::unlock() noexcept { spinLock.store (0, std::memory_order_release); }

void EventQueue::pushToOverflow (const EngineEvent& e)
{
    lock();
    try
    {
        overflow.push_back (e);
    }
    catch (...)
    {
        unlock();
        throw;
    }
    overflowFlag.store (1);
    unlock();
}

void EventQueue::pushCompoundToOverflow (const EventsCollection& events)
{
    const auto n = static_cast<size_t> (events.size());
    lock();
    try
    {
        // Make room for the whole group first, so that it goes in entirely or not at all.
        if (overflow.capacity() - overflow.size() < n)
            overflow.reserve (std::max (overflow.size() + n, 2 * overflow.capacity()));
    }
    catch (...)
    {
        unlock();
        throw;
    }
    for (size_t i = 0; i < n; ++i)
        overflow.push_back (*events.at (static_cast<int> (i)));
    overflowFlag.store (1);
    unlock();
}

void EventQueue::drain (std::vector<EngineEvent>& out) noexcept
{
    // Decided once: overflow events that arrive after this point wait for the next drain, which
    // keeps them behind any ring events their writers pushed earlier.
    const bool takeOverflow = overflowFlag.load() != 0;
    if (takeOverflow)
        lock();

    const EngineEvent blank (EngineEvent::none);
    for (;;)
    {
        const auto first = readPosition();
        const auto last = committedPosition();
        if (last < first)
            break;
        for (auto p = first; p <= last; ++p)
        {
            auto& s = slot (p);
            out.push_back (s);
            s = blank;
        }
        // The slots are blank before any writer can reserve them again.
        advanceRead (static_cast<int> (last - first + 1));
    }

    if (takeOverflow)
    {
        out.insert (out.end(), overflow.begin(), overflow.end());
        overflow.clear();
        overflowFlag.store (0);
        unlock();
    }
}
