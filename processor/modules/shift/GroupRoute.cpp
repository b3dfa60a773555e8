#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/BlockState.h"
#include "processor/modules/shift/GrainCourse.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LinePositions.h"
#include "processor/modules/shift/LineReads.h"

#include <algorithm>

#if defined(__SSE2__)
namespace shiftKernels
{
/** Where a group of up to four samples reads: each grain's positions, gains and whether it
    sounds (all bits set) at each sample, the echo's positions and the shifts. */
struct GroupCourse
{
    LaneReads readsA, readsB, readsE;
    float gainA[4] = { 0.0f, 0.0f, 0.0f, 0.0f }, gainB[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int soundsA[4] = { 0, 0, 0, 0 }, soundsB[4] = { 0, 0, 0, 0 };
    float shifts[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int count = 0; // samples in the group
};
} // namespace shiftKernels

using namespace shiftKernels;

namespace
{
// Sample j of a group: where a grain reads and at what gain; an idle grain reads a harmless
// position, and its sample is then dropped.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
courseOfGrain (ShiftModule::Grain& g, float modValue, int j, LaneReads& reads, float* gain, int* sounds) noexcept
{
    if (! g.isActive())
    {
        reads.set (j, 1.0f);
        return;
    }
    reads.set (j, g.position);
    gain[j] = g.advance (modValue);
    sounds[j] = -1;
}
} // namespace

// Four samples in which no grain starts or ends, changes its state, or comes near the write
// position need neither the grains' per-sample checks nor the scheduler's. Positions move on by
// at most 2 a sample, so a read that begins 12 slots past the write position and 24 before it
// stays clear of the group's writes. Returns false, having changed nothing, when the four do not
// qualify.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline bool
ShiftModule::courseOfFour (BlockState& st, InputCursors& c, int w0, bool echoMoves, GroupCourse& group) noexcept
{
    const int length = lineLength;
    const auto clear = [w0, length] (const Grain& g) noexcept {
        if (! g.isActive())
            return true;
        const int offset = readOffset (g.position, w0, length);
        return offset >= 12 && offset <= length - 24;
    };
    if (! ((st.b.isActive() || st.countA >= 4) && (st.a.isActive() || st.countB >= 4) && clear (st.a) && clear (st.b) &&
           keepsItsStateForFour (st.a) && keepsItsStateForFour (st.b)))
        return false;

    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (length) / k;
    float depth[4], echoAt[4];
    for (int j = 0; j < 4; ++j)
    {
        depth[j] = clampDelayMs (c.delay[j * c.s2], longestDelayMs);
        echoAt[j] = 1.0f;
        if (echoMoves)
        {
            const int wj = w0 + j < length ? w0 + j : w0 + j - length;
            echoAt[j] = shiftKernels::wrapIntoLine (static_cast<float> (wj) - k * depth[j], length);
            if (j > 0 && reachesWritten (echoAt[j], j, w0, length))
                return false;
        }
    }
    for (int j = 0; j < 4; ++j)
    {
        group.shifts[j] = c.shift[j * c.s3];
        group.readsE.set (j, echoAt[j]);
        const float modValue = c.modulation[j * c.s5];
        courseOfGrain (st.a, modValue, j, group.readsA, group.gainA, group.soundsA);
        courseOfGrain (st.b, modValue, j, group.readsB, group.gainB, group.soundsB);
    }
    st.delayMs = depth[3];
    st.shiftCents = group.shifts[3];
    c.delay += 4 * c.s2;
    c.shift += 4 * c.s3;
    c.modulation += 4 * c.s5;
    st.countA -= 4;
    st.countB -= 4;
    group.count = 4;
    return true;
}

// The grains' and the scheduler's course does not depend on the signal: it runs first for up
// to want samples, keeping where each grain reads and at what gain. The group then reads the
// lines before it writes any, so a read at sample j must not reach the slots the group writes
// before j; the group ends before a sample whose read would.
template <int Mode>
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
ShiftModule::courseOfGroup (BlockState& st, InputCursors& c, int w0, int want, GroupCourse& group) noexcept
{
    const int length = lineLength;
    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (length) / k;
    // The echo line of mode 1 is only written with zeros; a line holding only zeros reads 0
    // wherever the group reads it, since no read reaches what the group writes.
    const bool echoMoves = Mode != 1 || st.zeroRun < length;
    if (want < 4 || ! courseOfFour (st, c, w0, echoMoves, group))
    {
        int w = w0;
        const auto start = [this, &st, &w] (Grain& g) noexcept { return startInBlock (g, st, w); };
        int m = 0;
        for (; m < want; ++m)
        {
            const float dj = clampDelayMs (*c.delay, longestDelayMs);
            const float q = echoMoves ? shiftKernels::wrapIntoLine (static_cast<float> (w) - k * dj, length) : 1.0f;
            if (m > 0 &&
                ((st.a.isActive() && reachesWritten (st.a.position, m, w0, length)) ||
                 (st.b.isActive() && reachesWritten (st.b.position, m, w0, length)) ||
                 (echoMoves && reachesWritten (q, m, w0, length))))
                break;

            st.delayMs = dj;
            st.shiftCents = *c.shift;
            group.shifts[m] = st.shiftCents;
            group.readsE.set (m, q);
            const float modValue = *c.modulation;
            c.delay += c.s2;
            c.shift += c.s3;
            c.modulation += c.s5;
            courseOfGrain (st.a, modValue, m, group.readsA, group.gainA, group.soundsA);
            courseOfGrain (st.b, modValue, m, group.readsB, group.gainB, group.soundsB);
            scheduleStep (st, start);
            if (++w >= length)
                w -= length;
        }
        group.count = m;
    }
    for (int j = group.count; j < 4; ++j)
    {
        group.readsA.set (j, 1.0f);
        group.readsB.set (j, 1.0f);
        group.readsE.set (j, 1.0f);
    }
}

// The reads of a group, four positions at a time. A grain that does not sound adds exactly 0,
// as on the one-sample path.
template <int Mode>
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
ShiftModule::readGroup (const GroupCourse& group, bool readEcho, float* sumL, float* sumR, float* echoL,
                        float* echoR) noexcept
{
    const auto grain = [this] (const LaneReads& reads, const float* gain, const int* sounds, __m128& outL,
                               __m128& outR) noexcept {
        if ((sounds[0] | sounds[1] | sounds[2] | sounds[3]) == 0)
        {
            outL = outR = _mm_setzero_ps();
            return;
        }
        readLanes (grainLine, buffers[0], buffers[1], reads, outL, outR);
        const __m128 h = _mm_setr_ps (gain[0], gain[1], gain[2], gain[3]);
        const Mask4 on { _mm_castsi128_ps (_mm_setr_epi32 (sounds[0], sounds[1], sounds[2], sounds[3])) };
        outL = onlyWhere (on, Lanes4 (outL) * Lanes4 (h));
        outR = onlyWhere (on, Lanes4 (outR) * Lanes4 (h));
    };
    __m128 aL, aR, bL, bR, eL, eR;
    grain (group.readsA, group.gainA, group.soundsA, aL, aR);
    grain (group.readsB, group.gainB, group.soundsB, bL, bR);
    if (readEcho)
        readLanes (echoLine, buffers[2], buffers[3], group.readsE, eL, eR);
    else
        eL = eR = _mm_set1_ps (1.0e-8f);
    _mm_store_ps (sumL, grainSum<Mode> (Lanes4 (eL), Lanes4 (aL), Lanes4 (bL)));
    _mm_store_ps (sumR, grainSum<Mode> (Lanes4 (eR), Lanes4 (aR), Lanes4 (bR)));
    _mm_store_ps (echoL, eL);
    _mm_store_ps (echoR, eR);
}

// What the lines take and the output, sample by sample. Mode 1 keeps what a run left pending
// while the group goes through the same filter pair and reads none of it (the group's own
// samples join it), and otherwise puts it into the grain line first. Zeros written over an echo
// line of zeros change nothing a read can tell (see processRun()), and its slots are long out of
// the caches, so mode 1 skips them then.
template <int Mode>
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
ShiftModule::writeGroup (BlockState& st, InputCursors& c, const GroupCourse& group, int w0) noexcept
{
    const int length = lineLength;
    const int m = group.count;
    const bool echoWrites = Mode != 1 || st.zeroRun < length;
    // Every earlier group of this call joined what is pending, so the local filters have not
    // moved on since they were taken.
    const auto flushIntoFilters = [this, &st]() noexcept {
        flushFeedback();
        st.filters = filters;
    };
    if (Mode == 1 && pending.left != nullptr)
    {
        // What is pending is not yet in the grain line: a read that would reach it puts it there.
        const int pendingFrom = pending.w0, pendingCount = pending.count;
        const auto reachesPending = [pendingFrom, pendingCount, length] (float x) noexcept {
            const int offset = readOffset (x, pendingFrom, length);
            return offset < pendingCount || offset > length - 4;
        };
        bool reaches = false;
        for (int j = 0; j < m; ++j)
            reaches = reaches || (group.soundsA[j] != 0 && reachesPending (group.readsA.position[j])) ||
                (group.soundsB[j] != 0 && reachesPending (group.readsB.position[j]));
        if (reaches)
            flushIntoFilters();
    }

    alignas (16) float sumL[4], sumR[4], echoInL[4], echoInR[4];
    readGroup<Mode> (group, st.zeroRun < length, sumL, sumR, echoInL, echoInR);

    bool joinPending = false;
    if (Mode == 1 && pending.left != nullptr)
    {
        const bool up = pending.left == &filters.upLeft;
        joinPending = pending.count + m <= pendingCapacity;
        for (int j = 0; j < m; ++j)
            joinPending = joinPending && (up ? group.shifts[j] >= 1.0f : group.shifts[j] <= -1.0f);
        if (! joinPending)
            flushIntoFilters();
    }
    for (int j = 0; j < m; ++j)
    {
        const float g = *c.feedback;
        const float inLeft = *c.xl;
        const float inRight = *c.xr;
        c.xl += c.s0;
        c.xr += c.s1;
        c.feedback += c.s4;
        const int slot = w0 + j < length ? w0 + j : w0 + j - length;
        SampleWrites x;
        if (Mode == 1 && joinPending)
        {
            const float vL = feedbackInput (inLeft, g, sumL[j]);
            const float vR = feedbackInput (inRight, g, sumR[j]);
            const int at = pending.count + j;
            pending.valuesLeft[at] = pending.left->premix (vL, pending.lastLeft);
            pending.valuesRight[at] = pending.right->premix (vR, pending.lastRight);
            pending.lastLeft = vL;
            pending.lastRight = vR;
            x = { sumL[j], sumR[j], 0.0f, 0.0f, 0.0f, 0.0f };
        }
        else
        {
            x = mixSample<Mode> (sumL[j], sumR[j], echoInL[j], echoInR[j], inLeft, inRight, g, group.shifts[j],
                                 st.filters);
            buffers[0][slot] = x.grainL;
            buffers[1][slot] = x.grainR;
        }
        st.zeroRun = x.echoL == 0.0f && x.echoR == 0.0f ? std::min (st.zeroRun + 1, length) : 0;
        if (echoWrites)
        {
            buffers[2][slot] = x.echoL;
            buffers[3][slot] = x.echoR;
        }
        *st.outLeft++ = x.outL;
        *st.outRight++ = x.outR;
    }
    if (Mode == 1 && joinPending)
        pending.count += m;
}

template <int Mode>
void ShiftModule::processGroups (int first, int n) noexcept
{
    // Mode 1 keeps what a run left pending while its groups go through the same filter pair
    // and read none of it: their own samples join it, and the next run takes all up beside its
    // reads. Only runs of mode 1 leave anything pending.
    if constexpr (Mode != 1)
        flushFeedback();
    InputCursors c = cursorsFrom (first);
    BlockState st = takeBlockState();
    int w = grainLine.getWriteIndex();
    for (int done = 0; done < n;)
    {
        GroupCourse group;
        courseOfGroup<Mode> (st, c, w, std::min (4, n - done), group);
        writeGroup<Mode> (st, c, group, w);
        w = w + group.count < lineLength ? w + group.count : w + group.count - lineLength;
        done += group.count;
    }
    grainLine.setWriteIndexFilled (w);
    echoLine.setWriteIndexFilled (w);
    keepBlockState (st);
}

template void ShiftModule::processGroups<0> (int, int) noexcept;
template void ShiftModule::processGroups<1> (int, int) noexcept;
template void ShiftModule::processGroups<2> (int, int) noexcept;
#endif
