#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/GrainCourse.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LinePositions.h"
#include "processor/modules/shift/LineReads.h"

#include <algorithm>

#if defined(__SSE2__)
using namespace shiftKernels;

template <int Mode>
void ShiftModule::processGroups (int first, int n) noexcept
{
    // Mode 1 keeps what a run left pending while its groups go through the same filter pair
    // and read none of it: their own samples join it, and the next run takes all up beside its
    // reads. Only runs of mode 1 leave anything pending.
    if constexpr (Mode != 1)
        flushFeedback();
    const int length = lineLength;
    const int lengthMinus4 = length - 4;
    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];
    const float* xl = in[0] + first * s0;
    const float* xr = in[1] + first * s1;
    const float* delay = in[2] + first * s2;
    const float* shift = in[3] + first * s3;
    const float* feedback = in[4] + first * s4;
    const float* modulation = in[5] + first * s5;

    // Locals for the block, as in processMode().
    Grain a = grainA, b = grainB;
    int countA = countdownA, countB = countdownB;
    OnePole fUpLeft = upLeft, fUpRight = upRight, fDownLeft = downLeft, fDownRight = downRight;
    float* yl = outLeft;
    float* yr = outRight;
    int zeroRun = echoZeroRun;
    float d = delayMs, s = shiftCents;
    int w = grainLine.getWriteIndex();
    float* const lineLeft = buffers[0];
    float* const lineRight = buffers[1];
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];

    const auto start = [this, &d, &s, &w] (Grain& g) noexcept {
        delayMs = d;
        shiftCents = s;
        Grain started = g;
        const int until = startGrainAt (started, w);
        g = started;
        return until;
    };
    // What is pending goes into the grain line and its filters. Every earlier group of this call
    // joined what is pending, so the local filters have not moved on since they were taken.
    const auto flushIntoFilters = [this, &fUpLeft, &fUpRight, &fDownLeft, &fDownRight]() noexcept {
        flushFeedback();
        fUpLeft = upLeft;
        fUpRight = upRight;
        fDownLeft = downLeft;
        fDownRight = downRight;
    };

    for (int done = 0; done < n;)
    {
        // The grains' and the scheduler's course does not depend on the signal: it runs first for
        // up to four samples, keeping where each grain reads and at what gain. The group then
        // reads the lines before it writes any, so a read at sample j must not reach the slots
        // the group writes before j; the group ends before a sample whose read would.
        const int want = std::min (4, n - done);
        const int w0 = w;
        const auto reachesWritten = [w0, length, lengthMinus4] (float x, int j) noexcept {
            int offset = static_cast<int> (x) - 1 - w0;
            if (offset < 0)
                offset += length;
            return static_cast<unsigned> (offset - j) > static_cast<unsigned> (lengthMinus4 - j);
        };
        // The echo line of mode 1 is only written with zeros; a line holding only zeros reads 0
        // wherever the group reads it, since no read reaches what the group writes.
        const bool readEcho = zeroRun < length;
        const bool echoMoves = Mode != 1 || readEcho;

        LaneReads readsA, readsB, readsE;
        float gainA[4] = { 0.0f, 0.0f, 0.0f, 0.0f }, gainB[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        int soundsA[4] = { 0, 0, 0, 0 }, soundsB[4] = { 0, 0, 0, 0 };
        float shifts[4];
        // Four samples in which no grain starts or ends, changes its state or ratio, or comes near
        // the write position need neither the grains' per-sample course nor its checks.
        // Positions move on by at most 2 a sample, so a read that begins 12 slots past the
        // write position and 24 before it stays clear of the group's writes.
        const auto clear = [w0, length] (const Grain& g) noexcept {
            if (! g.isActive())
                return true;
            int offset = static_cast<int> (g.position) - 1 - w0;
            if (offset < 0)
                offset += length;
            return offset >= 12 && offset <= length - 24;
        };
        int m = 0;
        if (want == 4 && (b.isActive() || countA >= 4) && (a.isActive() || countB >= 4) && clear (a) && clear (b) &&
            keepsItsStateForFour (a) && keepsItsStateForFour (b))
        {
            float depth[4], echoAt[4];
            bool reaches = false;
            for (int j = 0; j < 4; ++j)
            {
                const float x = delay[j * s2];
                depth[j] = x >= 0.0f ? (x < longestDelayMs ? x : longestDelayMs) : 0.0f;
                echoAt[j] = 1.0f;
                if (echoMoves)
                {
                    const int wj = w0 + j < length ? w0 + j : w0 + j - length;
                    echoAt[j] = shiftKernels::wrapIntoLine (static_cast<float> (wj) - k * depth[j], lineLength);
                    reaches = reaches || (j > 0 && reachesWritten (echoAt[j], j));
                }
            }
            if (! reaches)
            {
                for (int j = 0; j < 4; ++j)
                {
                    shifts[j] = shift[j * s3];
                    readsE.set (j, echoAt[j]);
                }
                d = depth[3];
                s = shifts[3];
                delay += 4 * s2;
                shift += 4 * s3;
                if (a.isActive())
                {
                    advanceFour (a, modulation, s5, readsA, gainA);
                    soundsA[0] = soundsA[1] = soundsA[2] = soundsA[3] = -1;
                }
                else
                    for (int j = 0; j < 4; ++j)
                        readsA.set (j, 1.0f);
                if (b.isActive())
                {
                    advanceFour (b, modulation, s5, readsB, gainB);
                    soundsB[0] = soundsB[1] = soundsB[2] = soundsB[3] = -1;
                }
                else
                    for (int j = 0; j < 4; ++j)
                        readsB.set (j, 1.0f);
                modulation += 4 * s5;
                countA -= 4;
                countB -= 4;
                w = w0 + 4 < length ? w0 + 4 : w0 + 4 - length;
                m = 4;
            }
        }
        for (; m < want; ++m)
        {
            const float x = *delay;
            const float dj = x >= 0.0f ? (x < longestDelayMs ? x : longestDelayMs) : 0.0f;
            float q = 1.0f;
            if (echoMoves)
                q = shiftKernels::wrapIntoLine (static_cast<float> (w) - k * dj, lineLength);
            if (m > 0 &&
                ((a.isActive() && reachesWritten (a.position, m)) || (b.isActive() && reachesWritten (b.position, m)) ||
                 (echoMoves && reachesWritten (q, m))))
                break;

            d = dj;
            s = *shift;
            shifts[m] = s;
            readsE.set (m, q);
            const float modValue = *modulation;
            delay += s2;
            shift += s3;
            modulation += s5;

            // An idle grain reads a harmless position, and its sample is then dropped.
            if (a.isActive())
            {
                readsA.set (m, a.position);
                gainA[m] = a.advance (modValue);
                soundsA[m] = -1;
            }
            else
                readsA.set (m, 1.0f);
            if (b.isActive())
            {
                readsB.set (m, b.position);
                gainB[m] = b.advance (modValue);
                soundsB[m] = -1;
            }
            else
                readsB.set (m, 1.0f);

            const int dueA = countA;
            countA = dueA - 1;
            bool bExpired;
            if (dueA <= 0 && ! b.isActive())
            {
                const int nB = start (b);
                countB = nB - 1;
                bExpired = nB <= 0;
            }
            else
            {
                const int dueB = countB;
                countB = dueB - 1;
                bExpired = dueB <= 0;
            }
            if (bExpired && ! a.isActive())
                countA = start (a);

            if (++w >= length)
                w -= length;
        }
        for (int j = m; j < 4; ++j)
        {
            readsA.set (j, 1.0f);
            readsB.set (j, 1.0f);
            readsE.set (j, 1.0f);
        }

        // What is pending is not yet in the grain line: a read that would reach it puts it there.
        if (Mode == 1 && pending.left != nullptr)
        {
            const int pendingFrom = pending.w0, pendingCount = pending.count;
            const auto reachesPending = [pendingFrom, pendingCount, length] (float x) noexcept {
                int offset = static_cast<int> (x) - 1 - pendingFrom;
                if (offset < 0)
                    offset += length;
                return offset < pendingCount || offset > length - 4;
            };
            bool reaches = false;
            for (int j = 0; j < m; ++j)
                reaches = reaches || (soundsA[j] != 0 && reachesPending (readsA.position[j])) ||
                    (soundsB[j] != 0 && reachesPending (readsB.position[j]));
            if (reaches)
                flushIntoFilters();
        }

        // The reads. A grain that does not sound adds exactly 0, as on the one-sample path.
        const auto grain = [this] (const LaneReads& reads, const float* gain, const int* sounds, __m128& outL,
                                   __m128& outR) noexcept {
            if ((sounds[0] | sounds[1] | sounds[2] | sounds[3]) == 0)
            {
                outL = outR = _mm_setzero_ps();
                return;
            }
            readLanes (grainLine, buffers[0], buffers[1], reads, outL, outR);
            const __m128 h = _mm_setr_ps (gain[0], gain[1], gain[2], gain[3]);
            const __m128 on = _mm_castsi128_ps (_mm_setr_epi32 (sounds[0], sounds[1], sounds[2], sounds[3]));
            outL = _mm_and_ps (_mm_mul_ps (outL, h), on);
            outR = _mm_and_ps (_mm_mul_ps (outR, h), on);
        };
        __m128 aL, aR, bL, bR, eL, eR;
        grain (readsA, gainA, soundsA, aL, aR);
        grain (readsB, gainB, soundsB, bL, bR);
        if (readEcho)
            readLanes (echoLine, echoLeft, echoRight, readsE, eL, eR);
        else
            eL = eR = _mm_set1_ps (1.0e-8f);

        alignas (16) float mixL[4], mixR[4], echoInL[4], echoInR[4];
        if constexpr (Mode == 2)
        {
            _mm_store_ps (mixL, _mm_add_ps (aL, bL));
            _mm_store_ps (mixR, _mm_add_ps (aR, bR));
        }
        else
        {
            _mm_store_ps (mixL, _mm_add_ps (_mm_add_ps (eL, aL), bL));
            _mm_store_ps (mixR, _mm_add_ps (_mm_add_ps (eR, aR), bR));
        }
        _mm_store_ps (echoInL, eL);
        _mm_store_ps (echoInR, eR);

        // What the lines take and the output, sample by sample. Zeros written over an echo line
        // of zeros change nothing a read can tell (see processRun()), and its slots are long out
        // of the caches, so mode 1 skips them then.
        const bool echoWrites = Mode != 1 || zeroRun < length;
        bool joinPending = false;
        if (Mode == 1 && pending.left != nullptr)
        {
            const bool up = pending.left == &upLeft;
            joinPending = pending.count + m <= pendingCapacity;
            for (int j = 0; j < m; ++j)
                joinPending = joinPending && (up ? shifts[j] >= 1.0f : shifts[j] <= -1.0f);
            if (! joinPending)
                flushIntoFilters();
        }
        for (int j = 0; j < m; ++j)
        {
            const float g = *feedback;
            const float inLeft = *xl;
            const float inRight = *xr;
            xl += s0;
            xr += s1;
            feedback += s4;
            float outL, outR, grainL, grainR, echoL, echoR;
            if constexpr (Mode == 0)
            {
                outL = mixL[j];
                outR = mixR[j];
                grainL = inLeft;
                grainR = inRight;
                echoL = g * outL;
                echoR = g * outR;
            }
            else if constexpr (Mode == 1)
            {
                outL = mixL[j];
                outR = mixR[j];
                float vL = inLeft + g * outL;
                float vR = inRight + g * outR;
                echoL = 0.0f;
                echoR = 0.0f;
                if (joinPending)
                {
                    const int at = pending.count + j;
                    pending.valuesLeft[at] = pending.left->premix (vL, pending.lastLeft);
                    pending.valuesRight[at] = pending.right->premix (vR, pending.lastRight);
                    pending.lastLeft = vL;
                    pending.lastRight = vR;
                    if (echoWrites)
                    {
                        echoLeft[w0 + j < length ? w0 + j : w0 + j - length] = echoL;
                        echoRight[w0 + j < length ? w0 + j : w0 + j - length] = echoR;
                    }
                    *yl++ = outL;
                    *yr++ = outR;
                    continue;
                }
                if (shifts[j] >= 1.0f)
                {
                    vL = fUpLeft.run (vL);
                    vR = fUpRight.run (vR);
                }
                else if (shifts[j] <= -1.0f)
                {
                    vL = fDownLeft.run (vL);
                    vR = fDownRight.run (vR);
                }
                grainL = vL;
                grainR = vR;
            }
            else
            {
                outL = echoInL[j];
                outR = echoInR[j];
                grainL = inLeft;
                grainR = inRight;
                echoL = mixL[j] + g * outL;
                echoR = mixR[j] + g * outR;
            }
            if constexpr (Mode != 1)
                zeroRun = echoL == 0.0f && echoR == 0.0f ? std::min (zeroRun + 1, length) : 0;
            lineLeft[w0 + j < length ? w0 + j : w0 + j - length] = grainL;
            lineRight[w0 + j < length ? w0 + j : w0 + j - length] = grainR;
            if (echoWrites)
            {
                echoLeft[w0 + j < length ? w0 + j : w0 + j - length] = echoL;
                echoRight[w0 + j < length ? w0 + j : w0 + j - length] = echoR;
            }
            *yl++ = outL;
            *yr++ = outR;
        }
        if constexpr (Mode == 1)
        {
            zeroRun = std::min (zeroRun + m, length);
            if (joinPending)
                pending.count += m;
        }
        done += m;
    }

    grainLine.setWriteIndexFilled (w);
    echoLine.setWriteIndexFilled (w);
    grainA = a;
    grainB = b;
    countdownA = countA;
    countdownB = countB;
    upLeft = fUpLeft;
    upRight = fUpRight;
    downLeft = fDownLeft;
    downRight = fDownRight;
    outLeft = yl;
    outRight = yr;
    echoZeroRun = zeroRun;
    delayMs = d;
    shiftCents = s;
}

template void ShiftModule::processGroups<0> (int, int) noexcept;
template void ShiftModule::processGroups<1> (int, int) noexcept;
template void ShiftModule::processGroups<2> (int, int) noexcept;
#endif
