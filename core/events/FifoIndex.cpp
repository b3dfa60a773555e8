#include "core/events/FifoIndex.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
#endif

namespace
{
constexpr int spinsBeforeYield = 128;

inline void pauseHint() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

FifoIndex::FifoIndex (int capacityToUse) noexcept : capacity (capacityToUse) {}

FifoIndex::Position FifoIndex::tryReserve (int n) noexcept
{
    auto r = reserved.load();
    for (;;)
    {
        if (r + n > read.load() + capacity)
            return -1;
        // On failure r is reloaded and the room is checked again.
        if (reserved.compare_exchange_weak (r, r + n))
            return r;
    }
}

void FifoIndex::commit (Position start, int n) noexcept
{
    // Earlier reservations must publish first, so that the reader never sees a gap. The wait is
    // normally short: the earlier writer is copying at most a few events. But if that writer was
    // preempted between its reservation and its commit, spinning would only burn the time slice
    // it needs, so after a while the waiter gives its core away.
    for (int attempt = 0;; ++attempt)
    {
        auto expected = start - 1;
        if (committed.compare_exchange_weak (expected, start + n - 1))
            return;
        if (attempt < spinsBeforeYield)
            pauseHint();
        else
            std::this_thread::yield();
    }
}
