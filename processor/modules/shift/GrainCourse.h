#pragma once

#include "processor/modules/FastPow2.h"
#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LineReads.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
namespace shiftKernels
{
// True when four more samples leave the grain in its state (its time is summed here exactly as
// the grain sums it): then they need none of the checks around Grain::advance().
inline bool keepsItsStateForFour (const ShiftModule::Grain& g) noexcept
{
    if (! g.isActive())
        return true;
    float elapsed = g.elapsedMs;
    for (int j = 0; j < 4; ++j)
        elapsed = stepTime (elapsed, g.msPerSample);
    return elapsed < stateEndMs (g.state, g.fadeMs, g.lengthMs);
}

// Grain::advance() four times; the read positions and gains of the four samples go to reads and
// gain.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
advanceFour (ShiftModule::Grain& g, const float* modulation, int modulationStride, LaneReads& reads,
             float* gain) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        reads.set (j, g.position);
        gain[j] = g.advance (modulation[j * modulationStride]);
    }
}

// The envelope gains of four samples from the cosines of a fading grain's oscillator, as
// Grain::advance() forms them, or a holding grain's.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline __m128
fadeGains (bool fading, __m128 cosines) noexcept
{
    return fading ? fadeGain (Lanes4 (cosines)) : Lanes4 (holdGain);
}

// Where the grains of a group of four samples read and their fade oscillators' cosines.
struct CourseGroup
{
    __m128 posA, cosA, posB, cosB;
};

// Both grains' course over a run, side by side in the lanes of SSE vectors: where each reads
// and at what gain, every lane's steps those of Grain::advance(). An idle grain's lanes read
// a harmless position and are not stored. Stepped four samples at a time beside the reads, so
// that the chains of dependent steps (positions, times, fade oscillators) overlap with each
// other, with the feedback filters' and with the reads' work. While neither grain fades (Fades
// false) the oscillators are left as they are: holding grains' gains are 1 whatever they hold,
// and their chain would only lengthen the loop.
template <bool Fades, bool Wraps = true>
struct PairCourse
{
    using Grain = ShiftModule::Grain;
    // Without wrapping, the run's reads of the grains all lie in [1, the line's end - 16), and
    // those of a group of four samples within a span of 7.
    static constexpr bool wraps = Wraps;

    // A and B in lanes 0 and 1; lanes 2 and 3 carry nothing of use.
    Lanes4 positions, ratios, lineEnds;
    Lanes4 times, msSteps;
    Lanes4 sines, cosines, oscSteps;
    float ratioA, ratioB;
    int countdownA, countdownB; // samples until a modulated grain takes its next ratio
    bool modulatedA, modulatedB;
    int count;
    // The ratios the countdowns take in the run, worked out ahead of it (A's first, then B's):
    // the loop only picks them, and its chains need not wait for the powers of two.
    static constexpr int mostDue = 4;
    alignas (16) float dueRatios[2 * mostDue];
    int nextA = 0, nextB = mostDue;

    static bool modulated (const Grain* g) noexcept { return g != nullptr && isModulated (g->modDepthCents); }

    PairCourse (const Grain* a, const Grain* b, float lineEnd, const float* modulationFrom, int modulationStride,
                int n) noexcept
        : modulatedA (modulated (a)), modulatedB (modulated (b)), count (n)
    {
        const auto ratio = [] (const Grain* g) noexcept {
            return g == nullptr ? 0.0f : (modulated (g) ? g->modRatio : g->currentRatio);
        };
        ratioA = ratio (a);
        ratioB = ratio (b);
        const float msA = a != nullptr ? a->msPerSample : 0.0f;
        const float msB = b != nullptr ? b->msPerSample : 0.0f;
        ratios = _mm_setr_ps (ratioA, ratioB, 0.0f, 0.0f);
        msSteps = _mm_setr_ps (msA, msB, 0.0f, 0.0f);
        positions = _mm_setr_ps (a != nullptr ? a->position : 1.0f, b != nullptr ? b->position : 1.0f, 1.0f, 1.0f);
        times = _mm_setr_ps (a != nullptr ? a->elapsedMs : 0.0f, b != nullptr ? b->elapsedMs : 0.0f, 0.0f, 0.0f);
        lineEnds = Lanes4 (lineEnd);
        sines = _mm_setr_ps (a != nullptr ? a->oscSin : 0.0f, b != nullptr ? b->oscSin : 0.0f, 0.0f, 0.0f);
        cosines = _mm_setr_ps (a != nullptr ? a->oscCos : 1.0f, b != nullptr ? b->oscCos : 1.0f, 1.0f, 1.0f);
        oscSteps = _mm_setr_ps (a != nullptr ? a->oscStep : 0.0f, b != nullptr ? b->oscStep : 0.0f, 0.0f, 0.0f);
        countdownA = modulatedA ? a->modCountdown : std::numeric_limits<int>::max();
        countdownB = modulatedB ? b->modCountdown : std::numeric_limits<int>::max();

        // A countdown of c takes its next ratio at sample c - 1 (at once when c <= 1), then
        // every 32 samples, from the shift at that sample.
        // Most runs are shorter than 64 samples, so that each grain takes at most two ratios and
        // both grains' fit one vector: B's then start at lane 2, and one set of powers serves.
        const auto dueCount = [n] (bool modulated, int countdown) noexcept {
            return modulated ? std::max (n - std::max (countdown - 1, 0) + modulationPeriod - 1, 0) / modulationPeriod
                             : 0;
        };
        const int dueA = dueCount (modulatedA, countdownA), dueB = dueCount (modulatedB, countdownB);
        if (dueA + dueB == 0)
            return;
        if (dueA <= 2 && dueB <= 2)
            nextB = 2;
        alignas (16) float cents[2 * mostDue] = {};
        const auto due = [&cents, modulationFrom, modulationStride, n] (int countdown, float depth, float shift,
                                                                        int lane) noexcept {
            for (int j = std::max (countdown - 1, 0); j < n; j += modulationPeriod)
                cents[lane++] = modulatedCents (depth, modulationFrom[j * modulationStride], shift);
        };
        if (modulatedA)
            due (countdownA, a->modDepthCents, a->shiftCents, 0);
        if (modulatedB)
            due (countdownB, b->modDepthCents, b->shiftCents, nextB);
        _mm_store_ps (dueRatios, ratioOfLanes (_mm_load_ps (cents)));
        if (nextB + dueB > 4)
            _mm_store_ps (dueRatios + 4, ratioOfLanes (_mm_load_ps (cents + 4)));
    }

    // One sample: where it reads and the cosines after the step.
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    one (__m128& read, __m128& cosine) noexcept
    {
        read = positions;
        positions = stepPosition<Wraps> (positions, ratios, lineEnds);
        times = stepTime (times, msSteps);
        if constexpr (Fades)
            stepOscillator (sines, cosines, oscSteps);
        cosine = cosines;
    }

    // one() after the countdowns' step, as Grain::advance() takes its ratios.
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    counted (__m128& read, __m128& cosine) noexcept
    {
        bool changed = false;
        if (modulatedA && ratioDue (countdownA))
        {
            ratioA = dueRatios[nextA++];
            changed = true;
        }
        if (modulatedB && ratioDue (countdownB))
        {
            ratioB = dueRatios[nextB++];
            changed = true;
        }
        if (changed)
            ratios = _mm_setr_ps (ratioA, ratioB, 0.0f, 0.0f);
        one (read, cosine);
    }

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    step4 (int j, CourseGroup& group) noexcept
    {
        __m128 p0, p1, p2, p3, c0, c1, c2, c3;
        if (j + 4 <= count && countdownA > 4 && countdownB > 4)
        {
            // No countdown reaches its next ratio here.
            countdownA -= modulatedA ? 4 : 0;
            countdownB -= modulatedB ? 4 : 0;
            one (p0, c0);
            one (p1, c1);
            one (p2, c2);
            one (p3, c3);
        }
        else if (j + 4 <= count)
        {
            // A countdown ends in the group: four steps in registers rather than the arrays below.
            counted (p0, c0);
            counted (p1, c1);
            counted (p2, c2);
            counted (p3, c3);
        }
        else
        {
            __m128 p[4], c[4];
            for (int k = 0; k < 4; ++k)
            {
                p[k] = c[k] = _mm_set1_ps (1.0f);
                if (j + k < count)
                    counted (p[k], c[k]);
            }
            p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
            c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
        }
        const __m128 p01 = _mm_unpacklo_ps (p0, p1), p23 = _mm_unpacklo_ps (p2, p3);
        const __m128 c01 = _mm_unpacklo_ps (c0, c1), c23 = _mm_unpacklo_ps (c2, c3);
        group.posA = _mm_movelh_ps (p01, p23);
        group.posB = _mm_movehl_ps (p23, p01);
        group.cosA = _mm_movelh_ps (c01, c23);
        group.cosB = _mm_movehl_ps (c23, c01);
    }

    void store (Grain* g, int lane, bool fading) const noexcept
    {
        alignas (16) float position[4], time[4], sine[4], cosine[4];
        _mm_store_ps (position, positions);
        _mm_store_ps (time, times);
        _mm_store_ps (sine, sines);
        _mm_store_ps (cosine, cosines);
        g->position = position[lane];
        g->elapsedMs = time[lane];
        if (fading)
        {
            g->oscSin = sine[lane];
            g->oscCos = cosine[lane];
        }
        if (lane == 0 ? modulatedA : modulatedB)
        {
            g->modRatio = lane == 0 ? ratioA : ratioB;
            g->modCountdown = lane == 0 ? countdownA : countdownB;
        }
    }
};
} // namespace shiftKernels
#endif
