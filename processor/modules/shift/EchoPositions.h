#pragma once

#include "processor/modules/shift/LineReads.h"

/**
    Where a run's echo reads: at sample j of a run whose first write goes to slot w0, the position
    w0 + j - k x delay (delay clamped by clampDelayMs()) brought into the line, for as long as no
    read reaches a slot that the run writes before j (the run reads the lines before it writes
    any). Each form returns how many positions it placed from its first; the plain form is the
    reference, and each vector form gives its positions to the bit, stopping (for the plain form
    to go on from) at the first group with a lane outside the two common cases: in the line as
    it is, or one line length before it.
*/
namespace shiftKernels
{
/** [audio thread] Positions from sample from to r, one by one; returns the sample it stopped at
    (r when all were placed), where a read would reach what the run writes. */
int echoPositionsPlain (const float* delay, int delayStride, int from, int r, int w0, int length, float k,
                        float longestDelayMs, float* positions) noexcept;

#if defined(__SSE2__)
/** [audio thread] Four at a time (SSE2) from sample from; returns where it stopped, a multiple
    of four past from. The line must be at least twice as long as the run. */
int echoPositionsLanes (const float* delay, int delayStride, int from, int r, int w0, int length, float k,
                        float longestDelayMs, float* positions) noexcept;
#endif

#if defined(SHIFT_MODULE_WIDE_READS)
/** [audio thread] Sixteen at a time (AVX-512F) from the run's start, the delay input's stride 0
    or 1; returns where it stopped, a multiple of sixteen. The line must be at least twice as long
    as the run. */
int echoPositionsWide (const float* delay, int delayStride, int r, int w0, int length, float k, float longestDelayMs,
                       float* positions) noexcept;
#endif
} // namespace shiftKernels
