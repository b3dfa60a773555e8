#include "engine/ugens/UGPhasorHz.h"

#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define UGPHASORHZ_WIDE_RUNS 1
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
namespace
{
// run[k] = p + float (k) * delta for k below count, sixteen at a time: the same two operations
// on the same operands for every sample (k is exact in a float).
__attribute__ ((target ("avx512f"))) void fillRunAvx512 (float* run, float p, float delta, int count) noexcept
{
    const __m512 start = _mm512_set1_ps (p), step = _mm512_set1_ps (delta), sixteen = _mm512_set1_ps (16.0f);
    __m512 k = _mm512_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f,
                               14.0f, 15.0f);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        _mm512_storeu_ps (run + i, _mm512_add_ps (start, _mm512_mul_ps (k, step)));
        k = _mm512_add_ps (k, sixteen);
    }
    if (i < count)
    {
        const auto m = static_cast<__mmask16> ((1u << (count - i)) - 1u);
        _mm512_mask_storeu_ps (run + i, m, _mm512_add_ps (start, _mm512_mul_ps (k, step)));
    }
}
} // namespace
# pragma GCC diagnostic pop
#endif

UGPhasorHz::UGPhasorHz() noexcept
{
    numInputs = 1;
    numOutputs = 2;
    wantsSampleRate = true;
}

void UGPhasorHz::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out0);
    outputs.bind (1, out1);
}

void UGPhasorHz::setSampleRate (float rate)
{
    inverseSampleRate = 1.0f / rate;
    lastFrequency = -100.0f;
}

bool UGPhasorHz::configure() noexcept
{
    stride = inputs.stride (0);
    if (inputs.isConstant (0))
        outputs.setConstant (1);
    outputs.setChanging (0);
    // Inside a feedback cycle a constant frequency is read by the first tick only.
    tickReadsInput = true;
    return true;
}

void UGPhasorHz::process (int n) noexcept
{
    if (stride != 0)
    {
        float p = phase;
        const float* x = in;
        float* o0 = out0;
        float* o1 = out1;
        for (int i = 0; i < n; ++i, x += stride)
        {
            updateIncrement (*x);
            o0[i] = p;
            o1[i] = increment;
            p += increment;
            if (p >= 1.0f)
                p -= 1.0f;
        }
        phase = p;
        in = x;
        out0 = o0 + n;
        out1 = o1 + n;
        return;
    }

    updateIncrement (*in);
    outputs.writeConstant (1, increment);

    const float inc = increment;
    float* o = out0;
    if (phase + static_cast<float> (n) * inc < 1.0f)
    {
        phase = accumulate (phase, inc, o, n);
        out0 = o + n;
        return;
    }

    // Runs up to each wrap, every sample computed from the run's starting phase so that rounding
    // does not accumulate across the run.
    int written = 0;
    while (written < n)
    {
        const float start = phase;
        int k = truncateSaturating ((1.0f - start) / inc);
        if (start + static_cast<float> (k) * inc < 1.0f)
            ++k;
        if (k < 1)
            k = 1; // only a non-finite phase gets here; it must not stall the loop
        if (k > n - written)
            k = n - written;
        for (int i = 0; i < k; ++i)
            o[written + i] = start + static_cast<float> (i) * inc;
        float p = start + static_cast<float> (k) * inc;
        if (p >= 1.0f)
            p -= 1.0f;
        phase = p;
        written += k;
    }
    out0 = o + n;
}

// Within the binade [2^e, 2^(e+1)) of a positive p, every float lies on a grid of spacing
// u = ulp (p), so p + inc rounds to p plus the multiple of u nearest inc: the same step delta for
// every p of the binade, unless inc lies exactly halfway between two multiples (then the rounding
// to even depends on p). So while p + delta stays below 2^(e+1) the sums are p + k * delta, all
// exact (k * delta / u stays below 2^24). The step that leaves the binade is taken as an addition.
float UGPhasorHz::accumulate (float p, float inc, float* o, int n) noexcept
{
#if UGPHASORHZ_WIDE_RUNS
    const bool wideRuns = activeSimdLevel() >= SimdLevel::avx512;
#endif
    int i = 0;
    while (i < n)
    {
        uint32_t bits;
        std::memcpy (&bits, &p, sizeof bits);
        const uint32_t exponent = bits >> 23; // the sign bit too: a negative p takes the plain steps
        bool runs = exponent >= 24 && exponent <= 253 && inc >= 0.0f && inc <= 1.0f;
        int64_t length = 0; // further samples of the run after p
        float delta = 0.0f;
        if (runs)
        {
            // Powers of two made from their exponent bits: no library calls on the way.
            const auto powerOfTwo = [] (int e) {
                const uint64_t b = static_cast<uint64_t> (e + 1023) << 52;
                double d;
                std::memcpy (&d, &b, sizeof d);
                return d;
            };
            const double ulp = powerOfTwo (static_cast<int> (exponent) - 150);
            const double twiceSteps = 2.0 * static_cast<double> (inc) / ulp; // exact; from 2^53 on even
            const auto whole = static_cast<int64_t> (std::min (twiceSteps, 9007199254740992.0));
            runs = ! (static_cast<double> (whole) == twiceSteps && (whole & 1) != 0);
            if (runs)
            {
                delta = (p + inc) - p;
                const double top = powerOfTwo (static_cast<int> (exponent) - 126);
                const auto gridToTop = static_cast<int64_t> ((top - static_cast<double> (p)) / ulp);
                const auto gridStep = static_cast<int64_t> (static_cast<double> (delta) / ulp);
                length = gridStep == 0 ? n : (gridToTop - 1) / gridStep;
            }
        }

        if (! runs || length == 0)
        {
            o[i++] = p;
            p += inc;
            continue;
        }

        const int count = static_cast<int> (std::min<int64_t> (length + 1, n - i));
        float* run = o + i;
#if UGPHASORHZ_WIDE_RUNS
        if (wideRuns)
            fillRunAvx512 (run, p, delta, count);
        else
#endif
            for (int k = 0; k < count; ++k)
                run[k] = p + static_cast<float> (k) * delta;
        p = run[count - 1] + inc;
        i += count;
    }
    return p;
}

void UGPhasorHz::tick() noexcept
{
    if (tickReadsInput)
    {
        updateIncrement (*in);
        tickReadsInput = stride != 0;
    }
    in += stride;
    *out0++ = phase;
    *out1++ = increment;
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}
