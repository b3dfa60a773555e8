#include "core/events/FifoIndex.h"

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif

namespace
{
inline void pauseHint() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

FifoIndex::FifoIndex (int capacityToUse) noexcept : capacity (capacityToUse)
{
}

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
    // short: the earlier writer is copying at most a few events.
    for (;;)
    {
        auto expected = start - 1;
        if (committed.compare_exchange_weak (expected, start + n - 1))
            return;
        pauseHint();
    }
}
