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
    taken.reserve (reservedOverflowEvents);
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

bool EventQueue::tryLock() noexcept
{
    std::uint8_t expected = 0;
    return spinLock.load (std::memory_order_relaxed) == 0 &&
        spinLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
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

void EventQueue::deliverTaken (std::vector<EngineEvent>& out, size_t& room) noexcept
{
    const auto n = std::min (room, taken.size() - takenDelivered);
    const auto from = taken.begin() + static_cast<std::ptrdiff_t> (takenDelivered);
    out.insert (out.end(), from, from + static_cast<std::ptrdiff_t> (n));
    takenDelivered += n;
    room -= n;
    if (takenDelivered == taken.size())
    {
        taken.clear(); // keeps its storage: the spare for the next swap
        takenDelivered = 0;
    }
}

void EventQueue::drain (std::vector<EngineEvent>& out) noexcept
{
    auto room = out.capacity() - out.size();

    // Decided once: overflow events that arrive after this point wait for the next drain, which
    // keeps them behind any ring events their writers pushed earlier. A writer holding the lock may
    // be in the middle of growing the overflow list; then the overflow waits for the next block.
    const bool locked = overflowFlag.load() != 0 && tryLock();

    // One pass over what is committed now. Later commits come from writers that saw no overflow, so
    // none of them is older than an overflow event of its own writer.
    const auto first = readPosition();
    const auto available = static_cast<size_t> (std::max<Position> (committedPosition() - first + 1, 0));
    const auto n = std::min (available, room);
    const EngineEvent blank (EngineEvent::none);
    for (auto p = first; p < first + static_cast<Position> (n); ++p)
    {
        auto& s = slot (p);
        out.push_back (s);
        s = blank;
    }
    // The slots are blank before any writer can reserve them again.
    if (n > 0)
        advanceRead (static_cast<int> (n));
    room -= n;

    // Overflow events follow the ring's; with ring events left behind, they wait too.
    if (n == available)
    {
        deliverTaken (out, room);
        if (locked && taken.empty())
        {
            // A swap, not a copy: the writers go on in the spare storage, and nothing is allocated.
            taken.swap (overflow);
            deliverTaken (out, room);
        }
        if (locked && taken.empty() && overflow.empty())
            overflowFlag.store (0);
    }

    if (locked)
        unlock();
}
