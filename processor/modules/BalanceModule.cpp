#include "processor/modules/BalanceModule.h"

#include "processor/modules/ProductModules.h"

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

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

    int i = 0;
#if defined(__SSE2__)
    // Four samples at a time with each sample's reads and writes in the order of the loops below,
    // so that an output sharing an input's buffer sees what they would see.
    if (sl == 1 && sr == 1)
    {
        constexpr float boostValue = 1.3333334f;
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
