#include "engine/events/EventSort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// WikiSort, the public-domain stable block merge sort: a bottom-up merge sort whose first level
// uses sorting networks, whose lower levels merge through a fixed cache and whose higher levels
// merge in place, using runs of distinct events pulled out of the list as internal buffers.
// Every choice between two events keeps the left one unless the right one is strictly earlier,
// which is what makes each step stable.

namespace
{
using Index = std::ptrdiff_t;

/** The only scratch memory: large enough that most lists merge at full speed, small enough for
    the audio thread's stack. */
constexpr Index cacheSize = 512;

struct Range
{
    Index start = 0;
    Index end = 0;

    Index length() const noexcept { return end - start; }
};

inline bool isEarlier (const EngineEvent& a, const EngineEvent& b) noexcept { return EngineEvent::isEarlier (a, b); }

//==============================================================================
// Searches

/** First position in r whose event is not earlier than value. */
Index lowerBound (const EngineEvent* a, const EngineEvent& value, Range r) noexcept
{
    return std::lower_bound (a + r.start, a + r.end, value, isEarlier) - a;
}

/** First position in r whose event is later than value. */
Index upperBound (const EngineEvent* a, const EngineEvent& value, Range r) noexcept
{
    return std::upper_bound (a + r.start, a + r.end, value, isEarlier) - a;
}

// The skip searches stride through r in steps sized by the number of different times expected
// in it, then halve the last stride: fewer comparisons than a plain binary search when the
// answer lies near the end the search starts from.

Index skipOf (Range r, Index unique) noexcept
{
    return std::max (r.length() / std::max (unique, Index { 1 }), Index { 1 });
}

Index findFirstForward (const EngineEvent* a, const EngineEvent& value, Range r, Index unique) noexcept
{
    if (r.length() == 0)
        return r.start;

    const auto skip = skipOf (r, unique);
    auto i = r.start + skip;

    for (; isEarlier (a[i - 1], value); i += skip)
        if (i >= r.end - skip)
            return lowerBound (a, value, { i, r.end });

    return lowerBound (a, value, { i - skip, i });
}

Index findLastForward (const EngineEvent* a, const EngineEvent& value, Range r, Index unique) noexcept
{
    if (r.length() == 0)
        return r.start;

    const auto skip = skipOf (r, unique);
    auto i = r.start + skip;

    for (; ! isEarlier (value, a[i - 1]); i += skip)
        if (i >= r.end - skip)
            return upperBound (a, value, { i, r.end });

    return upperBound (a, value, { i - skip, i });
}

Index findFirstBackward (const EngineEvent* a, const EngineEvent& value, Range r, Index unique) noexcept
{
    if (r.length() == 0)
        return r.start;

    const auto skip = skipOf (r, unique);
    auto i = r.end - skip;

    for (; i > r.start && ! isEarlier (a[i - 1], value); i -= skip)
        if (i < r.start + skip)
            return lowerBound (a, value, { r.start, i });

    return lowerBound (a, value, { i, i + skip });
}

Index findLastBackward (const EngineEvent* a, const EngineEvent& value, Range r, Index unique) noexcept
{
    if (r.length() == 0)
        return r.start;

    const auto skip = skipOf (r, unique);
    auto i = r.end - skip;

    for (; i > r.start && isEarlier (value, a[i - 1]); i -= skip)
        if (i < r.start + skip)
            return upperBound (a, value, { r.start, i });

    return upperBound (a, value, { i, i + skip });
}

//==============================================================================
// Moving runs

/** An event moves left only past events later than it, so equal times keep their order. */
void insertionSort (EngineEvent* a, Range r) noexcept
{
    for (auto i = r.start + 1; i < r.end; ++i)
    {
        const auto e = a[i];
        auto j = i;

        for (; j > r.start && isEarlier (e, a[j - 1]); --j)
            a[j] = a[j - 1];

        a[j] = e;
    }
}

void blockSwap (EngineEvent* a, Index start1, Index start2, Index count) noexcept
{
    std::swap_ranges (a + start1, a + start1 + count, a + start2);
}

/** Moves the first `amount` events of r behind the rest. The shorter side goes through the
    cache when it fits; cacheLength 0 keeps the cache's contents untouched. */
void rotate (EngineEvent* a, Index amount, Range r, EngineEvent* cache, Index cacheLength) noexcept
{
    if (r.length() == 0)
        return;

    const auto split = r.start + amount;
    const Index leftLength = split - r.start;
    const Index rightLength = r.end - split;

    if (leftLength <= rightLength)
    {
        if (leftLength <= cacheLength)
        {
            std::copy (a + r.start, a + split, cache);
            std::copy (a + split, a + r.end, a + r.start);
            std::copy (cache, cache + leftLength, a + r.start + rightLength);
            return;
        }
    }
    else if (rightLength <= cacheLength)
    {
        std::copy (a + split, a + r.end, cache);
        std::copy_backward (a + r.start, a + split, a + r.end);
        std::copy (cache, cache + rightLength, a + r.start);
        return;
    }

    std::rotate (a + r.start, a + split, a + r.end);
}

//==============================================================================
// Merges

/** Merges the neighbouring runs A and B of `from` into `into`. Both runs must be non-empty. */
void mergeInto (const EngineEvent* from, Range A, Range B, EngineEvent* into) noexcept
{
    auto* ai = from + A.start;
    auto* const aEnd = from + A.end;
    auto* bi = from + B.start;
    auto* const bEnd = from + B.end;

    for (;;)
    {
        if (! isEarlier (*bi, *ai))
        {
            *into++ = *ai++;
            if (ai == aEnd)
            {
                std::copy (bi, bEnd, into);
                return;
            }
        }
        else
        {
            *into++ = *bi++;
            if (bi == bEnd)
            {
                std::copy (ai, aEnd, into);
                return;
            }
        }
    }
}

/** Merges A and B into A's place; A's events have already been copied into the cache. */
void mergeExternal (EngineEvent* a, Range A, Range B, const EngineEvent* cache) noexcept
{
    auto* ai = cache;
    auto* const aEnd = cache + A.length();
    auto* bi = a + B.start;
    auto* const bEnd = a + B.end;
    auto* insert = a + A.start;

    if (A.length() > 0 && B.length() > 0)
    {
        for (;;)
        {
            if (! isEarlier (*bi, *ai))
            {
                *insert++ = *ai++;
                if (ai == aEnd)
                    break;
            }
            else
            {
                *insert++ = *bi++;
                if (bi == bEnd)
                    break;
            }
        }
    }

    std::copy (ai, aEnd, insert);
}

/** Merges A and B into A's place; A's events have already been swapped into the buffer, whose
    own events end up back in it, in some order. */
void mergeInternal (EngineEvent* a, Range A, Range B, Range buffer) noexcept
{
    auto* ai = a + buffer.start;
    auto* const aEnd = a + buffer.start + A.length();
    auto* bi = a + B.start;
    auto* const bEnd = a + B.end;
    auto* insert = a + A.start;

    if (A.length() > 0 && B.length() > 0)
    {
        for (;;)
        {
            if (! isEarlier (*bi, *ai))
            {
                std::swap (*insert++, *ai++);
                if (ai == aEnd)
                    break;
            }
            else
            {
                std::swap (*insert++, *bi++);
                if (bi == bEnd)
                    break;
            }
        }
    }

    std::swap_ranges (ai, aEnd, insert);
}

/** Merges A and B without any buffer by repeated search and rotation. Quadratic in general; it
    is only used when the runs hold so few different times that no buffer could be built, which
    bounds the number of rotations. */
void mergeInPlace (EngineEvent* a, Range A, Range B, EngineEvent* cache) noexcept
{
    if (A.length() == 0 || B.length() == 0)
        return;

    for (;;)
    {
        const auto mid = lowerBound (a, a[A.start], B);
        const auto amount = mid - A.end;
        rotate (a, A.length(), { A.start, mid }, cache, cacheSize);

        if (B.end == mid)
            break;

        B.start = mid;
        A = { A.start + amount, B.start };
        A.start = upperBound (a, a[A.start], A);

        if (A.length() == 0)
            break;
    }
}

//==============================================================================

/** Walks one level of the bottom-up merge sort: the list is cut into ranges whose lengths differ
    by at most one, computed in fixed point so that any list length works without a remainder. */
class LevelIterator
{
public:
    LevelIterator (Index size, Index minLevel) noexcept : total (size)
    {
        Index powerOfTwo = 1;
        while (powerOfTwo <= total / 2)
            powerOfTwo *= 2;

        denominator = powerOfTwo / minLevel;
        fractionStep = total % denominator;
        step = total / denominator;
    }

    void begin() noexcept { position = fraction = 0; }

    Range nextRange() noexcept
    {
        const auto start = position;
        position += step;
        fraction += fractionStep;

        if (fraction >= denominator)
        {
            fraction -= denominator;
            ++position;
        }

        return { start, position };
    }

    bool finished() const noexcept { return position >= total; }

    /** Doubles the range length; false once a single range would cover the list. */
    bool nextLevel() noexcept
    {
        step += step;
        fractionStep += fractionStep;

        if (fractionStep >= denominator)
        {
            fractionStep -= denominator;
            ++step;
        }

        return step < total;
    }

    /** The shorter range length of the current level (some ranges are one longer). */
    Index length() const noexcept { return step; }

private:
    Index total = 0;
    Index denominator = 1;
    Index step = 0;
    Index fractionStep = 0;
    Index position = 0;
    Index fraction = 0;
};

//==============================================================================
// First level and the levels that fit the cache

void sortTiny (EngineEvent* a, Index n) noexcept
{
    if (n == 2)
    {
        if (isEarlier (a[1], a[0]))
            std::swap (a[0], a[1]);
    }
    else if (n == 3)
    {
        if (isEarlier (a[1], a[0]))
            std::swap (a[0], a[1]);

        if (isEarlier (a[2], a[1]))
        {
            std::swap (a[1], a[2]);

            if (isEarlier (a[1], a[0]))
                std::swap (a[0], a[1]);
        }
    }
}

/** Sorts each range of 4 to 8 events with a sorting network. Networks are not stable by
    themselves, so each position carries the index its event came from and equal times are
    ordered by it. */
void sortFirstLevel (EngineEvent* a, LevelIterator& it) noexcept
{
    it.begin();

    while (! it.finished())
    {
        const auto r = it.nextRange();
        auto* e = a + r.start;
        uint8_t order[] = { 0, 1, 2, 3, 4, 5, 6, 7 };

        const auto sortPair = [e, &order] (int x, int y) noexcept {
            if (isEarlier (e[y], e[x]) || (order[x] > order[y] && ! isEarlier (e[x], e[y])))
            {
                std::swap (e[x], e[y]);
                std::swap (order[x], order[y]);
            }
        };

        switch (r.length())
        {
            case 8:
                sortPair (0, 1);
                sortPair (2, 3);
                sortPair (4, 5);
                sortPair (6, 7);
                sortPair (0, 2);
                sortPair (1, 3);
                sortPair (4, 6);
                sortPair (5, 7);
                sortPair (1, 2);
                sortPair (5, 6);
                sortPair (0, 4);
                sortPair (3, 7);
                sortPair (1, 5);
                sortPair (2, 6);
                sortPair (1, 4);
                sortPair (3, 6);
                sortPair (2, 4);
                sortPair (3, 5);
                sortPair (3, 4);
                break;

            case 7:
                sortPair (1, 2);
                sortPair (3, 4);
                sortPair (5, 6);
                sortPair (0, 2);
                sortPair (3, 5);
                sortPair (4, 6);
                sortPair (0, 1);
                sortPair (4, 5);
                sortPair (2, 6);
                sortPair (0, 4);
                sortPair (1, 5);
                sortPair (0, 3);
                sortPair (2, 5);
                sortPair (1, 3);
                sortPair (2, 4);
                sortPair (2, 3);
                break;

            case 6:
                sortPair (1, 2);
                sortPair (4, 5);
                sortPair (0, 2);
                sortPair (3, 5);
                sortPair (0, 1);
                sortPair (3, 4);
                sortPair (2, 5);
                sortPair (0, 3);
                sortPair (1, 4);
                sortPair (2, 4);
                sortPair (1, 3);
                sortPair (2, 3);
                break;

            case 5:
                sortPair (0, 1);
                sortPair (3, 4);
                sortPair (2, 4);
                sortPair (2, 3);
                sortPair (1, 4);
                sortPair (0, 3);
                sortPair (0, 2);
                sortPair (1, 3);
                sortPair (1, 2);
                break;

            case 4:
                sortPair (0, 1);
                sortPair (2, 3);
                sortPair (0, 2);
                sortPair (1, 3);
                sortPair (1, 2);
                break;

            default:
                break;
        }
    }
}

/** Copies, merges or skips the runs A and B of `from` into `into`, whichever their seams call for. */
void combineInto (const EngineEvent* from, Range A, Range B, EngineEvent* into) noexcept
{
    if (isEarlier (from[B.end - 1], from[A.start]))
    {
        std::copy (from + A.start, from + A.end, into + B.length());
        std::copy (from + B.start, from + B.end, into);
    }
    else if (isEarlier (from[B.start], from[A.end - 1]))
    {
        mergeInto (from, A, B, into);
    }
    else
    {
        std::copy (from + A.start, from + A.end, into);
        std::copy (from + B.start, from + B.end, into + A.length());
    }
}

/** Merges two levels in one pass: A1+B1 and A2+B2 into the cache, then the two halves back. */
void mergeTwoLevelsThroughCache (EngineEvent* a, LevelIterator& it, EngineEvent* cache) noexcept
{
    it.begin();

    while (! it.finished())
    {
        const auto A1 = it.nextRange();
        const auto B1 = it.nextRange();
        const auto A2 = it.nextRange();
        const auto B2 = it.nextRange();

        if (isEarlier (a[B1.end - 1], a[A1.start]))
        {
            std::copy (a + A1.start, a + A1.end, cache + B1.length());
            std::copy (a + B1.start, a + B1.end, cache);
        }
        else if (isEarlier (a[B1.start], a[A1.end - 1]))
        {
            mergeInto (a, A1, B1, cache);
        }
        else
        {
            if (! isEarlier (a[B2.start], a[A2.end - 1]) && ! isEarlier (a[A2.start], a[B1.end - 1]))
                continue; // all four runs are already in order

            std::copy (a + A1.start, a + A1.end, cache);
            std::copy (a + B1.start, a + B1.end, cache + A1.length());
        }

        const Index firstHalf = B1.end - A1.start;
        combineInto (a, A2, B2, cache + firstHalf);
        const Index secondHalf = B2.end - A2.start;

        combineInto (cache, { 0, firstHalf }, { firstHalf, firstHalf + secondHalf }, a + A1.start);
    }
}

void mergeLevelThroughCache (EngineEvent* a, LevelIterator& it, EngineEvent* cache) noexcept
{
    it.begin();

    while (! it.finished())
    {
        const auto A = it.nextRange();
        const auto B = it.nextRange();

        if (isEarlier (a[B.end - 1], a[A.start]))
        {
            rotate (a, A.length(), { A.start, B.end }, cache, cacheSize);
        }
        else if (isEarlier (a[B.start], a[A.end - 1]))
        {
            std::copy (a + A.start, a + A.end, cache);
            mergeExternal (a, A, B, cache);
        }
    }
}

//==============================================================================
// The in-place levels

/** Where a run of distinct events is pulled out of one A+B pair to serve as an internal buffer:
    from the position of its last (for A) or first (for B) distinct event to the start of A or
    the end of B. from == to means nothing is pulled. */
struct Pull
{
    Index from = 0;
    Index to = 0;
    Index count = 0;
    Range range;
};

struct InternalBuffers
{
    Range buffer1; ///< tags the A blocks; events with pairwise different times, in order
    Range buffer2; ///< swap space for merging A blocks; empty when the cache serves instead
    Pull pull[2];
};

/** Decides where the level's buffers come from, looking for `bufferSize` distinct events (twice
    that when one range can hold both) from the start of each A and the end of each B. */
InternalBuffers findBuffers (const EngineEvent* a, LevelIterator& it, Index blockSize, Index bufferSize) noexcept
{
    InternalBuffers result;
    auto& buffer1 = result.buffer1;
    auto& buffer2 = result.buffer2;
    auto& pull = result.pull;
    int pullIndex = 0;

    Index find = bufferSize + bufferSize;
    bool findSeparately = false;

    if (blockSize <= cacheSize)
    {
        find = bufferSize;
    }
    else if (find > it.length())
    {
        find = bufferSize;
        findSeparately = true;
    }

    it.begin();

    while (! it.finished())
    {
        const auto A = it.nextRange();
        const auto B = it.nextRange();
        Index from = 0;
        Index count = 0;

        const auto recordPull = [&] (Index to) noexcept { pull[pullIndex] = { from, to, count, { A.start, B.end } }; };

        // Distinct times counted from the start of A, to be pulled out to A's start.
        {
            Index lastFound = A.start;
            for (count = 1; count < find; ++count)
            {
                const auto next = findLastForward (a, a[lastFound], { lastFound + 1, A.end }, find - count);
                if (next == A.end)
                    break;
                lastFound = next;
            }
            from = lastFound;
        }

        if (count >= bufferSize)
        {
            recordPull (A.start);
            pullIndex = 1;

            if (count == bufferSize + bufferSize)
            {
                buffer1 = { A.start, A.start + bufferSize };
                buffer2 = { A.start + bufferSize, A.start + count };
                break;
            }
            if (find == bufferSize + bufferSize)
            {
                buffer1 = { A.start, A.start + count };
                find = bufferSize;
            }
            else if (blockSize <= cacheSize)
            {
                buffer1 = { A.start, A.start + count };
                break;
            }
            else if (findSeparately)
            {
                buffer1 = { A.start, A.start + count };
                findSeparately = false;
            }
            else
            {
                buffer2 = { A.start, A.start + count };
                break;
            }
        }
        else if (pullIndex == 0 && count > buffer1.length())
        {
            buffer1 = { A.start, A.start + count };
            recordPull (A.start);
        }

        // Distinct times counted from the end of B, to be pulled out to B's end.
        {
            Index lastFound = B.end - 1;
            for (count = 1; count < find; ++count)
            {
                const auto next = findFirstBackward (a, a[lastFound], { B.start, lastFound }, find - count);
                if (next == B.start)
                    break;
                lastFound = next - 1;
            }
            from = lastFound;
        }

        if (count >= bufferSize)
        {
            recordPull (B.end);
            pullIndex = 1;

            if (count == bufferSize + bufferSize)
            {
                buffer1 = { B.end - count, B.end - bufferSize };
                buffer2 = { B.end - bufferSize, B.end };
                break;
            }
            if (find == bufferSize + bufferSize)
            {
                buffer1 = { B.end - count, B.end };
                find = bufferSize;
            }
            else if (blockSize <= cacheSize)
            {
                buffer1 = { B.end - count, B.end };
                break;
            }
            else if (findSeparately)
            {
                buffer1 = { B.end - count, B.end };
                findSeparately = false;
            }
            else
            {
                // The first buffer came from this pair's A: its redistribution must stop short
                // of the second one.
                if (pull[0].range.start == A.start)
                    pull[0].range.end -= pull[1].count;

                buffer2 = { B.end - count, B.end };
                break;
            }
        }
        else if (pullIndex == 0 && count > buffer1.length())
        {
            buffer1 = { B.end - count, B.end };
            recordPull (B.end);
        }
    }

    return result;
}

/** Gathers the first (or last) event of each distinct time at the pull's target, keeping the
    order of every other event. */
void pullOut (EngineEvent* a, Pull& p, EngineEvent* cache) noexcept
{
    const auto length = p.count;

    if (p.to < p.from)
    {
        auto index = p.from;
        for (Index count = 1; count < length; ++count)
        {
            index = findFirstBackward (a, a[index - 1], { p.to, p.from - (count - 1) }, length - count);
            const Range r { index + 1, p.from + 1 };
            rotate (a, r.length() - count, r, cache, cacheSize);
            p.from = index + count;
        }
    }
    else if (p.to > p.from)
    {
        auto index = p.from + 1;
        for (Index count = 1; count < length; ++count)
        {
            index = findLastForward (a, a[index], { index, p.to }, length - count);
            const Range r { p.from, index - 1 };
            rotate (a, count, r, cache, cacheSize);
            p.from = index - 1 - count;
        }
    }
}

/** Spreads a pulled-out buffer back to where its events belong: each goes before the first
    event of equal time (A side) or after the last (B side), so stability is kept. */
void redistribute (EngineEvent* a, const Pull& p, EngineEvent* cache) noexcept
{
    auto unique = p.count * 2;

    if (p.from > p.to)
    {
        Range buffer { p.range.start, p.range.start + p.count };
        while (buffer.length() > 0)
        {
            const auto index = findFirstForward (a, a[buffer.start], { buffer.end, p.range.end }, unique);
            const auto amount = index - buffer.end;
            rotate (a, buffer.length(), { buffer.start, index }, cache, cacheSize);
            buffer.start += amount + 1;
            buffer.end += amount;
            unique -= 2;
        }
    }
    else if (p.from < p.to)
    {
        Range buffer { p.range.end - p.count, p.range.end };
        while (buffer.length() > 0)
        {
            const auto index = findLastBackward (a, a[buffer.end - 1], { p.range.start, buffer.start }, unique);
            const auto amount = buffer.start - index;
            rotate (a, amount, { index, buffer.end }, cache, cacheSize);
            buffer.start -= amount;
            buffer.end -= amount + 1;
            unique -= 2;
        }
    }
}

/** Merges the previous A block with the B events after it, by the fastest means available. The
    block's events are in the cache (short blocks) or in buffer2, or still in place. */
void mergeBlock (EngineEvent* a, Range lastA, Range B, Range buffer2, EngineEvent* cache) noexcept
{
    if (lastA.length() <= cacheSize)
        mergeExternal (a, lastA, B, cache);
    else if (buffer2.length() > 0)
        mergeInternal (a, lastA, B, buffer2);
    else
        mergeInPlace (a, lastA, B, cache);
}

/** Block merge of A and B: A is cut into blocks tagged through buffer1, the blocks are rolled
    through B and each is dropped where its first event belongs, then merged locally. */
void mergeBlocks (EngineEvent* a, Range A, Range B, Index blockSize, const InternalBuffers& buffers,
                  EngineEvent* cache) noexcept
{
    const auto buffer1 = buffers.buffer1;
    const auto buffer2 = buffers.buffer2;

    auto blockA = A;
    const Range firstA { A.start, A.start + blockA.length() % blockSize };

    // Tag each whole A block by swapping its first event with the next event of buffer1; the
    // tags are distinct and ascending, so the smallest tag marks the A block due next.
    for (Index indexA = buffer1.start, index = firstA.end; index < blockA.end; ++indexA, index += blockSize)
        std::swap (a[indexA], a[index]);

    auto lastA = firstA;
    Range lastB { 0, 0 };
    Range blockB { B.start, B.start + std::min (blockSize, B.length()) };
    blockA.start += firstA.length();
    auto indexA = buffer1.start;

    if (lastA.length() <= cacheSize)
        std::copy (a + lastA.start, a + lastA.end, cache);
    else if (buffer2.length() > 0)
        blockSwap (a, lastA.start, buffer2.start, lastA.length());

    if (blockA.length() > 0)
    {
        for (;;)
        {
            // a[indexA] holds the true first event of the A block due next.
            if ((lastB.length() > 0 && ! isEarlier (a[lastB.end - 1], a[indexA])) || blockB.length() == 0)
            {
                const auto bSplit = lowerBound (a, a[indexA], lastB);
                const auto bRemaining = lastB.end - bSplit;

                auto minA = blockA.start;
                for (auto findA = minA + blockSize; findA < blockA.end; findA += blockSize)
                    if (isEarlier (a[findA], a[minA]))
                        minA = findA;
                blockSwap (a, blockA.start, minA, blockSize);

                std::swap (a[blockA.start], a[indexA]);
                ++indexA;

                mergeBlock (a, lastA, { lastA.end, bSplit }, buffer2, cache);

                if (buffer2.length() > 0 || blockSize <= cacheSize)
                {
                    // The block is parked in the cache or buffer2 until its merge, so its place
                    // may be overwritten: a block swap does the work of a rotation.
                    if (blockSize <= cacheSize)
                        std::copy (a + blockA.start, a + blockA.start + blockSize, cache);
                    else
                        blockSwap (a, blockA.start, buffer2.start, blockSize);

                    blockSwap (a, bSplit, blockA.start + blockSize - bRemaining, bRemaining);
                }
                else
                {
                    rotate (a, blockA.start - bSplit, { bSplit, blockA.start + blockSize }, cache, cacheSize);
                }

                lastA = { blockA.start - bRemaining, blockA.start - bRemaining + blockSize };
                lastB = { lastA.end, lastA.end + bRemaining };

                blockA.start += blockSize;
                if (blockA.length() == 0)
                    break;
            }
            else if (blockB.length() < blockSize)
            {
                // The cache may hold the previous A block, so this rotation must not use it.
                rotate (a, blockB.start - blockA.start, { blockA.start, blockB.end }, cache, 0);

                lastB = { blockA.start, blockA.start + blockB.length() };
                blockA.start += blockB.length();
                blockA.end += blockB.length();
                blockB.end = blockB.start;
            }
            else
            {
                blockSwap (a, blockA.start, blockB.start, blockSize);
                lastB = { blockA.start, blockA.start + blockSize };

                blockA.start += blockSize;
                blockA.end += blockSize;
                blockB.start += blockSize;

                if (blockB.end > B.end - blockSize)
                    blockB.end = B.end;
                else
                    blockB.end += blockSize;
            }
        }
    }

    mergeBlock (a, lastA, { lastA.end, B.end }, buffer2, cache);
}

void mergeLevelInPlace (EngineEvent* a, LevelIterator& it, EngineEvent* cache) noexcept
{
    auto blockSize = static_cast<Index> (std::sqrt (static_cast<double> (it.length())));
    auto bufferSize = it.length() / blockSize + 1;

    auto buffers = findBuffers (a, it, blockSize, bufferSize);

    for (auto& p : buffers.pull)
        pullOut (a, p, cache);

    // With few distinct times the buffer may be short: fewer, longer blocks then suffice.
    bufferSize = buffers.buffer1.length();
    blockSize = it.length() / bufferSize + 1;

    it.begin();

    while (! it.finished())
    {
        auto A = it.nextRange();
        auto B = it.nextRange();

        // Leave out the parts of this pair that hold buffers.
        const auto start = A.start;
        bool empty = false;

        for (const auto& p : buffers.pull)
        {
            if (start != p.range.start)
                continue;

            if (p.from > p.to)
                A.start += p.count;
            else if (p.from < p.to)
                B.end -= p.count;

            empty = empty || A.length() == 0 || B.length() == 0;
        }

        if (empty)
            continue;

        if (isEarlier (a[B.end - 1], a[A.start]))
            rotate (a, A.length(), { A.start, B.end }, cache, cacheSize);
        else if (isEarlier (a[A.end], a[A.end - 1]))
            mergeBlocks (a, A, B, blockSize, buffers, cache);
    }

    // buffer2 was used as swap space and is jumbled; buffer1 got its events back in order.
    insertionSort (a, buffers.buffer2);

    for (const auto& p : buffers.pull)
        redistribute (a, p, cache);
}
} // namespace

void sortEvents (EngineEvent* first, EngineEvent* last) noexcept
{
    const Index n = last - first;

    if (n < 4)
    {
        sortTiny (first, n);
        return;
    }

    LevelIterator it (n, 4);
    sortFirstLevel (first, it);

    if (n < 8)
        return;

    // Raw storage rather than EngineEvent[cacheSize]: constructing 512 events on every call
    // would cost more than sorting a short list. Events are trivially copyable and the sort
    // only ever reads a cache slot after copying an event into it.
    alignas (EngineEvent) unsigned char cacheStorage[cacheSize * sizeof (EngineEvent)];
    auto* cache = reinterpret_cast<EngineEvent*> (cacheStorage);

    for (;;)
    {
        if (it.length() < cacheSize)
        {
            if ((it.length() + 1) * 4 <= cacheSize && it.length() * 4 <= n)
            {
                mergeTwoLevelsThroughCache (first, it, cache);
                it.nextLevel();
            }
            else
            {
                mergeLevelThroughCache (first, it, cache);
            }
        }
        else
        {
            mergeLevelInPlace (first, it, cache);
        }

        if (! it.nextLevel())
            break;
    }
}
