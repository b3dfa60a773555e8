#include "processor/modules/BalanceModule.h"

#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
# include <immintrin.h>
# pragma GCC diagnostic pop
# define BALANCE_AVX512 __attribute__ ((target ("avx512f")))

namespace
{
// The lanes of the last, partial vector of sixteen (all sixteen when that many remain).
BALANCE_AVX512 inline __mmask16 tailMask (int remaining) noexcept
{
    return static_cast<__mmask16> (remaining >= 16 ? 0xffff : (1u << remaining) - 1u);
}
} // namespace
#endif

namespace
{
// Makes both gains exactly 1 at the centre, where 1 - 0.5^2 = 0.75.
constexpr float boostValue = 1.3333334f;

float gainLeftOf (float b) noexcept { return (1.0f - b * b) * boostValue; }
float gainRightOf (float b) noexcept { return (1.0f - (1.0f - b) * (1.0f - b)) * boostValue; }

// One call's ports: the input cursors with their strides and the output cursors. The vector
// kernels run only where both signal strides are 1 (and the balance's is 1 or 0).
struct Ports
{
    const float* left;
    const float* right;
    const float* balance;
    int leftStride;
    int rightStride;
    int balanceStride;
    float* outLeft;
    float* outRight;
};

// The kernels of process(), one struct per case, each in three forms: scalar renders samples
// [from, n) at any strides; sse2 renders whole vectors of four from 0 and returns where it
// stopped; avx512 renders all n, the last vector masked. Each sample is the same IEEE operations
// in the same order in every form, so every form gives the same floats. Within each vector every
// read comes before the writes, or, where the left output is the right input's buffer, the left
// output is written before the right input is read, as the samples one by one would be.

// A mono host: the left input passes straight through and the right output is silent. Nothing
// downstream reads the right path of a mono host, but a stale buffer would still be heard by
// anything that did.
struct PassLeft
{
    void scalar (const Ports& p, int from, int n) const noexcept
    {
        for (int i = from; i < n; ++i)
        {
            p.outLeft[i] = p.left[i * p.leftStride];
            p.outRight[i] = 0.0f;
        }
    }

#if defined(__SSE2__)
    int sse2 (const Ports& p, int n) const noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            _mm_storeu_ps (p.outLeft + i, _mm_loadu_ps (p.left + i));
            _mm_storeu_ps (p.outRight + i, _mm_setzero_ps());
        }
        return i;
    }
#endif

#if defined(BALANCE_AVX512)
    BALANCE_AVX512 void avx512 (const Ports& p, int n) const noexcept
    {
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 m = tailMask (n - i);
            _mm512_mask_storeu_ps (p.outLeft + i, m, _mm512_maskz_loadu_ps (m, p.left + i));
            _mm512_mask_storeu_ps (p.outRight + i, m, _mm512_setzero_ps());
        }
    }
#endif
};

// A balance held for the call: its two gains are made once.
struct HeldBalance
{
    float gainLeft;
    float gainRight;

    void scalar (const Ports& p, int from, int n) const noexcept
    {
        for (int i = from; i < n; ++i)
        {
            p.outLeft[i] = p.left[i * p.leftStride] * gainLeft;
            p.outRight[i] = p.right[i * p.rightStride] * gainRight;
        }
    }

#if defined(__SSE2__)
    int sse2 (const Ports& p, int n) const noexcept
    {
        const __m128 gl = _mm_set1_ps (gainLeft), gr = _mm_set1_ps (gainRight);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            _mm_storeu_ps (p.outLeft + i, _mm_mul_ps (_mm_loadu_ps (p.left + i), gl));
            _mm_storeu_ps (p.outRight + i, _mm_mul_ps (_mm_loadu_ps (p.right + i), gr));
        }
        return i;
    }
#endif

#if defined(BALANCE_AVX512)
    BALANCE_AVX512 void avx512 (const Ports& p, int n) const noexcept
    {
        const __m512 gl = _mm512_set1_ps (gainLeft), gr = _mm512_set1_ps (gainRight);
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 m = tailMask (n - i);
            _mm512_mask_storeu_ps (p.outLeft + i, m, _mm512_mul_ps (_mm512_maskz_loadu_ps (m, p.left + i), gl));
            _mm512_mask_storeu_ps (p.outRight + i, m, _mm512_mul_ps (_mm512_maskz_loadu_ps (m, p.right + i), gr));
        }
    }
#endif
};

// A balance that moves within the call: each sample's gains from its own balance value,
// (signal * (1 - b^2)) * boost and (signal * (1 - (1 - b)^2)) * boost.
struct MovingBalance
{
    void scalar (const Ports& p, int from, int n) const noexcept
    {
        for (int i = from; i < n; ++i)
        {
            const float b = p.balance[i * p.balanceStride];
            p.outLeft[i] = p.left[i * p.leftStride] * (1.0f - b * b) * boostValue;
            p.outRight[i] = p.right[i * p.rightStride] * (1.0f - (1.0f - b) * (1.0f - b)) * boostValue;
        }
    }

#if defined(__SSE2__)
    int sse2 (const Ports& p, int n) const noexcept
    {
        const __m128 one = _mm_set1_ps (1.0f), boost = _mm_set1_ps (boostValue);
        const auto gained = [one, boost] (__m128 x, __m128 b) {
            return _mm_mul_ps (_mm_mul_ps (x, _mm_sub_ps (one, _mm_mul_ps (b, b))), boost);
        };
        int i = 0;
        if (p.outLeft != p.right)
        {
            // Every read of a step before its writes: the right input's read then never waits on
            // the store before it.
            for (; i + 4 <= n; i += 4)
            {
                const __m128 b = _mm_loadu_ps (p.balance + i);
                const __m128 l = _mm_loadu_ps (p.left + i);
                const __m128 r = _mm_loadu_ps (p.right + i);
                const __m128 c = _mm_sub_ps (one, b);
                const __m128 outL = gained (l, b);
                const __m128 outR = gained (r, c);
                _mm_storeu_ps (p.outLeft + i, outL);
                _mm_storeu_ps (p.outRight + i, outR);
            }
            return i;
        }
        for (; i + 4 <= n; i += 4)
        {
            const __m128 b = _mm_loadu_ps (p.balance + i);
            const __m128 c = _mm_sub_ps (one, b);
            _mm_storeu_ps (p.outLeft + i, gained (_mm_loadu_ps (p.left + i), b));
            _mm_storeu_ps (p.outRight + i, gained (_mm_loadu_ps (p.right + i), c));
        }
        return i;
    }
#endif

#if defined(BALANCE_AVX512)
    BALANCE_AVX512 void avx512 (const Ports& p, int n) const noexcept
    {
        const __m512 one = _mm512_set1_ps (1.0f), boost = _mm512_set1_ps (boostValue);
        const bool leftOverRight = p.outLeft == p.right;
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 m = tailMask (n - i);
            const __m512 b = _mm512_maskz_loadu_ps (m, p.balance + i);
            const __m512 l = _mm512_maskz_loadu_ps (m, p.left + i);
            const __m512 c = _mm512_sub_ps (one, b);
            const __m512 gainLeft = _mm512_sub_ps (one, _mm512_mul_ps (b, b));
            const __m512 gainRight = _mm512_sub_ps (one, _mm512_mul_ps (c, c));
            if (leftOverRight)
            {
                _mm512_mask_storeu_ps (p.outLeft + i, m, _mm512_mul_ps (_mm512_mul_ps (l, gainLeft), boost));
                const __m512 r = _mm512_maskz_loadu_ps (m, p.right + i);
                _mm512_mask_storeu_ps (p.outRight + i, m, _mm512_mul_ps (_mm512_mul_ps (r, gainRight), boost));
            }
            else
            {
                const __m512 r = _mm512_maskz_loadu_ps (m, p.right + i);
                _mm512_mask_storeu_ps (p.outLeft + i, m, _mm512_mul_ps (_mm512_mul_ps (l, gainLeft), boost));
                _mm512_mask_storeu_ps (p.outRight + i, m, _mm512_mul_ps (_mm512_mul_ps (r, gainRight), boost));
            }
        }
    }
#endif
};

// The widest form the active SIMD level allows, then the scalar one for what is left.
template <typename Kernel>
void render (const Kernel& kernel, const Ports& p, int n) noexcept
{
    const bool unitStrides = p.leftStride == 1 && p.rightStride == 1;
    const auto level = activeSimdLevel();
    int done = 0;
#if defined(BALANCE_AVX512)
    if (unitStrides && level >= SimdLevel::avx512)
    {
        kernel.avx512 (p, n);
        return;
    }
#endif
#if defined(__SSE2__)
    if (unitStrides && level >= SimdLevel::sse2)
        done = kernel.sse2 (p, n);
#endif
    kernel.scalar (p, done, n);
}
} // namespace

BalanceModule::BalanceModule() noexcept
{
    numInputs = 3;
    numOutputs = 2;
}

void BalanceModule::bindPorts()
{
    for (int i = 0; i < 3; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, outLeft);
    outputs.bind (1, outRight);
}

bool BalanceModule::configure() noexcept
{
    for (int i = 0; i < 3; ++i)
        stride[i] = inputs.stride (i);
    return true;
}

void BalanceModule::process (int n) noexcept
{
    const Ports ports { in[0], in[1], in[2], stride[0], stride[1], stride[2], outLeft, outRight };
    if (mono)
        render (PassLeft {}, ports, n);
    else if (stride[2] == 0)
        render (HeldBalance { gainLeftOf (*in[2]), gainRightOf (*in[2]) }, ports, n);
    else
        render (MovingBalance {}, ports, n);
    outLeft += n;
    outRight += n;
}

void BalanceModule::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == productMessage::monoHost)
        mono = event.intValue != 0;
}
