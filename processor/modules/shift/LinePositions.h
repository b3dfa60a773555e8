#pragma once

#include "processor/modules/shift/Lanes.h"

#include <cmath>

namespace shiftKernels
{
/** [audio thread] A read position brought into [0, lineLength) by whole line lengths; one that
    cannot be brought there (not a number, infinite, or too far for single precision) gives 0. */
inline float wrapIntoLine (float q, int lineLength) noexcept
{
    const auto length = static_cast<float> (lineLength);
    if (q >= 0.0f && q < length)
        return q;
    if (q < 0.0f && q > -length)
        return q + length;
    if (! std::isfinite (q))
        return 0.0f;
    float r = q - length * std::trunc (q / length);
    if (r < 0.0f)
        r += length;
    // Far from the line the fold above is a difference of two rounded products and can land
    // outside it; the 4-point read must never leave the buffers.
    return r >= 0.0f && r < length ? r : 0.0f;
}

/** [audio thread] How many slots past slot from a 4-point read at x begins (its first sample is
    the one before x), counted forward round a line of the given length. */
inline int readOffset (float x, int from, int length) noexcept
{
    int offset = static_cast<int> (x) - 1 - from;
    if (offset < 0)
        offset += length;
    return offset;
}

/** [audio thread] Whether a read at x for sample j of a stretch whose first write goes to slot w0
    reaches a slot that the stretch writes before j (stretches read the lines before they write). */
inline bool reachesWritten (float x, int j, int w0, int length) noexcept
{
    return static_cast<unsigned> (readOffset (x, w0, length) - j) > static_cast<unsigned> (length - 4 - j);
}

/** [audio thread] A delay input kept within what the line holds: a longer one would only fold
    back into it, and a huge one loses all precision on the way. Negative and non-numeric ones
    give 0. */
template <typename V>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline V
clampDelayMs (V delayMs, V longestDelayMs) noexcept
{
    return onlyWhere (delayMs >= V (0.0f), select (delayMs < longestDelayMs, delayMs, longestDelayMs));
}
} // namespace shiftKernels
