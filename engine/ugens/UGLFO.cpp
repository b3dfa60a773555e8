#include "engine/ugens/UGLFO.h"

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

// The first index from from on (or n) whose phase is on the other side of one half than low
// says, as the square's comparison x < 0.5 takes it.
int firstOtherSide (const float* x, int from, int n, bool low) noexcept
{
    int i = from;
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
} // namespace

#if defined(__x86_64__) || defined(__i386__)
# define UGLFO_WIDE_SINE 1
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
} // namespace
# pragma GCC diagnostic pop

bool UGLFO::wideSine = UGLFO::canRunWideSine();
#else
bool UGLFO::wideSine = false;
#endif

bool UGLFO::canRunWideSine() noexcept
{
#if UGLFO_WIDE_SINE
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f");
#else
    return false;
#endif
}

void UGLFO::setWideSine (bool on) noexcept { wideSine = on && canRunWideSine(); }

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

#if defined(__SSE2__)
namespace
{
// Weights of the saw's step written out as a sum: without rounding, the value after sample m
// is 0.75^(m + 1) times the value before the block plus sawWeights[m - i] times target i, for
// i = 0 to m.
struct SawWeights
{
    SawWeights() noexcept
    {
        double w = 0.25;
        for (auto& v : weights)
        {
            v = w;
            w *= 0.75;
        }
    }
    double weights[portBufferSize + 2];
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
} // namespace

// The saw's chain of steps is split into four stretches run side by side. The first starts
// from the true last value. Where each other one starts is not known until the stretch before
// it is done, but the rounded steps stay within a few floats of the unrounded filter, whose
// value there is a plain weighted sum of the targets: each other stretch is run from the eight
// floats around that sum at once, in vector lanes. When the true value turns out to be one of
// them, that lane is the stretch to the bit (the same steps from the same float); otherwise the
// stretch is run again in order from the true value.
void UGLFO::sawInLanes (const float* x, float* o, int n) noexcept
{
    constexpr int candidates = 8;
    const int length = n / 4;
    const int steps = n - 3 * length;
    int from[4] {};
    for (int k = 1; k < 4; ++k)
        from[k] = steps + (k - 1) * length;

    // The last stretch's lanes may run up to three steps past the block: their targets are
    // read but never kept.
    alignas (16) float targets[portBufferSize + 4];
    const __m128 two = _mm_set1_ps (2.0f), one = _mm_set1_ps (1.0f), quarter = _mm_set1_ps (0.25f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_store_ps (targets + i, _mm_sub_ps (_mm_mul_ps (two, _mm_loadu_ps (x + i)), one));
    for (; i < n; ++i)
        targets[i] = 2.0f * x[i] - 1.0f;
    std::fill (targets + n, targets + n + 4, 0.0f);

    __m128 lanes[3][2];
    for (int k = 1; k < 4; ++k)
    {
        const int m = from[k] - 1;
        const double decay = 4.0 * sawWeights.weights[m + 1];
        __m128d sum0 = _mm_setzero_pd(), sum1 = _mm_setzero_pd();
        int j = 0;
        for (; j + 4 <= m + 1; j += 4)
        {
            const __m128 t = _mm_load_ps (targets + j);
            const double* w = sawWeights.weights + m - j - 3;
            sum0 = _mm_add_pd (sum0, _mm_mul_pd (_mm_cvtps_pd (t), _mm_setr_pd (w[3], w[2])));
            sum1 = _mm_add_pd (sum1, _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (t, t)), _mm_setr_pd (w[1], w[0])));
        }
        alignas (16) double sums[2];
        _mm_store_pd (sums, _mm_add_pd (sum0, sum1));
        double estimate = decay * static_cast<double> (lastValue) + sums[0] + sums[1];
        for (; j <= m; ++j)
            estimate += sawWeights.weights[m - j] * static_cast<double> (targets[j]);

        const int64_t centre = floatRank (static_cast<float> (estimate));
        alignas (16) float starts[candidates];
        for (int c = 0; c < candidates; ++c)
            starts[c] = rankedFloat (centre + c - 3);
        lanes[k - 1][0] = _mm_load_ps (starts);
        lanes[k - 1][1] = _mm_load_ps (starts + 4);
    }

    alignas (16) float runs[3][portBufferSize / 4 + 4][candidates];
    const __m128 first[3][2] = { { lanes[0][0], lanes[0][1] },
                                 { lanes[1][0], lanes[1][1] },
                                 { lanes[2][0], lanes[2][1] } };
    float y = lastValue;
    for (int s = 0; s < steps; ++s)
    {
        y = y + (targets[s] - y) * 0.25f;
        o[s] = y;
        for (int k = 0; k < 3; ++k)
        {
            const __m128 t = _mm_set1_ps (targets[from[k + 1] + s]);
            for (int h = 0; h < 2; ++h)
            {
                lanes[k][h] = _mm_add_ps (lanes[k][h], _mm_mul_ps (_mm_sub_ps (t, lanes[k][h]), quarter));
                _mm_store_ps (runs[k][s] + 4 * h, lanes[k][h]);
            }
        }
    }

    for (int k = 1; k < 4; ++k)
    {
        const float before = o[from[k] - 1];
        alignas (16) float starts[candidates];
        _mm_store_ps (starts, first[k - 1][0]);
        _mm_store_ps (starts + 4, first[k - 1][1]);
        int match = -1;
        for (int c = 0; c < candidates && match < 0; ++c)
            if (std::memcmp (&starts[c], &before, sizeof before) == 0)
                match = c;
        if (match >= 0)
        {
            for (int s = 0; s < length; ++s)
                o[from[k] + s] = runs[k - 1][s][match];
            ++sawStretchesTaken;
        }
        else
        {
            float v = before;
            for (int j = from[k]; j < from[k] + length; ++j)
            {
                v = shapeSample<saw> (x[j], v);
                o[j] = v;
            }
            ++sawStretchesRedone;
        }
    }
}
#endif

template <int shape>
void UGLFO::processShape (int n) noexcept
{
    constexpr bool smoothed = shape == saw || shape == square;
    float y = lastValue;
    const float* x = in;
    float* o = out;
    if (n <= 0)
        return;

    if (stride == 0)
    {
        // One phase for the whole block: the smoothed shapes settle on a value that their step
        // leaves unchanged, and from there on every sample is that value.
        const float phase = *x;
        int i = 0;
        if constexpr (smoothed)
        {
            for (; i < n; ++i)
            {
                const float next = shapeSample<shape> (phase, y);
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
            y = shapeSample<shape> (phase, y);
        }
        std::fill (o + i, o + n, y);
        lastValue = y;
        out = o + n;
        return;
    }

    if constexpr (shape == square)
    {
        // The step depends on the phase only through its side of one half, so once a step
        // leaves the value as it was (to the bit), every step after it does too until the phase
        // crosses to the other side: those samples are that value.
        int i = 0;
        while (i < n)
        {
            const float next = shapeSample<shape> (x[i], y);
            o[i] = next;
            const bool settled = std::memcmp (&next, &y, sizeof next) == 0;
            y = next;
            if (settled)
            {
                const int end = firstOtherSide (x, i + 1, n, x[i] < 0.5f);
                std::fill (o + i + 1, o + end, y);
                i = end;
            }
            else
            {
                ++i;
            }
        }
    }
    else if constexpr (smoothed)
    {
#if defined(__SSE2__)
        if (n >= sawLanesMinimum)
        {
            sawInLanes (x, o, n);
            y = o[n - 1];
        }
        else
#endif
        {
            // Each sample is a step from the last one: a chain that no reordering shortens.
            for (int i = 0; i < n; ++i)
            {
                y = shapeSample<shape> (x[i], y);
                o[i] = y;
            }
        }
    }
    else
    {
        // Independent samples: four at a time, each rounded as shapeSample() rounds it.
        int i = 0;
#if defined(__SSE2__)
        if constexpr (shape == triangle)
        {
            const __m128 half = _mm_set1_ps (0.5f), one = _mm_set1_ps (1.0f), three = _mm_set1_ps (3.0f),
                         four = _mm_set1_ps (4.0f);
            for (; i + 4 <= n; i += 4)
            {
                const __m128 v = _mm_loadu_ps (x + i);
                const __m128 rising = _mm_cmplt_ps (v, half);
                const __m128 scaled = _mm_mul_ps (four, v);
                _mm_storeu_ps (o + i,
                               _mm_or_ps (_mm_and_ps (rising, _mm_sub_ps (scaled, one)),
                                          _mm_andnot_ps (rising, _mm_sub_ps (three, scaled))));
            }
        }
        else
        {
            const __m128d halfD = _mm_set1_pd (0.5);
            const __m128d twoPi = _mm_set1_pd (static_cast<double> (6.2831855f));
            const __m128d linear = _mm_set1_pd (static_cast<double> (1.2732395f));
            const __m128d quadratic = _mm_set1_pd (static_cast<double> (0.4052847f));
            const __m128d negate = _mm_set1_pd (-0.0);
            const __m128 signBit = _mm_set1_ps (-0.0f);
            const __m128 zero = _mm_setzero_ps();
# if UGLFO_WIDE_SINE
            if (wideSine)
                i = sineAvx512 (x, o, n);
# endif
            for (; i + 4 <= n; i += 4)
            {
                const __m128 v = _mm_loadu_ps (x + i);
                const __m128d b0 = _mm_mul_pd (_mm_sub_pd (_mm_cvtps_pd (v), halfD), twoPi);
                const __m128d b1 = _mm_mul_pd (_mm_sub_pd (_mm_cvtps_pd (_mm_movehl_ps (v, v)), halfD), twoPi);
                const __m128 bf = _mm_movelh_ps (_mm_cvtpd_ps (b0), _mm_cvtpd_ps (b1));
                const __m128 negative = _mm_cmplt_ps (bf, zero);
                const __m128 absBf =
                    _mm_or_ps (_mm_and_ps (negative, _mm_xor_ps (bf, signBit)), _mm_andnot_ps (negative, bf));
                const __m128d abs0 = _mm_cvtps_pd (absBf);
                const __m128d abs1 = _mm_cvtps_pd (_mm_movehl_ps (absBf, absBf));
                const __m128d r0 = _mm_xor_pd (
                    _mm_sub_pd (_mm_mul_pd (linear, b0), _mm_mul_pd (_mm_mul_pd (quadratic, b0), abs0)), negate);
                const __m128d r1 = _mm_xor_pd (
                    _mm_sub_pd (_mm_mul_pd (linear, b1), _mm_mul_pd (_mm_mul_pd (quadratic, b1), abs1)), negate);
                _mm_storeu_ps (o + i, _mm_movelh_ps (_mm_cvtpd_ps (r0), _mm_cvtpd_ps (r1)));
            }
        }
#endif
        for (; i < n; ++i)
            o[i] = shapeSample<shape> (x[i], 0.0f);
        y = o[n - 1];
    }
    lastValue = y;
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
