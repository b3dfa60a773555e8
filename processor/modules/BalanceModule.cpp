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
#endif

namespace
{
constexpr float boostValue = 1.3333334f;

#if defined(__GNUC__) && defined(__x86_64__)
/** The unit-stride cases of process() sixteen samples at a time, the last vector masked: the
    same operations lane for lane, and within each vector every read before the writes, or, where
    the left output is the right input's buffer, the left output written before the right input
    is read, as the samples one by one would. */
__attribute__ ((target ("avx512f"))) void balanceAvx512 (const float* left, const float* right, const float* balance,
                                                         bool constantBalance, bool mono, float* outLeft,
                                                         float* outRight, int n) noexcept
{
    const __m512 one = _mm512_set1_ps (1.0f);
    const __m512 boost = _mm512_set1_ps (boostValue);
    const auto maskFor = [n] (int i) { return static_cast<__mmask16> (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1u); };
    if (mono)
    {
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 m = maskFor (i);
            _mm512_mask_storeu_ps (outLeft + i, m, _mm512_maskz_loadu_ps (m, left + i));
            _mm512_mask_storeu_ps (outRight + i, m, _mm512_setzero_ps());
        }
        return;
    }
    if (constantBalance)
    {
        const float b = *balance;
        const __m512 gainLeft = _mm512_set1_ps ((1.0f - b * b) * boostValue);
        const __m512 gainRight = _mm512_set1_ps ((1.0f - (1.0f - b) * (1.0f - b)) * boostValue);
        for (int i = 0; i < n; i += 16)
        {
            const __mmask16 m = maskFor (i);
            _mm512_mask_storeu_ps (outLeft + i, m, _mm512_mul_ps (_mm512_maskz_loadu_ps (m, left + i), gainLeft));
            _mm512_mask_storeu_ps (outRight + i, m, _mm512_mul_ps (_mm512_maskz_loadu_ps (m, right + i), gainRight));
        }
        return;
    }
    const bool leftOverRight = outLeft == right;
    for (int i = 0; i < n; i += 16)
    {
        const __mmask16 m = maskFor (i);
        const __m512 b = _mm512_maskz_loadu_ps (m, balance + i);
        const __m512 l = _mm512_maskz_loadu_ps (m, left + i);
        const __m512 c = _mm512_sub_ps (one, b);
        const __m512 gainLeft = _mm512_sub_ps (one, _mm512_mul_ps (b, b));
        const __m512 gainRight = _mm512_sub_ps (one, _mm512_mul_ps (c, c));
        if (leftOverRight)
        {
            _mm512_mask_storeu_ps (outLeft + i, m, _mm512_mul_ps (_mm512_mul_ps (l, gainLeft), boost));
            const __m512 r = _mm512_maskz_loadu_ps (m, right + i);
            _mm512_mask_storeu_ps (outRight + i, m, _mm512_mul_ps (_mm512_mul_ps (r, gainRight), boost));
        }
        else
        {
            const __m512 r = _mm512_maskz_loadu_ps (m, right + i);
            _mm512_mask_storeu_ps (outLeft + i, m, _mm512_mul_ps (_mm512_mul_ps (l, gainLeft), boost));
            _mm512_mask_storeu_ps (outRight + i, m, _mm512_mul_ps (_mm512_mul_ps (r, gainRight), boost));
        }
    }
}
#endif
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
    const float* left = in[0];
    const float* right = in[1];
    const float* balance = in[2];
    const int sl = stride[0], sr = stride[1], sb = stride[2];
    // Buffers of consecutive samples go through vectors of the active SIMD level's width; every
    // width gives the same output to the bit.
    const auto level = activeSimdLevel();

#if defined(__GNUC__) && defined(__x86_64__)
    if (sl == 1 && sr == 1 && level >= SimdLevel::avx512)
    {
        balanceAvx512 (left, right, balance, sb == 0, mono, outLeft, outRight, n);
        outLeft += n;
        outRight += n;
        return;
    }
#endif

    int i = 0;
#if defined(__SSE2__)
    // Four samples at a time with each sample's reads and writes in the order of the loops below,
    // so that an output sharing an input's buffer sees what they would see.
    if (sl == 1 && sr == 1 && level >= SimdLevel::sse2)
    {
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 boost = _mm_set1_ps (boostValue);
        float* ol = outLeft;
        float* orr = outRight;
        if (mono)
        {
            for (; i + 4 <= n; i += 4)
            {
                _mm_storeu_ps (ol + i, _mm_loadu_ps (left + i));
                _mm_storeu_ps (orr + i, _mm_setzero_ps());
            }
        }
        else if (sb == 0)
        {
            const float b = *balance;
            const __m128 gainLeft = _mm_set1_ps ((1.0f - b * b) * boostValue);
            const __m128 gainRight = _mm_set1_ps ((1.0f - (1.0f - b) * (1.0f - b)) * boostValue);
            for (; i + 4 <= n; i += 4)
            {
                _mm_storeu_ps (ol + i, _mm_mul_ps (_mm_loadu_ps (left + i), gainLeft));
                _mm_storeu_ps (orr + i, _mm_mul_ps (_mm_loadu_ps (right + i), gainRight));
            }
        }
        else if (ol != right)
        {
            // With the left output apart from the right input, every read of a step comes before
            // its writes: the right input's read then never waits on the store before it.
            for (; i + 4 <= n; i += 4)
            {
                const __m128 b = _mm_loadu_ps (balance + i);
                const __m128 l = _mm_loadu_ps (left + i);
                const __m128 r = _mm_loadu_ps (right + i);
                const __m128 c = _mm_sub_ps (one, b);
                const __m128 outL = _mm_mul_ps (_mm_mul_ps (l, _mm_sub_ps (one, _mm_mul_ps (b, b))), boost);
                const __m128 outR = _mm_mul_ps (_mm_mul_ps (r, _mm_sub_ps (one, _mm_mul_ps (c, c))), boost);
                _mm_storeu_ps (ol + i, outL);
                _mm_storeu_ps (orr + i, outR);
            }
            balance += i;
        }
        else
        {
            for (; i + 4 <= n; i += 4)
            {
                const __m128 b = _mm_loadu_ps (balance + i);
                const __m128 c = _mm_sub_ps (one, b);
                _mm_storeu_ps (
                    ol + i,
                    _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (left + i), _mm_sub_ps (one, _mm_mul_ps (b, b))), boost));
                _mm_storeu_ps (
                    orr + i,
                    _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (right + i), _mm_sub_ps (one, _mm_mul_ps (c, c))), boost));
            }
            balance += i;
        }
        left += i;
        right += i;
        outLeft += i;
        outRight += i;
    }
#endif

    if (mono)
    {
        // Nothing downstream reads the right path of a mono host, but a stale buffer would
        // still be heard by anything that did.
        for (; i < n; ++i, left += sl)
        {
            *outLeft++ = *left;
            *outRight++ = 0.0f;
        }
        return;
    }

    constexpr float boost = 1.3333334f;

    if (sb == 0)
    {
        const float b = *balance;
        const float gainLeft = (1.0f - b * b) * boost;
        const float gainRight = (1.0f - (1.0f - b) * (1.0f - b)) * boost;
        for (; i < n; ++i, left += sl, right += sr)
        {
            *outLeft++ = *left * gainLeft;
            *outRight++ = *right * gainRight;
        }
        return;
    }

    for (; i < n; ++i, left += sl, right += sr, balance += sb)
    {
        const float b = *balance;
        *outLeft++ = *left * (1.0f - b * b) * boost;
        *outRight++ = *right * (1.0f - (1.0f - b) * (1.0f - b)) * boost;
    }
}

void BalanceModule::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == productMessage::monoHost)
        mono = event.intValue != 0;
}
