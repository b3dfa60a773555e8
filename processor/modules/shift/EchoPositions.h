#pragma once

#include "processor/modules/shift/LineReads.h"

#if defined(SHIFT_MODULE_WIDE_READS)
namespace shiftKernels
{
// The echo read positions of a run (delay input stride 0 or 1) sixteen at a time from its start,
// each lane the steps of processRun()'s four-lane loop, while all sixteen land in the line as
// they are or one line length on and none reaches what the run writes before it; returns how
// many it placed, a multiple of sixteen.
int echoPositionsWide (const float* delay, int delayStride, int r, int w0, int length, float k, float longestDelayMs,
                       float* positions) noexcept;
} // namespace shiftKernels
#endif
