#include "engine/ugens/UGDelay.h"

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

UGDelay::UGDelay() noexcept
{
    numInputs = 2;
    numOutputs = 1;
    wantsSampleRate = true;
}

void UGDelay::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    outputs.bind (0, out0);
}

bool UGDelay::configure() noexcept
{
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    interpolator.setTable (static_cast<int> (length), buffer, nullptr);
    if (buffer == nullptr)
        outputs.setZero (0);
    else
        outputs.setChanging (0);
    bufferClear = false;
    return true;
}

void UGDelay::process (int n) noexcept
{
    if (buffer == nullptr)
    {
        outputs.skip (0);
        return;
    }

    const float ringLength = length;
    float position = writePosition;
    const float* x = in0;
    const float* time = in1;
    float* out = out0;

    if (inputs.isConstant (1) && processHeld (n))
        return;

    if (inputs.isConstant (1))
    {
        const float d = delaySamples (*time);
        for (int i = 0; i < n; ++i)
        {
            buffer[static_cast<int> (position)] = *x;
            x += stride0;
            *out++ = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
            position += 1.0f;
            if (position >= ringLength)
                position -= ringLength;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            buffer[static_cast<int> (position)] = *x;
            x += stride0;
            const float d = delaySamples (*time);
            time += stride1;
            *out++ = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
            position += 1.0f;
            if (position >= ringLength)
                position -= ringLength;
        }
    }

    writePosition = position;
    in0 = x;
    in1 = time;
    out0 = out;
}

bool UGDelay::processHeld (int n) noexcept
{
    // With a held delay of at least two samples, no read of the block touches a slot written
    // later in the block (the four taps lie behind the write position, and the ring is long
    // enough that they never reach round to the slots still to be written): the whole block
    // can be written first and read afterwards, the reads four at a time.
    const float ringLength = length;
    const float d = delaySamples (*in1);
    if (! (d >= 2.0f && d + static_cast<float> (n) + 3.0f <= ringLength))
        return false;

    const float start = writePosition;
    float position = start;
    const float* x = in0;
    for (int i = 0; i < n; ++i, x += stride0)
    {
        buffer[static_cast<int> (position)] = *x;
        position += 1.0f;
        if (position >= ringLength)
            position -= ringLength;
    }

    const int ringSize = static_cast<int> (length);
    float* out = out0;
    position = start;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        float r[4];
        int first[4];
        bool inside = true;
        float p = position;
        for (int k = 0; k < 4; ++k)
        {
            r[k] = wrapReadPosition (p - d, ringLength);
            first[k] = static_cast<int> (r[k]);
            inside = inside && first[k] > 0 && first[k] < ringSize - 2;
            p += 1.0f;
            if (p >= ringLength)
                p -= ringLength;
        }
        if (! inside)
        {
            for (int k = 0; k < 4; ++k)
                out[i + k] = interpolator.readWrapped (r[k]);
            position = p;
            continue;
        }

        // Each lane computes Interpolator4's Hermite polynomial in its order of operations.
        __m128 ym1 = _mm_loadu_ps (buffer + first[0] - 1), y0 = _mm_loadu_ps (buffer + first[1] - 1);
        __m128 y1 = _mm_loadu_ps (buffer + first[2] - 1), y2 = _mm_loadu_ps (buffer + first[3] - 1);
        _MM_TRANSPOSE4_PS (ym1, y0, y1, y2);
        const __m128 t = _mm_sub_ps (_mm_setr_ps (r[0], r[1], r[2], r[3]),
                                     _mm_cvtepi32_ps (_mm_setr_epi32 (first[0], first[1], first[2], first[3])));
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
        const __m128 c3 =
            _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y0, y1)));
        const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, y0), c1), c3);
        const __m128 result =
            _mm_add_ps (y0, _mm_mul_ps (t, _mm_add_ps (c1, _mm_mul_ps (t, _mm_add_ps (c2, _mm_mul_ps (t, c3))))));
        _mm_storeu_ps (out + i, result);
        position = p;
    }
#endif
    for (; i < n; ++i)
    {
        out[i] = interpolator.readWrapped (wrapReadPosition (position - d, ringLength));
        position += 1.0f;
        if (position >= ringLength)
            position -= ringLength;
    }

    writePosition = position;
    in0 = x;
    out0 = out + n;
    return true;
}

void UGDelay::tick() noexcept
{
    if (buffer == nullptr)
    {
        *out0++ = 0.0f;
        return;
    }

    buffer[static_cast<int> (writePosition)] = *in0;
    in0 += stride0;
    const float d = delaySamples (*in1);
    in1 += stride1;
    *out0++ = interpolator.readWrapped (wrapReadPosition (writePosition - d, length)) + 1e-8f;
    advanceWritePosition();
}
