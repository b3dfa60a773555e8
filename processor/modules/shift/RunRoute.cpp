#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/EchoPositions.h"
#include "processor/modules/shift/FeedbackPath.h"
#include "processor/modules/shift/GrainCourse.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LinePositions.h"
#include "processor/modules/shift/LineReads.h"
#include "processor/modules/shift/RunReads.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
using namespace shiftKernels;

template <int Mode>
int ShiftModule::processRun (int first, int n) noexcept
{
    constexpr int shortestRun = 8;
    static_assert (runSamples <= 32 * PairCourse<true>::mostDue, "a run takes at most mostDue ratios a grain");
    const int length = lineLength;
    const int w0 = grainLine.getWriteIndex();
    const bool activeA = grainA.isActive(), activeB = grainB.isActive();

    // A run is a stretch in which no grain starts, ends or changes its state.
    int r = std::min (n, runSamples);
    if (! activeB)
        r = std::min (r, countdownA);
    if (! activeA)
        r = std::min (r, countdownB);

    // The run reads the lines before it writes any, so a read at its sample j must not reach the
    // slots it writes before j. A position moves on by 0.5 to 2 a sample and the write position
    // by 1, so a grain whose reads begin o slots past the run's first write keeps clear of its
    // writes for min (o - 4, (length - 8 - o) / 2) samples.
    const auto room = [w0, length] (const Grain& g, int most) noexcept {
        int offset = static_cast<int> (g.position) - 1 - w0;
        if (offset < 0)
            offset += length;
        most = std::min ({ most, offset - 4, (length - 8 - offset) / 2 });
        // Its time is summed here exactly as the grain sums it.
        const float limit = stateEndMs (g.state, g.fadeMs, g.lengthMs);
        // Each sum rounds by at most half a unit of the limit while it stays below it; a stretch
        // that clears the limit with that much to spare needs no sums here.
        if (most > 0 &&
            static_cast<double> (g.elapsedMs) + most * static_cast<double> (g.msPerSample) +
                    most * std::fabs (static_cast<double> (limit)) * 1.2e-7 <
                static_cast<double> (limit))
            return most;
        float elapsed = g.elapsedMs;
        int steps = 0;
        while (steps < most)
        {
            elapsed = stepTime (elapsed, g.msPerSample);
            if (! (elapsed < limit))
                break;
            ++steps;
        }
        return steps;
    };
    if (activeA)
        r = room (grainA, r);
    if (activeB)
        r = room (grainB, r);
    if (r < shortestRun)
        return 0;

    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];
    const float* const delay = in[2] + first * s2;
    const float* const shift = in[3] + first * s3;
    const float* const modulation = in[5] + first * s5;
    const auto depthAt = [delay, s2, longestDelayMs] (int j) noexcept {
        const float x = delay[j * s2];
        return x >= 0.0f ? (x < longestDelayMs ? x : longestDelayMs) : 0.0f;
    };

    // The echo line of mode 1 is only written with zeros; a line holding only zeros reads 0
    // wherever the run reads it, since no read reaches what the run writes.
    const bool readEcho = echoZeroRun < length;
    alignas (16) float posE[runSamples + 3];
    if (Mode != 1 || readEcho)
    {
        const auto reachesWritten = [w0, length] (float x, int j) noexcept {
            int offset = static_cast<int> (x) - 1 - w0;
            if (offset < 0)
                offset += length;
            return static_cast<unsigned> (offset - j) > static_cast<unsigned> (length - 4 - j);
        };
        const auto lineEnd = static_cast<float> (length);
        int j = 0;
        // Four at a time while every lane lands in the line as it is or one line length on, each
        // lane the steps of the loop below; a group with any other lane is left to that loop.
# if defined(SHIFT_MODULE_WIDE_READS)
        if (length >= 2 * runSamples && readPath == Reads::avx512 && (s2 == 0 || s2 == 1))
            j = echoPositionsWide (delay, s2, r, w0, length, k, longestDelayMs, posE);
# endif
        if (length >= 2 * runSamples)
        {
            const __m128 kV = _mm_set1_ps (k), endV = _mm_set1_ps (lineEnd), zero = _mm_setzero_ps();
            const __m128 negativeEndV = _mm_set1_ps (-lineEnd);
            const __m128 longest = _mm_set1_ps (longestDelayMs);
            const __m128i lengthV = _mm_set1_epi32 (length), flip = _mm_set1_epi32 (std::numeric_limits<int>::min());
            const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3);
            for (; j + 4 <= r; j += 4)
            {
                const __m128 x =
                    _mm_setr_ps (delay[j * s2], delay[(j + 1) * s2], delay[(j + 2) * s2], delay[(j + 3) * s2]);
                const __m128 below = _mm_cmplt_ps (x, longest);
                const __m128 depth = _mm_and_ps (_mm_cmpge_ps (x, zero),
                                                 _mm_or_ps (_mm_and_ps (below, x), _mm_andnot_ps (below, longest)));
                __m128i wj = _mm_add_epi32 (_mm_set1_epi32 (w0 + j), lanes);
                wj = _mm_sub_epi32 (wj, _mm_and_si128 (_mm_cmpgt_epi32 (wj, _mm_set1_epi32 (length - 1)), lengthV));
                const __m128 back = _mm_sub_ps (_mm_cvtepi32_ps (wj), _mm_mul_ps (kV, depth));
                const __m128 behind = _mm_and_ps (_mm_cmplt_ps (back, zero), _mm_cmpgt_ps (back, negativeEndV));
                if (_mm_movemask_ps (
                        _mm_or_ps (behind, _mm_and_ps (_mm_cmpge_ps (back, zero), _mm_cmplt_ps (back, endV)))) != 15)
                    break;
                const __m128 q = _mm_or_ps (_mm_and_ps (behind, _mm_add_ps (back, endV)), _mm_andnot_ps (behind, back));
                // reachesWritten() lane by lane, its unsigned comparison made signed.
                __m128i offset = _mm_sub_epi32 (_mm_cvttps_epi32 (q), _mm_set1_epi32 (w0 + 1));
                offset = _mm_add_epi32 (offset, _mm_and_si128 (_mm_cmplt_epi32 (offset, _mm_setzero_si128()), lengthV));
                const __m128i jj = _mm_add_epi32 (_mm_set1_epi32 (j), lanes);
                const __m128i reaches =
                    _mm_cmpgt_epi32 (_mm_xor_si128 (_mm_sub_epi32 (offset, jj), flip),
                                     _mm_xor_si128 (_mm_sub_epi32 (_mm_set1_epi32 (length - 4), jj), flip));
                int reaching = _mm_movemask_ps (_mm_castsi128_ps (reaches));
                if (j == 0)
                    reaching &= ~1;
                if (reaching != 0)
                    break;
                _mm_store_ps (posE + j, q);
            }
        }
        int w = w0 + j < length ? w0 + j : w0 + j - length;
        for (; j < r; ++j)
        {
            // wrapIntoLine() with its two common cases inlined.
            float q = static_cast<float> (w) - k * depthAt (j);
            if (! (q >= 0.0f && q < lineEnd))
                q = q < 0.0f && q > -lineEnd ? q + lineEnd : shiftKernels::wrapIntoLine (q, lineLength);
            if (j > 0 && reachesWritten (q, j))
            {
                r = j;
                break;
            }
            posE[j] = q;
            if (++w >= length)
                w -= length;
        }
        if (r < shortestRun)
            return 0;
    }

    const auto lineEnd = static_cast<float> (length);
    // What a previous run left pending (it ends at w0) goes into the grain line beside the
    // reads when none of them reaches it, which is the rule; else ahead of them. As for the
    // run's own writes, a read moves on by at most 2 a sample.
    bool feedBesideReads = pending.left != nullptr;
    for (const Grain* g : { &grainA, &grainB })
        if (feedBesideReads && g->isActive())
        {
            int offset = static_cast<int> (g->position) - 1 - w0;
            if (offset < 0)
                offset += length;
            feedBesideReads = offset + 2 * r + 8 + pending.count <= length;
        }
    if (! feedBesideReads)
        flushFeedback();
    const int padded = (r + 3) & ~3;
    for (int j = r; j < padded; ++j)
        posE[j] = 1.0f;

    ReadsFeed besideReads {};
    if (feedBesideReads)
    {
        // Each sample through the filters is a chain of three dependent steps, which the reads'
        // work hides only while a group takes up a few of them: a run shorter than what is
        // pending takes up only its share in mode 1, whose runs keep the rest pending ahead of
        // their own (it still ends at the write position, and the count never grows by it).
        const int groups = padded / 4;
        const int taken = Mode == 1 ? std::min (pending.count, mostTakenPerGroup * groups) : pending.count;
        besideReads = ReadsFeed { _mm_setr_ps (pending.left->b1, pending.right->b1, 0.0f, 0.0f),
                                  _mm_setr_ps (pending.left->y1, pending.right->y1, 0.0f, 0.0f),
                                  pending.valuesLeft,
                                  pending.valuesRight,
                                  buffers[0],
                                  buffers[1],
                                  pending.w0,
                                  std::min (taken, length - pending.w0),
                                  taken,
                                  (taken + groups - 1) / groups };
    }

    alignas (16) float mixL[runSamples + 3], mixR[runSamples + 3], echoL4[runSamples + 3], echoR4[runSamples + 3];
    // The output goes straight where it belongs, in whole groups of four, unless it shares memory
    // with an input that the run reads after the reads.
    float* const yl = outLeft;
    float* const yr = outRight;
    bool direct = true;
    for (int i = 0; i < 6; ++i)
    {
        const auto from = reinterpret_cast<std::uintptr_t> (in[i] + first * stride[i]);
        const auto end = from + (static_cast<std::uintptr_t> ((r - 1) * stride[i]) + 1) * sizeof (float);
        for (const float* y : { yl, yr })
        {
            const auto yFrom = reinterpret_cast<std::uintptr_t> (y);
            direct = direct && (yFrom + static_cast<std::uintptr_t> (r) * sizeof (float) <= from || end <= yFrom);
        }
    }
    const int whole = direct ? r & ~3 : 0;
    const RunReads reads { &grainLine,
                           &echoLine,
                           buffers[0],
                           buffers[1],
                           buffers[2],
                           buffers[3],
                           activeA,
                           activeB,
                           readEcho,
                           padded,
                           posE,
                           activeA && grainA.state != Grain::holding,
                           activeB && grainB.state != Grain::holding,
                           mixL,
                           mixR,
                           echoL4,
                           echoR4,
                           feedBesideReads ? &besideReads : nullptr,
                           yl,
                           yr,
                           whole };
    const auto readWith = [&] (auto steps) noexcept {
# if defined(SHIFT_MODULE_WIDE_READS)
        if (readPath == Reads::avx512)
            readRunWindows<Mode == 2> (reads, steps);
        else if (readPath == Reads::avx2)
            readRunWide<Mode == 2> (reads, steps);
        else
# endif
            readRun<Mode == 2> (reads, steps);
        if (activeA)
            steps.store (&grainA, 0, reads.fadingA);
        if (activeB)
            steps.store (&grainB, 1, reads.fadingB);
    };
    const Grain* const courseA = activeA ? &grainA : nullptr;
    const Grain* const courseB = activeB ? &grainB : nullptr;
    // A position moves on by at most 2 a sample, and below 2^20 each of its sums rounds by at
    // most 1/16, so positions this far from the line's end do not reach it in the run: their
    // course needs no wrapping. The reads of positions from 1 on then need no checks either.
    bool wraps = ! (lineEnd <= 1048576.0f);
    for (const Grain* g : { courseA, courseB })
        wraps = wraps ||
            (g != nullptr && ! (g->position >= 1.0f && g->position + 2.0f * static_cast<float> (r) + 16.0f < lineEnd));
    if (reads.fadingA || reads.fadingB)
    {
        if (wraps)
            readWith (PairCourse<true> (courseA, courseB, lineEnd, modulation, s5, r));
        else
            readWith (PairCourse<true, false> (courseA, courseB, lineEnd, modulation, s5, r));
    }
    else if (wraps)
        readWith (PairCourse<false> (courseA, courseB, lineEnd, modulation, s5, r));
    else
        readWith (PairCourse<false, false> (courseA, courseB, lineEnd, modulation, s5, r));
    if (feedBesideReads)
    {
        alignas (16) float y1[4];
        _mm_store_ps (y1, besideReads.y1);
        pending.left->y1 = y1[0];
        pending.right->y1 = y1[1];
        const int taken = besideReads.count;
        if (taken == pending.count)
        {
            pending.left->x1 = pending.lastLeft;
            pending.right->x1 = pending.lastRight;
            pending.left = pending.right = nullptr;
        }
        else
        {
            std::copy (pending.valuesLeft + taken, pending.valuesLeft + pending.count, pending.valuesLeft);
            std::copy (pending.valuesRight + taken, pending.valuesRight + pending.count, pending.valuesRight);
            pending.w0 = pending.w0 + taken < length ? pending.w0 + taken : pending.w0 + taken - length;
            pending.count -= taken;
        }
    }

    // What the lines take and the output. Nothing here recurs but the filters of mode 1 and the
    // count of silent echo writes, so the inputs are gathered into arrays first and the loops
    // over them run lane-wise.
    float* const lineLeft = buffers[0];
    float* const lineRight = buffers[1];
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];
    // The run's output: with direct stores the groups up to whole are there already and the rest
    // joins them now; otherwise all of it is copied where the inputs have been read.
    const auto output = [yl, yr, r] (const float* left, const float* right, int from) noexcept {
        std::copy (left + from, left + r, yl + from);
        std::copy (right + from, right + r, yr + from);
    };
    if (direct)
        Mode == 2 ? output (echoL4, echoR4, whole) : output (mixL, mixR, whole);
    // The grains' sum (with the echo but in mode 2) and the echo, wherever they are.
    const float* const sumL = Mode == 2 || ! direct ? mixL : yl;
    const float* const sumR = Mode == 2 || ! direct ? mixR : yr;
    const float* const echoInL = direct ? yl : echoL4;
    const float* const echoInR = direct ? yr : echoR4;
    int zeroRun = echoZeroRun;
    // Inputs that change from sample to sample are read where they are; the others are
    // gathered into arrays.
    alignas (16) float heldL[runSamples], heldR[runSamples], heldGains[runSamples];
    const auto gather = [r] (const float* from, int step, float* to) noexcept -> const float* {
        if (step == 1)
            return from;
        if (step == 0)
        {
            std::fill (to, to + r, *from);
            return to;
        }
        for (int j = 0; j < r; ++j)
            to[j] = from[j * step];
        return to;
    };
    const float* const inL = gather (in[0] + first * s0, s0, heldL);
    const float* const inR = gather (in[1] + first * s1, s1, heldR);
    const float* const gains = gather (in[4] + first * s4, s4, heldGains);
    // The run's writes: first from w0 to the end of the lines, then from their start.
    const int beforeWrap = std::min (r, length - w0);
    const auto write = [w0, beforeWrap, r] (const float* from, float* line) noexcept {
        std::copy (from, from + beforeWrap, line + w0);
        std::copy (from + beforeWrap, from + r, line);
    };
    if constexpr (Mode == 1)
    {
        // A run whose shift keeps one side of the dead band runs one filter pair (or none).
        // What the grain line takes; a run through one filter pair leaves it pending, after what
        // is still pending through the same pair.
        int ups = 0, downs = 0;
        if (s3 == 0)
        {
            ups = shift[0] >= 1.0f ? r : 0;
            downs = shift[0] <= -1.0f ? r : 0;
        }
        else
            for (int j = 0; j < r; ++j)
            {
                ups += shift[j * s3] >= 1.0f ? 1 : 0;
                downs += shift[j * s3] <= -1.0f ? 1 : 0;
            }
# if defined(SHIFT_MODULE_WIDE_READS)
        const bool wide = readPath == Reads::avx512;
# else
        const bool wide = false;
# endif
        if (ups == r || downs == r)
        {
            OnePole& left = ups == r ? upLeft : downLeft;
            OnePole& right = ups == r ? upRight : downRight;
            if (pending.left != &left)
                flushFeedback();
            // What is still pending ends at w0; its last inputs come before the run's. Otherwise
            // the filters hold their state as the last input left it.
            const bool joins = pending.left != nullptr;
            const int at = joins ? pending.count : 0;
            const float previousLeft = joins ? pending.lastLeft : left.x1;
            const float previousRight = joins ? pending.lastRight : right.x1;
            if (! joins)
                pending.w0 = w0;
            pending.left = &left;
            pending.right = &right;
            pending.count = at + r;
            // Their inputs are only needed premixed, so they are summed and premixed in one pass.
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const premix = wide ? &premixedSumsWide : &premixedSums;
# else
            (void) wide;
            auto* const premix = &premixedSums;
# endif
            pending.lastLeft = premix (left.a0, left.a1, previousLeft, inL, gains, sumL, pending.valuesLeft + at, r);
            pending.lastRight =
                premix (right.a0, right.a1, previousRight, inR, gains, sumR, pending.valuesRight + at, r);
        }
        else
        {
            flushFeedback();
            alignas (16) float vL[runSamples], vR[runSamples];
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const sums = wide ? &feedbackSumsWide : &feedbackSums;
# else
            auto* const sums = &feedbackSums;
# endif
            sums (inL, gains, sumL, vL, r);
            sums (inR, gains, sumR, vR, r);
            if (ups == 0 && downs == 0)
            {
                write (vL, lineLeft);
                write (vR, lineRight);
            }
            else
            {
                OnePole fUpLeft = upLeft, fUpRight = upRight, fDownLeft = downLeft, fDownRight = downRight;
                int w = w0;
                for (int j = 0; j < r; ++j)
                {
                    const float sj = shift[j * s3];
                    float l = vL[j], rr = vR[j];
                    if (sj >= 1.0f)
                    {
                        l = fUpLeft.run (l);
                        rr = fUpRight.run (rr);
                    }
                    else if (sj <= -1.0f)
                    {
                        l = fDownLeft.run (l);
                        rr = fDownRight.run (rr);
                    }
                    lineLeft[w] = l;
                    lineRight[w] = rr;
                    if (++w >= length)
                        w -= length;
                }
                upLeft = fUpLeft;
                upRight = fUpRight;
                downLeft = fDownLeft;
                downRight = fDownRight;
            }
        }
        // Once every slot of the echo line holds a zero, writing more zeros changes nothing a
        // read can tell: a zero's sign never reaches a read, which adds 1e-8 to every sum that
        // comes out zero and leaves every other sum as it is.
        if (zeroRun < length)
        {
            std::fill (echoLeft + w0, echoLeft + w0 + beforeWrap, 0.0f);
            std::fill (echoRight + w0, echoRight + w0 + beforeWrap, 0.0f);
            std::fill (echoLeft, echoLeft + (r - beforeWrap), 0.0f);
            std::fill (echoRight, echoRight + (r - beforeWrap), 0.0f);
        }
        zeroRun = std::min (zeroRun + r, length);
    }
    else
    {
        // What the echo line takes goes straight into it, first from w0 to its end, then from its
        // start.
        const int afterWrap = r - beforeWrap;
        if constexpr (Mode == 0)
        {
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const scale = readPath == Reads::avx512 ? &productsWide : &products;
# else
            auto* const scale = &products;
# endif
            scale (gains, sumL, echoLeft + w0, beforeWrap);
            scale (gains + beforeWrap, sumL + beforeWrap, echoLeft, afterWrap);
            scale (gains, sumR, echoRight + w0, beforeWrap);
            scale (gains + beforeWrap, sumR + beforeWrap, echoRight, afterWrap);
        }
        else
        {
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const sums = readPath == Reads::avx512 ? &feedbackSumsWide : &feedbackSums;
# else
            auto* const sums = &feedbackSums;
# endif
            sums (sumL, gains, echoInL, echoLeft + w0, beforeWrap);
            sums (sumL + beforeWrap, gains + beforeWrap, echoInL + beforeWrap, echoLeft, afterWrap);
            sums (sumR, gains, echoInR, echoRight + w0, beforeWrap);
            sums (sumR + beforeWrap, gains + beforeWrap, echoInR + beforeWrap, echoRight, afterWrap);
        }
        // The count of silent echo writes after the run is the number of silent ones ending it,
        // found from the end (where a sounding echo usually is at once).
        int lastSounding = r - 1;
        const auto silent = [echoLeft, echoRight, w0, beforeWrap] (int j) noexcept {
            const int slot = j < beforeWrap ? w0 + j : j - beforeWrap;
            return echoLeft[slot] == 0.0f && echoRight[slot] == 0.0f;
        };
        while (lastSounding >= 0 && silent (lastSounding))
            --lastSounding;
        zeroRun = lastSounding < 0 ? std::min (zeroRun + r, length) : std::min (r - 1 - lastSounding, length);
        write (inL, lineLeft);
        write (inR, lineRight);
    }
    const int w = w0 + r < length ? w0 + r : w0 + r - length;
    // The slots the next run writes were last written a whole line length ago, long out of the
    // caches: they are fetched for writing now, a cache line at a time.
# if defined(__GNUC__)
    for (int j = 0; length >= 2 * runSamples && j < runSamples; j += 16)
    {
        const int slot = w + j < length ? w + j : w + j - length;
        __builtin_prefetch (lineLeft + slot, 1, 3);
        __builtin_prefetch (lineRight + slot, 1, 3);
        if (Mode != 1)
        {
            __builtin_prefetch (echoLeft + slot, 1, 3);
            __builtin_prefetch (echoRight + slot, 1, 3);
        }
    }
# endif

    grainLine.setWriteIndexFilled (w);
    echoLine.setWriteIndexFilled (w);
    countdownA -= r;
    countdownB -= r;
    outLeft = yl + r;
    outRight = yr + r;
    echoZeroRun = zeroRun;
    delayMs = depthAt (r - 1);
    shiftCents = shift[(r - 1) * s3];
    // An output that shares memory with an input is written only once every input has been read.
    if (! direct)
        Mode == 2 ? output (echoL4, echoR4, 0) : output (mixL, mixR, 0);
    return r;
}

template int ShiftModule::processRun<0> (int, int) noexcept;
template int ShiftModule::processRun<1> (int, int) noexcept;
template int ShiftModule::processRun<2> (int, int) noexcept;
#endif
