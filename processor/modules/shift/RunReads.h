#pragma once

#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/FeedbackPath.h"
#include "processor/modules/shift/GrainCourse.h"
#include "processor/modules/shift/LineReads.h"

#if defined(__SSE2__)
namespace shiftKernels
{
// What the reads of a run take and give.
struct RunReads
{
    const ShiftModule::Line* grainLine;
    const ShiftModule::Line* echoLine;
    const float* grainLeft;
    const float* grainRight;
    const float* echoLeft;
    const float* echoRight;
    bool activeA, activeB, readEcho;
    int padded;
    const float* posE;
    bool fadingA, fadingB;
    float* mixL;
    float* mixR;
    float* echoL;
    float* echoR;
    ReadsFeed* feed; // null when nothing is taken up beside the reads
    // The groups before sample whole store the output (the echo in mode 2, else the sum) straight
    // into outL and outR instead of the arrays.
    float* outL;
    float* outR;
    int whole;

    float* to (float* array, float* out, int j) const noexcept { return j < whole ? out + j : array + j; }
};

/**
    What every form of a run's reads shares: local copies of what the reads take (the stores of
    the loop could otherwise change any of their fields, which would then be loaded again after
    each) and of the grains' course (whose state then stays in registers), and for each group of
    four samples the grains' course and what is taken up beside the reads. Its functions are
    inlined into each form's loop, whatever instructions that loop is built for.
*/
template <typename Steps>
struct RunLoop
{
    const RunReads run;
    ReadsFeed feed {};
    Steps steps;

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    RunLoop (const RunReads& reads, const Steps& courses) noexcept
        : run (reads), steps (courses)
    {
        if (run.feed != nullptr)
            feed = *run.feed;
    }

    /** The group of samples j to j + 3, the k-th share of what is pending taken up beside it. */
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    CourseGroup
    group (int j, int k) noexcept
    {
        CourseGroup g;
        steps.step4 (j, g);
        feed.take (k * feed.perGroup, (k + 1) * feed.perGroup);
        return g;
    }

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    finish (Steps& courses) noexcept
    {
        if (run.feed != nullptr)
            *run.feed = feed;
        courses = steps;
    }
};

// The reads of a run, four samples at a time, each group after its grains' course. An idle grain
// adds exactly 0, as on the one-sample path. Mode 2 keeps the grains' sum and the echo apart; the
// other modes sum all three.
template <bool Apart, typename Steps>
void readRun (const RunReads& reads, Steps& courses) noexcept
{
    RunLoop<Steps> loop (reads, courses);
    const RunReads& run = loop.run;
    for (int j = 0; j < run.padded; j += 4)
    {
        const CourseGroup group = loop.group (j, j / 4);
        __m128 aL = _mm_setzero_ps(), aR = _mm_setzero_ps(), bL = _mm_setzero_ps(), bR = _mm_setzero_ps();
        __m128 eL = _mm_set1_ps (1.0e-8f), eR = eL;
        if (run.activeA)
        {
            readFour (*run.grainLine, run.grainLeft, run.grainRight, group.posA, aL, aR);
            const __m128 h = fadeGains (run.fadingA, group.cosA);
            aL = _mm_mul_ps (aL, h);
            aR = _mm_mul_ps (aR, h);
        }
        if (run.activeB)
        {
            readFour (*run.grainLine, run.grainLeft, run.grainRight, group.posB, bL, bR);
            const __m128 h = fadeGains (run.fadingB, group.cosB);
            bL = _mm_mul_ps (bL, h);
            bR = _mm_mul_ps (bR, h);
        }
        if (run.readEcho)
            readFour (*run.echoLine, run.echoLeft, run.echoRight, _mm_load_ps (run.posE + j), eL, eR);
        if constexpr (Apart)
        {
            _mm_store_ps (run.mixL + j, _mm_add_ps (aL, bL));
            _mm_store_ps (run.mixR + j, _mm_add_ps (aR, bR));
            _mm_storeu_ps (run.to (run.echoL, run.outL, j), eL);
            _mm_storeu_ps (run.to (run.echoR, run.outR, j), eR);
        }
        else
        {
            _mm_storeu_ps (run.to (run.mixL, run.outL, j), _mm_add_ps (_mm_add_ps (eL, aL), bL));
            _mm_storeu_ps (run.to (run.mixR, run.outR, j), _mm_add_ps (_mm_add_ps (eR, aR), bR));
        }
    }
    loop.finish (courses);
}

# if defined(SHIFT_MODULE_WIDE_READS)
// A grain's reads of both channels (left in the low four lanes) times its gains.
__attribute__ ((target ("avx2"), always_inline)) inline __m256 withGains (__m256 reads, __m128 gains) noexcept
{
    return _mm256_mul_ps (reads, _mm256_insertf128_ps (_mm256_castps128_ps256 (gains), gains, 1));
}

// What a group of the eight-lane forms gives: the grains' sum apart from the echo (mode 2) or
// with it, and the echo, where readRun() puts them.
template <bool Apart>
__attribute__ ((target ("avx2"), always_inline)) inline void storeGroupWide (const RunReads& run, int j, __m256 a,
                                                                             __m256 b, __m256 e) noexcept
{
    if constexpr (Apart)
    {
        const __m256 mix = _mm256_add_ps (a, b);
        _mm_storeu_ps (run.to (run.echoL, run.outL, j), _mm256_castps256_ps128 (e));
        _mm_storeu_ps (run.to (run.echoR, run.outR, j), _mm256_extractf128_ps (e, 1));
        _mm_store_ps (run.mixL + j, _mm256_castps256_ps128 (mix));
        _mm_store_ps (run.mixR + j, _mm256_extractf128_ps (mix, 1));
    }
    else
    {
        const __m256 mix = _mm256_add_ps (_mm256_add_ps (e, a), b);
        _mm_storeu_ps (run.to (run.mixL, run.outL, j), _mm256_castps256_ps128 (mix));
        _mm_storeu_ps (run.to (run.mixR, run.outR, j), _mm256_extractf128_ps (mix, 1));
    }
}

// readRun() with both channels of four samples in the eight lanes of one AVX vector, the same
// operations lane by lane.
template <bool Apart, typename Steps>
__attribute__ ((target ("avx2"))) void readRunWide (const RunReads& reads, Steps& courses) noexcept
{
    RunLoop<Steps> loop (reads, courses);
    const RunReads& run = loop.run;
    for (int j = 0; j < run.padded; j += 4)
    {
        const CourseGroup group = loop.group (j, j / 4);
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps(), e = _mm256_set1_ps (1.0e-8f);
        if (run.activeA)
            a = withGains (readFourWide<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posA),
                           fadeGains (run.fadingA, group.cosA));
        if (run.activeB)
            b = withGains (readFourWide<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posB),
                           fadeGains (run.fadingB, group.cosB));
        if (run.readEcho)
            e = readFourWide (*run.echoLine, run.echoLeft, run.echoRight, _mm_load_ps (run.posE + j));
        storeGroupWide<Apart> (run, j, a, b, e);
    }
    loop.finish (courses);
}

// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#  pragma GCC diagnostic ignored "-Wuninitialized"
// readRunWide() with each channel's samples for four positions taken from one 16-sample window
// by two-table permutes instead of four loads and a transpose; the same operations lane by lane.
// Positions whose samples do not all lie in the window starting one before the first of them
// are read as readRunWide() reads them. With Pair, both grains sound and their reads stay
// inside the line: both go through one pair of permutes.
template <bool Apart, bool Pair, typename Steps>
__attribute__ ((target ("avx512f,avx512vl"))) void readRunWindowsWith (const RunReads& reads, Steps& courses) noexcept
{
    RunLoop<Steps> loop (reads, courses);
    const RunReads& run = loop.run;
    for (int j = 0; j < run.padded; j += 4)
    {
        const CourseGroup group = loop.group (j, j / 4);
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps(), e = _mm256_set1_ps (1.0e-8f);
        if constexpr (Pair)
            readPairWindows (run.grainLeft, run.grainRight, group.posA, group.posB, fadeGains (run.fadingA, group.cosA),
                             fadeGains (run.fadingB, group.cosB), a, b);
        if (! Pair && run.activeA)
            a = withGains (readFourWindow<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posA),
                           fadeGains (run.fadingA, group.cosA));
        if (! Pair && run.activeB)
            b = withGains (readFourWindow<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posB),
                           fadeGains (run.fadingB, group.cosB));
        if (run.readEcho)
            e = readFourWindow (*run.echoLine, run.echoLeft, run.echoRight, _mm_load_ps (run.posE + j));
        storeGroupWide<Apart> (run, j, a, b, e);
    }
    loop.finish (courses);
}

template <bool Apart, typename Steps>
__attribute__ ((target ("avx512f,avx512vl"))) void readRunWindows (const RunReads& reads, Steps& courses) noexcept
{
    if (! Steps::wraps && reads.activeA && reads.activeB)
        readRunWindowsWith<Apart, ! Steps::wraps> (reads, courses);
    else
        readRunWindowsWith<Apart, false> (reads, courses);
}
#  pragma GCC diagnostic pop
# endif
} // namespace shiftKernels
#endif
