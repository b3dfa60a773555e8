#pragma once

#include <cmath>

// Snapping to a grid given as a fraction of a whole note. The step count per whole note is
// truncated to an integer first, so the grid always divides a whole note evenly; halves round
// upwards. Used per sample by the sync-time quantiser and by the editor's snap grid.

/** Steps per whole note of a grid step: the integer part of 1 / step in single precision. */
inline float stepsPerWholeNote (float step) noexcept { return std::trunc (1.0f / step); }

/** The grid count nearest to value (halves upwards) for a grid of the given step. */
inline int gridIndex (float value, float step) noexcept
{
    return static_cast<int> (std::floor (stepsPerWholeNote (step) * value + 0.5f));
}

/** value moved to the nearest multiple of step (halves upwards); same unit as step. */
inline float quantiseToGrid (float value, float step) noexcept
{
    return step * std::floor (stepsPerWholeNote (step) * value + 0.5f);
}
