#include "engine/ugens/UGLFO.h"

#include "engine/simd/SimdLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

namespace
{
// The shortest block whose saw runs in lanes.
constexpr int sawLanesMinimum = 64;
} // namespace

#if defined(__x86_64__) || defined(__i386__)
# define UGLFO_WIDE_KERNELS 1
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
# include <immintrin.h>
namespace
{
// The sine of the four-lane loop eight samples at a time, the doubles in one vector: the same
// operations in the same order for every sample. Returns how many samples it wrote.
__attribute__ ((target ("avx512f"))) int sineAvx512 (const float* x, float* o, int n) noexcept
{
    const __m512d halfD = _mm512_set1_pd (0.5);
    const __m512d twoPi = _mm512_set1_pd (static_cast<double> (6.2831855f));
    const __m512d linear = _mm512_set1_pd (static_cast<double> (1.2732395f));
    const __m512d quadratic = _mm512_set1_pd (static_cast<double> (0.4052847f));
    const __m512i negate = _mm512_set1_epi64 (static_cast<long long> (0x8000000000000000ull));
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m512d b = _mm512_mul_pd (_mm512_sub_pd (_mm512_cvtps_pd (_mm256_loadu_ps (x + i)), halfD), twoPi);
        const __m256 bf = _mm512_cvtpd_ps (b);
        const __m256 absBf = _mm256_blendv_ps (bf, _mm256_xor_ps (bf, signBit), _mm256_cmp_ps (bf, zero, _CMP_LT_OQ));
        const __m512d absB = _mm512_cvtps_pd (absBf);
        const __m512d r = _mm512_sub_pd (_mm512_mul_pd (linear, b), _mm512_mul_pd (_mm512_mul_pd (quadratic, b), absB));
        _mm256_storeu_ps (o + i,
                          _mm512_cvtpd_ps (_mm512_castsi512_pd (_mm512_xor_si512 (_mm512_castpd_si512 (r), negate))));
    }
    return i;
}

// firstOtherSide() sixteen phases at a time: the first index from i on, below n, whose phase is
// on the other side of one half than low says, or the index where fewer than sixteen are left.
__attribute__ ((target ("avx512f"))) int firstOtherSideAvx512 (const float* x, int i, int n, bool low) noexcept
{
    const __m512 half = _mm512_set1_ps (0.5f);
    const unsigned same = low ? 0xffffu : 0u;
    for (; i + 16 <= n; i += 16)
    {
        const unsigned below = _mm512_cmp_ps_mask (_mm512_loadu_ps (x + i), half, _CMP_LT_OQ);
        if (below != same)
            return i + __builtin_ctz (below ^ same);
    }
    return i;
}

// o[i] = v for i from begin to end, sixteen at a time.
__attribute__ ((target ("avx512f"))) void fillAvx512 (float* o, int begin, int end, float v) noexcept
{
    const __m512 value = _mm512_set1_ps (v);
    int i = begin;
    for (; i + 16 <= end; i += 16)
        _mm512_storeu_ps (o + i, value);
    if (i < end)
        _mm512_mask_storeu_ps (o + i, static_cast<__mmask16> ((1u << (end - i)) - 1u), value);
}
} // namespace
# pragma GCC diagnostic pop
#endif

namespace
{
// The first index from from on (or n) whose phase is on the other side of one half than low
// says, as the square's comparison x < 0.5 takes it.
int firstOtherSide (const float* x, int from, int n, bool low, bool wide) noexcept
{
    int i = from;
#if UGLFO_WIDE_KERNELS
    if (wide)
    {
        // Where it stops with sixteen or more left, i is the answer, which the loops below
        // leave as it is.
        i = firstOtherSideAvx512 (x, i, n, low);
    }
#else
    (void) wide;
#endif
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps (0.5f);
    const int same = low ? 0xf : 0;
    for (; i + 4 <= n; i += 4)
        if (_mm_movemask_ps (_mm_cmplt_ps (_mm_loadu_ps (x + i), half)) != same)
            break;
#endif
    while (i < n && (x[i] < 0.5f) == low)
        ++i;
    return i;
}

// o[begin .. end - 1] = v.
void fillSettled (float* o, int begin, int end, float v, bool wide) noexcept
{
#if UGLFO_WIDE_KERNELS
    if (wide)
    {
        fillAvx512 (o, begin, end, v);
        return;
    }
#else
    (void) wide;
#endif
    std::fill (o + begin, o + end, v);
}
} // namespace

namespace
{
// The saw's chain of steps from y, each sample a step from the last one: a chain that no
// reordering shortens. Returns the last value.
float sawChain (const float* x, float* o, int n, float y) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        y = UGLFO::shapeSample<UGLFO::saw> (x[i], y);
        o[i] = y;
    }
    return y;
}

// The square from y. Its step depends on the phase only through its side of one half, so once a
// step leaves the value as it was (to the bit), every step after it does too until the phase
// crosses to the other side: those samples are that value. Returns the last value.
float squareFollowingPhase (const float* x, float* o, int n, float y, bool wide) noexcept
{
    int i = 0;
    while (i < n)
    {
        const float next = UGLFO::shapeSample<UGLFO::square> (x[i], y);
        o[i] = next;
        const bool settled = std::memcmp (&next, &y, sizeof next) == 0;
        y = next;
        if (settled)
        {
            const int end = firstOtherSide (x, i + 1, n, x[i] < 0.5f, wide);
            fillSettled (o, i + 1, end, y, wide);
            i = end;
        }
        else
        {
            ++i;
        }
    }
    return y;
}

// One phase for the whole block: the smoothed shapes settle on a value that their step leaves
// unchanged, and from there on every sample is that value; the others are that value at once.
// Returns the last value.
template <int shape>
float followHeldPhase (float phase, float* o, int n, float y) noexcept
{
    int i = 0;
    if constexpr (shape == UGLFO::saw || shape == UGLFO::square)
    {
        for (; i < n; ++i)
        {
            const float next = UGLFO::shapeSample<shape> (phase, y);
            o[i] = next;
            const bool settled = next == y && std::signbit (next) == std::signbit (y);
            y = next;
            if (settled)
            {
                ++i;
                break;
            }
        }
    }
    else
    {
        y = UGLFO::shapeSample<shape> (phase, y);
    }
    std::fill (o + i, o + n, y);
    return y;
}

#if defined(__SSE2__)
// The triangle four samples at a time from from on, each rounded as shapeSample() rounds it;
// returns where it stopped (fewer than four left).
int triangleSse2 (const float* x, float* o, int from, int n) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f), one = _mm_set1_ps (1.0f), three = _mm_set1_ps (3.0f),
                 four = _mm_set1_ps (4.0f);
    int i = from;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        const __m128 rising = _mm_cmplt_ps (v, half);
        const __m128 scaled = _mm_mul_ps (four, v);
        _mm_storeu_ps (o + i,
                       _mm_or_ps (_mm_and_ps (rising, _mm_sub_ps (scaled, one)),
                                  _mm_andnot_ps (rising, _mm_sub_ps (three, scaled))));
    }
    return i;
}

// The sine four samples at a time from from on, the doubles two to a vector, each rounded as
// shapeSample() rounds it; returns where it stopped (fewer than four left).
int sineSse2 (const float* x, float* o, int from, int n) noexcept
{
    const __m128d halfD = _mm_set1_pd (0.5);
    const __m128d twoPi = _mm_set1_pd (static_cast<double> (6.2831855f));
    const __m128d linear = _mm_set1_pd (static_cast<double> (1.2732395f));
    const __m128d quadratic = _mm_set1_pd (static_cast<double> (0.4052847f));
    const __m128d negate = _mm_set1_pd (-0.0);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 zero = _mm_setzero_ps();
    int i = from;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        const __m128d b0 = _mm_mul_pd (_mm_sub_pd (_mm_cvtps_pd (v), halfD), twoPi);
        const __m128d b1 = _mm_mul_pd (_mm_sub_pd (_mm_cvtps_pd (_mm_movehl_ps (v, v)), halfD), twoPi);
        const __m128 bf = _mm_movelh_ps (_mm_cvtpd_ps (b0), _mm_cvtpd_ps (b1));
        const __m128 negative = _mm_cmplt_ps (bf, zero);
        const __m128 absBf = _mm_or_ps (_mm_and_ps (negative, _mm_xor_ps (bf, signBit)), _mm_andnot_ps (negative, bf));
        const __m128d abs0 = _mm_cvtps_pd (absBf);
        const __m128d abs1 = _mm_cvtps_pd (_mm_movehl_ps (absBf, absBf));
        const __m128d r0 =
            _mm_xor_pd (_mm_sub_pd (_mm_mul_pd (linear, b0), _mm_mul_pd (_mm_mul_pd (quadratic, b0), abs0)), negate);
        const __m128d r1 =
            _mm_xor_pd (_mm_sub_pd (_mm_mul_pd (linear, b1), _mm_mul_pd (_mm_mul_pd (quadratic, b1), abs1)), negate);
        _mm_storeu_ps (o + i, _mm_movelh_ps (_mm_cvtpd_ps (r0), _mm_cvtpd_ps (r1)));
    }
    return i;
}
#endif

// A shape whose samples do not depend on each other (triangle, sine): in vector lanes, the
// widest first, then one by one; every way gives the same floats.
template <int shape>
void independentSamples (const float* x, float* o, int n, bool wide) noexcept
{
    int i = 0;
#if UGLFO_WIDE_KERNELS
    if constexpr (shape == UGLFO::sine)
        if (wide)
            i = sineAvx512 (x, o, n);
#else
    (void) wide;
#endif
#if defined(__SSE2__)
    if constexpr (shape == UGLFO::triangle)
        i = triangleSse2 (x, o, i, n);
    else
        i = sineSse2 (x, o, i, n);
#endif
    for (; i < n; ++i)
        o[i] = UGLFO::shapeSample<shape> (x[i], 0.0f);
}
} // namespace

bool UGLFO::usesWideKernels() noexcept
{
#if UGLFO_WIDE_KERNELS
    return activeSimdLevel() >= SimdLevel::avx512;
#else
    return false;
#endif
}

UGLFO::UGLFO() noexcept
{
    numInputs = 1;
    numOutputs = 1;
    setShape (triangle);
}

void UGLFO::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
    setShape (triangle);
}

bool UGLFO::configure() noexcept
{
    stride = inputs.stride (0);
    if (inputs.isZero (0))
        outputs.setZero (0);
    else if (inputs.isConstant (0))
        outputs.setConstant (0);
    return true;
}

void UGLFO::setShape (int shape) noexcept
{
    switch (shape)
    {
        case saw:
            processKernel = &UGLFO::processShape<saw>;
            tickKernel = &UGLFO::tickShape<saw>;
            break;
        case sine:
            processKernel = &UGLFO::processShape<sine>;
            tickKernel = &UGLFO::tickShape<sine>;
            break;
        case triangle:
            processKernel = &UGLFO::processShape<triangle>;
            tickKernel = &UGLFO::tickShape<triangle>;
            break;
        case square:
            processKernel = &UGLFO::processShape<square>;
            tickKernel = &UGLFO::tickShape<square>;
            break;
        default:
            break;
    }
}

void UGLFO::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::waveform)
        setShape (event.getWaveform());
}

#if UGLFO_WIDE_KERNELS
namespace
{
// Weights of the saw's step written out as a sum: without rounding, the value after sample m
// is 0.75^(m + 1) times the value before the block plus weights[m - i] times target i, for
// i = 0 to m.
struct SawWeights
{
    static constexpr int size = portBufferSize + 2;

    SawWeights() noexcept
    {
        double w = 0.25;
        for (int i = 0; i < size; ++i)
        {
            weights[i] = w;
            reversed[size - 1 - i] = w;
            w *= 0.75;
        }
    }
    double weights[size];
    // reversed[size - count + j] is weights[count - 1 - j].
    double reversed[size];
};
const SawWeights sawWeights;

// Floats in their order as integers (both zeros are 0).
int64_t floatRank (float f) noexcept
{
    int32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits < 0 ? -static_cast<int64_t> (bits & 0x7fffffff) : bits;
}

float rankedFloat (int64_t rank) noexcept
{
    const int32_t bits = rank < 0 ? static_cast<int32_t> ((-rank) | 0x80000000ll) : static_cast<int32_t> (rank);
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// The unrounded filter's value at the end of count targets from t, less the decayed value it
// started from.
__attribute__ ((target ("avx512f"))) double weightedTargets (const float* t, int count) noexcept
{
    const double* w = sawWeights.reversed + SawWeights::size - count;
    __m256d sum0 = _mm256_setzero_pd(), sum1 = _mm256_setzero_pd();
    int j = 0;
    for (; j + 8 <= count; j += 8)
    {
        sum0 = _mm256_add_pd (sum0, _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (t + j)), _mm256_loadu_pd (w + j)));
        sum1 = _mm256_add_pd (sum1,
                              _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (t + j + 4)), _mm256_loadu_pd (w + j + 4)));
    }
    alignas (32) double sums[4];
    _mm256_store_pd (sums, _mm256_add_pd (sum0, sum1));
    double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    for (; j < count; ++j)
        sum += w[j] * static_cast<double> (t[j]);
    return sum;
}

// The saw's block in four stretches: the first of `steps` samples from 0, the others of `length`
// samples from from[1], from[2] and from[3]. Each stretch's steps run in eight lanes, from eight
// candidate starts.
struct SawStretches
{
    static constexpr int candidates = 8;

    explicit SawStretches (int n) noexcept : length (n / 4), steps (n - 3 * (n / 4))
    {
        for (int k = 1; k < 4; ++k)
            from[k] = steps + (k - 1) * length;
    }

    int length;
    int steps;
    int from[4] {};
};

// The targets 2x - 1 of the saw's steps. The last stretch's lanes may run up to three steps past
// the block: their targets are read (as 0) but never kept.
__attribute__ ((target ("avx512f"))) void sawTargets (const float* x, int n, float* targets) noexcept
{
    const __m256 two = _mm256_set1_ps (2.0f), one = _mm256_set1_ps (1.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_store_ps (targets + i, _mm256_sub_ps (_mm256_mul_ps (two, _mm256_loadu_ps (x + i)), one));
    for (; i < n; ++i)
        targets[i] = 2.0f * x[i] - 1.0f;
    std::fill (targets + n, targets + n + 4, 0.0f);
}

// Lanes 0 to 7 start the first stretch (all from the true last value), 8 to 15, 16 to 23 and 24
// to 31 the others, from the eight floats around the unrounded filter's value where each starts.
__attribute__ ((target ("avx512f"))) void sawCandidateStarts (const SawStretches& plan, const float* targets,
                                                              float last, float* starts) noexcept
{
    constexpr int candidates = SawStretches::candidates;
    std::fill (starts, starts + candidates, last);
    double estimate =
        4.0 * sawWeights.weights[plan.steps] * static_cast<double> (last) + weightedTargets (targets, plan.steps);
    for (int k = 1; k < 4; ++k)
    {
        const int64_t centre = floatRank (static_cast<float> (estimate));
        for (int c = 0; c < candidates; ++c)
            starts[k * candidates + c] = rankedFloat (centre + c - 3);
        if (k < 3)
            estimate = 4.0 * sawWeights.weights[plan.length] * estimate +
                weightedTargets (targets + plan.from[k], plan.length);
    }
}

// Runs the four stretches side by side, all lanes, for `steps` steps: runs[s] holds every lane's
// value after step s, and o[0 .. steps - 1] the first stretch (lane 0).
__attribute__ ((target ("avx512f"))) void runSawLanes (const SawStretches& plan, const float* targets,
                                                       const float* starts, float* o,
                                                       float (*runs)[4 * SawStretches::candidates]) noexcept
{
    __m512 low = _mm512_load_ps (starts), high = _mm512_load_ps (starts + 16);
    const __m512 quarter = _mm512_set1_ps (0.25f);
    const float* t0 = targets;
    const float* t1 = targets + plan.from[1];
    const float* t2 = targets + plan.from[2];
    const float* t3 = targets + plan.from[3];
    for (int s = 0; s < plan.steps; ++s)
    {
        const __m512 tl = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castps_pd (_mm512_set1_ps (t0[s])),
                                                                _mm256_castps_pd (_mm256_set1_ps (t1[s])), 1));
        const __m512 th = _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castps_pd (_mm512_set1_ps (t2[s])),
                                                                _mm256_castps_pd (_mm256_set1_ps (t3[s])), 1));
        low = _mm512_add_ps (low, _mm512_mul_ps (_mm512_sub_ps (tl, low), quarter));
        high = _mm512_add_ps (high, _mm512_mul_ps (_mm512_sub_ps (th, high), quarter));
        _mm_store_ss (o + s, _mm512_castps512_ps128 (low));
        _mm512_store_ps (runs[s], low);
        _mm512_store_ps (runs[s] + 16, high);
    }
}

// Copies count values of one lane of the runs to o: every 32nd float.
__attribute__ ((target ("avx512f"))) void takeLane (const float (*runs)[4 * SawStretches::candidates], int lane,
                                                    float* o, int count) noexcept
{
    constexpr int width = 4 * SawStretches::candidates;
    const __m512i rows = _mm512_mullo_epi32 (_mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                             _mm512_set1_epi32 (width));
    const float* first = &runs[0][lane];
    int s = 0;
    for (; s + 16 <= count; s += 16)
        _mm512_storeu_ps (o + s, _mm512_i32gather_ps (rows, first + width * s, 4));
    for (; s < count; ++s)
        o[s] = runs[s][lane];
}

// The saw's chain of steps over a block, split into four stretches run side by side. The first
// starts from the true last value. Where each other one starts is not known until the stretch
// before it is done, but the rounded steps stay within a few floats of the unrounded filter,
// whose value there is a plain weighted sum of the targets: each other stretch is run from the
// eight floats around that sum at once, in vector lanes. When the true value turns out to be one
// of them, that lane is the stretch to the bit (the same steps from the same float); otherwise
// the stretch is run again in order from the true value. Returns how many stretches were run
// again.
__attribute__ ((target ("avx512f"))) int sawLanesAvx512 (const float* x, float* o, int n, float last) noexcept
{
    constexpr int candidates = SawStretches::candidates;
    const SawStretches plan (n);
    alignas (64) float targets[portBufferSize + 4];
    sawTargets (x, n, targets);
    alignas (64) float starts[4 * candidates];
    sawCandidateStarts (plan, targets, last, starts);
    alignas (64) float runs[portBufferSize / 4 + 4][4 * candidates];
    runSawLanes (plan, targets, starts, o, runs);

    int redone = 0;
    for (int k = 1; k < 4; ++k)
    {
        float* stretch = o + plan.from[k];
        const float before = stretch[-1];
        int match = -1;
        for (int c = 0; c < candidates && match < 0; ++c)
            if (std::memcmp (&starts[k * candidates + c], &before, sizeof before) == 0)
                match = k * candidates + c;
        if (match >= 0)
        {
            takeLane (runs, match, stretch, plan.length);
        }
        else
        {
            sawChain (x + plan.from[k], stretch, plan.length, before);
            ++redone;
        }
    }
    return redone;
}
} // namespace
#endif

void UGLFO::sawInLanes (const float* x, float* o, int n) noexcept
{
#if UGLFO_WIDE_KERNELS
    const int redone = sawLanesAvx512 (x, o, n, lastValue);
    sawStretchesRedone += redone;
    sawStretchesTaken += 3 - redone;
#else
    sawChain (x, o, n, lastValue);
#endif
}

template <int shape>
void UGLFO::processShape (int n) noexcept
{
    if (n <= 0)
        return;
    const float* x = in;
    float* o = out;

    if (stride == 0)
    {
        lastValue = followHeldPhase<shape> (*x, o, n, lastValue);
        out = o + n;
        return;
    }

    if constexpr (shape == square)
    {
        lastValue = squareFollowingPhase (x, o, n, lastValue, usesWideKernels());
    }
    else if constexpr (shape == saw)
    {
        if (n >= sawLanesMinimum && usesWideKernels())
        {
            sawInLanes (x, o, n);
            lastValue = o[n - 1];
        }
        else
        {
            lastValue = sawChain (x, o, n, lastValue);
        }
    }
    else
    {
        independentSamples<shape> (x, o, n, shape == sine && usesWideKernels());
        lastValue = o[n - 1];
    }
    in = x + n;
    out = o + n;
}

template <int shape>
void UGLFO::tickShape() noexcept
{
    lastValue = shapeSample<shape> (*in, lastValue);
    *out++ = lastValue;
    in += stride;
}
