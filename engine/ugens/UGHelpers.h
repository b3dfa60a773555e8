#pragma once

#include "engine/graph/Buffers.h"

#include <climits>
#include <cstddef>
#include <cstdint>

/** Added by the per-sample kernels of several unit generators so that feedback loops and decaying
    filters never settle into denormal numbers. */
constexpr float tickOffset = 1e-8f;

/** Magnitudes at or below this count as zero wherever a unit generator tests a value for silence
    or for a gain of one. */
constexpr float silenceThreshold = 1e-6f;

/** Truncates toward zero like a C cast, but saturates values outside the 32-bit range instead of
    leaving them undefined; NaN gives 0. */
inline int32_t truncateSaturating (float x) noexcept
{
    if (! (x == x))
        return 0;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t> (x);
}

/** Truncates toward zero; a NaN or a value outside the 32-bit range gives the most negative
    32-bit integer, the "integer indefinite" that x86 conversions produce. */
inline int32_t truncateOrIndefinite (float x) noexcept
{
    if (! (x >= -2147483648.0f && x < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t> (x);
}

/** [audio thread] Writes n samples of an input read with the given stride (0: one value held for
    the sub-block) to the output, and advances both cursors past them. */
inline void passThrough (const float*& in, float*& out, int stride, int n) noexcept
{
    if (stride == 0)
        fillBuffer (out, *in, n);
    else
        copyBuffer (out, in, static_cast<size_t> (n) * sizeof (float));
    in += n * stride;
    out += n;
}

/** The gain step per sample of a linear fade over fadeMs at the sample rate; a fade of 0 ms or
    less is a single whole step. */
inline float fadeStepPerSample (float fadeMs, float sampleRate) noexcept
{
    return fadeMs > 0.0f ? 1.0f / (sampleRate * (fadeMs / 1000.0f)) : 1.0f;
}
