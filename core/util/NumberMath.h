#pragma once

/** Two parameter values closer than 1e-6 count as the same value. Any thread. */
bool approximatelyEqual (float a, float b) noexcept;
/** Two values closer than 1e-6 count as the same value. Any thread. */
bool approximatelyEqual (double a, double b) noexcept;

/** Position of value in [min, max] as 0..1, not clamped; 0 when the range is empty. */
double normalise (double value, double min, double max) noexcept;
/** The value at position t of [min, max], not clamped. */
double denormalise (double t, double min, double max) noexcept;
/** As denormalise, but t below 0 gives min and t above 1 gives max. */
double denormaliseClamped (double t, double min, double max) noexcept;

/** value limited to the range between two bounds given in either order. */
double clampToRange (double value, double boundA, double boundB) noexcept;

/** a rounded to the nearest multiple of b, halves away from zero; a when b is 0. */
int roundToMultiple (int a, int b) noexcept;

/** value snapped to origin + k * interval for the nearest integer k, halves away from zero;
    value unchanged when interval is 0. */
int snapToGrid (int value, int origin, int interval) noexcept;

/**
    value snapped to min + k * interval and kept inside the range. When the range is not a whole
    number of intervals, values in the upper half of the last, shorter step go to the maximum, so
    the maximum stays reachable. min may be larger than max.
*/
double snapToInterval (double value, double min, double max, double interval) noexcept;

/** t clamped to [0, 1], mapped into [min, max] and snapped as snapToInterval does. */
double snapNormalised (double t, double min, double max, double interval) noexcept;
