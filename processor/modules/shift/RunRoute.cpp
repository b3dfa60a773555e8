#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/BlockState.h"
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
namespace shiftKernels
{
/** One run: where it starts and how long it is, and what its steps hand on to each other. */
struct RunFrame
{
    static constexpr int most = 128;
    InputCursors c; // at the run's first sample
    int w0, length, r, padded, whole;
    bool activeA, activeB, readEcho, direct, feedBeside;
    ReadsFeed feed;
    alignas (16) float posE[most + 3];
    alignas (16) float mixL[most + 3], mixR[most + 3], echoL4[most + 3], echoR4[most + 3];
    // What the writes take: the inputs (gathered where their stride is not 1), the grains' sum
    // (with the echo but in mode 2) and the echo, wherever they are.
    const float* inL;
    const float* inR;
    const float* gains;
    const float* sumL;
    const float* sumR;
    const float* echoInL;
    const float* echoInR;
    alignas (16) float heldL[most], heldR[most], heldGains[most];
};
} // namespace shiftKernels

using namespace shiftKernels;

# if defined(__GNUC__)
#  define SHIFT_RUN_STEP __attribute__ ((always_inline)) inline
# else
#  define SHIFT_RUN_STEP inline
# endif

namespace
{
constexpr int shortestRun = 8;

// An input's r samples from from on with the given stride: where they are for stride 1,
// otherwise gathered into to.
const float* gather (const float* from, int step, float* to, int r) noexcept
{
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
}

// The run's r samples into a line from slot w0 on: first to the end of the line, then from its
// start.
void writeWrapped (const float* from, float* line, int w0, int r, int length) noexcept
{
    const int beforeWrap = std::min (r, length - w0);
    std::copy (from, from + beforeWrap, line + w0);
    std::copy (from + beforeWrap, from + r, line);
}
} // namespace

// A run is a stretch in which no grain starts, ends or changes its state. The run reads the
// lines before it writes any, so a read at its sample j must not reach the slots it writes
// before j. A position moves on by 0.5 to 2 a sample and the write position by 1, so a grain
// whose reads begin o slots past the run's first write keeps clear of its writes for
// min (o - 4, (length - 8 - o) / 2) samples.
SHIFT_RUN_STEP int ShiftModule::runLength (int n) const noexcept
{
    const int length = lineLength;
    const int w0 = grainLine.getWriteIndex();
    int r = std::min (n, runSamples);
    if (! grainB.isActive())
        r = std::min (r, countdownA);
    if (! grainA.isActive())
        r = std::min (r, countdownB);
    const auto room = [w0, length] (const Grain& g, int most) noexcept {
        const int offset = readOffset (g.position, w0, length);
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
    if (grainA.isActive())
        r = room (grainA, r);
    if (grainB.isActive())
        r = room (grainB, r);
    return r;
}

// The echo's read positions, from the widest form the reads allow on; the run ends before a
// read that reaches what it writes.
SHIFT_RUN_STEP void ShiftModule::placeEchoReads (RunFrame& f) const noexcept
{
    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const InputCursors& c = f.c;
    int j = 0;
# if defined(SHIFT_MODULE_WIDE_READS)
    if (f.length >= 2 * runSamples && readPath == Reads::avx512 && (c.s2 == 0 || c.s2 == 1))
        j = echoPositionsWide (c.delay, c.s2, f.r, f.w0, f.length, k, longestDelayMs, f.posE);
# endif
    if (f.length >= 2 * runSamples)
        j = echoPositionsLanes (c.delay, c.s2, j, f.r, f.w0, f.length, k, longestDelayMs, f.posE);
    f.r = echoPositionsPlain (c.delay, c.s2, j, f.r, f.w0, f.length, k, longestDelayMs, f.posE);
}

// What a previous run left pending (it ends at w0) goes into the grain line beside the reads
// when none of them reaches it, which is the rule; else ahead of them. As for the run's own
// writes, a read moves on by at most 2 a sample.
template <int Mode>
SHIFT_RUN_STEP void ShiftModule::prepareFeedBeside (RunFrame& f) noexcept
{
    f.feedBeside = pending.left != nullptr;
    for (const Grain* g : { &grainA, &grainB })
        if (f.feedBeside && g->isActive())
        {
            const int offset = readOffset (g->position, f.w0, f.length);
            f.feedBeside = offset + 2 * f.r + 8 + pending.count <= f.length;
        }
    f.feed = ReadsFeed {};
    if (! f.feedBeside)
    {
        flushFeedback();
        return;
    }
    // Each sample through the filters is a chain of three dependent steps, which the reads' work
    // hides only while a group takes up a few of them: a run shorter than what is pending takes
    // up only its share in mode 1, whose runs keep the rest pending ahead of their own (it still
    // ends at the write position, and the count never grows by it).
    const int groups = f.padded / 4;
    const int taken = Mode == 1 ? std::min (pending.count, mostTakenPerGroup * groups) : pending.count;
    f.feed = ReadsFeed { _mm_setr_ps (pending.left->b1, pending.right->b1, 0.0f, 0.0f),
                         _mm_setr_ps (pending.left->y1, pending.right->y1, 0.0f, 0.0f),
                         pending.valuesLeft,
                         pending.valuesRight,
                         buffers[0],
                         buffers[1],
                         pending.w0,
                         std::min (taken, f.length - pending.w0),
                         taken,
                         (taken + groups - 1) / groups };
}

// Whether the run's output may go straight where it belongs: not when it shares memory with an
// input that the run reads after the reads.
SHIFT_RUN_STEP bool ShiftModule::outputApart (int first, int r) const noexcept
{
    bool apart = true;
    for (int i = 0; i < 6; ++i)
    {
        const auto from = reinterpret_cast<std::uintptr_t> (in[i] + first * stride[i]);
        const auto end = from + (static_cast<std::uintptr_t> ((r - 1) * stride[i]) + 1) * sizeof (float);
        for (const float* y : { outLeft, outRight })
        {
            const auto yFrom = reinterpret_cast<std::uintptr_t> (y);
            apart = apart && (yFrom + static_cast<std::uintptr_t> (r) * sizeof (float) <= from || end <= yFrom);
        }
    }
    return apart;
}

// The reads of the run through the instructions the module chose, with the grains' course in
// the form the run allows, which then goes back into the grains.
template <int Mode>
SHIFT_RUN_STEP void ShiftModule::readRunOf (RunFrame& f) noexcept
{
    const RunReads reads { &grainLine,
                           &echoLine,
                           buffers[0],
                           buffers[1],
                           buffers[2],
                           buffers[3],
                           f.activeA,
                           f.activeB,
                           f.readEcho,
                           f.padded,
                           f.posE,
                           f.activeA && grainA.state != Grain::holding,
                           f.activeB && grainB.state != Grain::holding,
                           f.mixL,
                           f.mixR,
                           f.echoL4,
                           f.echoR4,
                           f.feedBeside ? &f.feed : nullptr,
                           outLeft,
                           outRight,
                           f.whole };
    const auto readWith = [&] (auto steps) noexcept {
# if defined(SHIFT_MODULE_WIDE_READS)
        if (readPath == Reads::avx512)
            readRunWindows<Mode == 2> (reads, steps);
        else if (readPath == Reads::avx2)
            readRunWide<Mode == 2> (reads, steps);
        else
# endif
            readRun<Mode == 2> (reads, steps);
        if (f.activeA)
            steps.store (&grainA, 0, reads.fadingA);
        if (f.activeB)
            steps.store (&grainB, 1, reads.fadingB);
    };
    const Grain* const courseA = f.activeA ? &grainA : nullptr;
    const Grain* const courseB = f.activeB ? &grainB : nullptr;
    const auto lineEnd = static_cast<float> (f.length);
    const float* const modulation = f.c.modulation;
    const int r = f.r, s5 = f.c.s5;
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
}

// What the reads took up of what was pending leaves the filters and the rest.
SHIFT_RUN_STEP void ShiftModule::settlePending (const RunFrame& f) noexcept
{
    alignas (16) float y1[4];
    _mm_store_ps (y1, f.feed.y1);
    pending.left->y1 = y1[0];
    pending.right->y1 = y1[1];
    const int taken = f.feed.count;
    if (taken == pending.count)
    {
        pending.left->x1 = pending.lastLeft;
        pending.right->x1 = pending.lastRight;
        pending.left = pending.right = nullptr;
        return;
    }
    std::copy (pending.valuesLeft + taken, pending.valuesLeft + pending.count, pending.valuesLeft);
    std::copy (pending.valuesRight + taken, pending.valuesRight + pending.count, pending.valuesRight);
    pending.w0 = pending.w0 + taken < f.length ? pending.w0 + taken : pending.w0 + taken - f.length;
    pending.count -= taken;
}

// What the grain line takes in mode 1. A run whose shift keeps one side of the dead band runs
// one filter pair (or none); a run through one filter pair leaves what it feeds back pending,
// after what is still pending through the same pair.
SHIFT_RUN_STEP void ShiftModule::writeFeedbackRun (const RunFrame& f) noexcept
{
    const int r = f.r, s3 = f.c.s3;
    const float* const shift = f.c.shift;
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
    auto* const premix = wide ? &premixedSumsWide : &premixedSums;
    auto* const sums = wide ? &feedbackSumsWide : &feedbackSums;
# else
    auto* const premix = &premixedSums;
    auto* const sums = &feedbackSums;
# endif
    if (ups == r || downs == r)
    {
        OnePole& left = ups == r ? filters.upLeft : filters.downLeft;
        OnePole& right = ups == r ? filters.upRight : filters.downRight;
        if (pending.left != &left)
            flushFeedback();
        // What is still pending ends at w0; its last inputs come before the run's. Otherwise the
        // filters hold their state as the last input left it.
        const bool joins = pending.left != nullptr;
        const int at = joins ? pending.count : 0;
        const float previousLeft = joins ? pending.lastLeft : left.x1;
        const float previousRight = joins ? pending.lastRight : right.x1;
        if (! joins)
            pending.w0 = f.w0;
        pending.left = &left;
        pending.right = &right;
        pending.count = at + r;
        // Their inputs are only needed premixed, so they are summed and premixed in one pass.
        pending.lastLeft = premix (left.a0, left.a1, previousLeft, f.inL, f.gains, f.sumL, pending.valuesLeft + at, r);
        pending.lastRight =
            premix (right.a0, right.a1, previousRight, f.inR, f.gains, f.sumR, pending.valuesRight + at, r);
        return;
    }
    flushFeedback();
    alignas (16) float vL[runSamples], vR[runSamples];
    sums (f.inL, f.gains, f.sumL, vL, r);
    sums (f.inR, f.gains, f.sumR, vR, r);
    if (ups == 0 && downs == 0)
    {
        writeWrapped (vL, buffers[0], f.w0, r, f.length);
        writeWrapped (vR, buffers[1], f.w0, r, f.length);
        return;
    }
    FeedbackFilters filtersNow = filters;
    int w = f.w0;
    for (int j = 0; j < r; ++j)
    {
        float l = vL[j], rr = vR[j];
        filtersNow.run (shift[j * s3], l, rr);
        buffers[0][w] = l;
        buffers[1][w] = rr;
        if (++w >= f.length)
            w -= f.length;
    }
    filters = filtersNow;
}

// What the lines take in modes 0 and 2: the echo goes straight into its line, the input into
// the grain line. Returns the count of silent echo writes after the run.
template <int Mode>
SHIFT_RUN_STEP int ShiftModule::writeEchoRun (const RunFrame& f) noexcept
{
    const int r = f.r, w0 = f.w0, length = f.length;
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];
    const int beforeWrap = std::min (r, length - w0);
    const int afterWrap = r - beforeWrap;
    if constexpr (Mode == 0)
    {
# if defined(SHIFT_MODULE_WIDE_READS)
        auto* const scale = readPath == Reads::avx512 ? &productsWide : &products;
# else
        auto* const scale = &products;
# endif
        scale (f.gains, f.sumL, echoLeft + w0, beforeWrap);
        scale (f.gains + beforeWrap, f.sumL + beforeWrap, echoLeft, afterWrap);
        scale (f.gains, f.sumR, echoRight + w0, beforeWrap);
        scale (f.gains + beforeWrap, f.sumR + beforeWrap, echoRight, afterWrap);
    }
    else
    {
# if defined(SHIFT_MODULE_WIDE_READS)
        auto* const sums = readPath == Reads::avx512 ? &feedbackSumsWide : &feedbackSums;
# else
        auto* const sums = &feedbackSums;
# endif
        sums (f.sumL, f.gains, f.echoInL, echoLeft + w0, beforeWrap);
        sums (f.sumL + beforeWrap, f.gains + beforeWrap, f.echoInL + beforeWrap, echoLeft, afterWrap);
        sums (f.sumR, f.gains, f.echoInR, echoRight + w0, beforeWrap);
        sums (f.sumR + beforeWrap, f.gains + beforeWrap, f.echoInR + beforeWrap, echoRight, afterWrap);
    }
    writeWrapped (f.inL, buffers[0], w0, r, length);
    writeWrapped (f.inR, buffers[1], w0, r, length);
    // The count of silent echo writes after the run is the number of silent ones ending it,
    // found from the end (where a sounding echo usually is at once).
    int lastSounding = r - 1;
    const auto silent = [echoLeft, echoRight, w0, beforeWrap] (int j) noexcept {
        const int slot = j < beforeWrap ? w0 + j : j - beforeWrap;
        return echoLeft[slot] == 0.0f && echoRight[slot] == 0.0f;
    };
    while (lastSounding >= 0 && silent (lastSounding))
        --lastSounding;
    return lastSounding < 0 ? std::min (echoZeroRun + r, length) : std::min (r - 1 - lastSounding, length);
}

template <int Mode>
int ShiftModule::processRun (int first, int n) noexcept
{
    static_assert (runSamples <= modulationPeriod * PairCourse<true>::mostDue,
                   "a run takes at most mostDue ratios a grain");
    static_assert (runSamples == RunFrame::most, "a run's frame holds the longest run");
    RunFrame f;
    f.r = runLength (n);
    if (f.r < shortestRun)
        return 0;
    f.c = cursorsFrom (first);
    f.w0 = grainLine.getWriteIndex();
    f.length = lineLength;
    f.activeA = grainA.isActive();
    f.activeB = grainB.isActive();
    // The echo line of mode 1 is only written with zeros; a line holding only zeros reads 0
    // wherever the run reads it, since no read reaches what the run writes.
    f.readEcho = echoZeroRun < f.length;
    if (Mode != 1 || f.readEcho)
    {
        placeEchoReads (f);
        if (f.r < shortestRun)
            return 0;
    }
    const int r = f.r, length = f.length, w0 = f.w0;
    f.padded = (r + 3) & ~3;
    prepareFeedBeside<Mode> (f);
    for (int j = r; j < f.padded; ++j)
        f.posE[j] = 1.0f;
    // The output goes straight where it belongs, in whole groups of four, when it may.
    f.direct = outputApart (first, r);
    f.whole = f.direct ? r & ~3 : 0;
    readRunOf<Mode> (f);
    if (f.feedBeside)
        settlePending (f);

    // What the lines take and the output. Nothing here recurs but the filters of mode 1 and the
    // count of silent echo writes, so the inputs are gathered into arrays first and the loops
    // over them run lane-wise. With direct stores the output's groups up to whole are there
    // already and the rest joins them now; otherwise all of it is copied once every input has
    // been read.
    float* const yl = outLeft;
    float* const yr = outRight;
    const auto output = [yl, yr, r] (const float* left, const float* right, int from) noexcept {
        std::copy (left + from, left + r, yl + from);
        std::copy (right + from, right + r, yr + from);
    };
    if (f.direct)
        Mode == 2 ? output (f.echoL4, f.echoR4, f.whole) : output (f.mixL, f.mixR, f.whole);
    f.sumL = Mode == 2 || ! f.direct ? f.mixL : yl;
    f.sumR = Mode == 2 || ! f.direct ? f.mixR : yr;
    f.echoInL = f.direct ? yl : f.echoL4;
    f.echoInR = f.direct ? yr : f.echoR4;
    f.inL = gather (f.c.xl, f.c.s0, f.heldL, r);
    f.inR = gather (f.c.xr, f.c.s1, f.heldR, r);
    f.gains = gather (f.c.feedback, f.c.s4, f.heldGains, r);
    if constexpr (Mode == 1)
    {
        writeFeedbackRun (f);
        // Once every slot of the echo line holds a zero, writing more zeros changes nothing a
        // read can tell: a zero's sign never reaches a read, which adds 1e-8 to every sum that
        // comes out zero and leaves every other sum as it is.
        if (echoZeroRun < length)
        {
            const int beforeWrap = std::min (r, length - w0);
            for (float* echo : { buffers[2], buffers[3] })
            {
                std::fill (echo + w0, echo + w0 + beforeWrap, 0.0f);
                std::fill (echo, echo + (r - beforeWrap), 0.0f);
            }
        }
        echoZeroRun = std::min (echoZeroRun + r, length);
    }
    else
        echoZeroRun = writeEchoRun<Mode> (f);

    const int w = w0 + r < length ? w0 + r : w0 + r - length;
    // The slots the next run writes were last written a whole line length ago, long out of the
    // caches: they are fetched for writing now, a cache line at a time.
# if defined(__GNUC__)
    for (int j = 0; length >= 2 * runSamples && j < runSamples; j += 16)
    {
        const int slot = w + j < length ? w + j : w + j - length;
        __builtin_prefetch (buffers[0] + slot, 1, 3);
        __builtin_prefetch (buffers[1] + slot, 1, 3);
        if (Mode != 1)
        {
            __builtin_prefetch (buffers[2] + slot, 1, 3);
            __builtin_prefetch (buffers[3] + slot, 1, 3);
        }
    }
# endif

    grainLine.setWriteIndexFilled (w);
    echoLine.setWriteIndexFilled (w);
    countdownA -= r;
    countdownB -= r;
    outLeft = yl + r;
    outRight = yr + r;
    const float longestDelayMs = static_cast<float> (lineLength) / (sampleRate / 1000.0f);
    delayMs = clampDelayMs (f.c.delay[(r - 1) * f.c.s2], longestDelayMs);
    shiftCents = f.c.shift[(r - 1) * f.c.s3];
    if (! f.direct)
        Mode == 2 ? output (f.echoL4, f.echoR4, 0) : output (f.mixL, f.mixR, 0);
    return r;
}

# undef SHIFT_RUN_STEP

template int ShiftModule::processRun<0> (int, int) noexcept;
template int ShiftModule::processRun<1> (int, int) noexcept;
template int ShiftModule::processRun<2> (int, int) noexcept;
#endif
