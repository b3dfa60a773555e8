#pragma once

namespace shiftKernels
{
/** A one-pole section in the feedback path of mode 1. */
struct OnePole
{
    float a0 = 0.0f, a1 = 0.0f, b1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    float run (float v) noexcept
    {
        const float y = a0 * v + a1 * x1 + b1 * y1;
        x1 = v;
        y1 = y + 1.0e-8f;
        return y;
    }

    /** The terms of run (v) that do not recur, with previous in x1's place. */
    float premix (float v, float previous) const noexcept { return a0 * v + a1 * previous; }

    /** run() from its premixed terms, to the bit; x1 is left for the caller to set. */
    float runPremixed (float u) noexcept
    {
        const float y = u + b1 * y1;
        y1 = y + 1.0e-8f;
        return y;
    }
};

/** The feedback filters of mode 1: down-shift (high-pass) left and right, up-shift (low-pass)
    left and right. */
struct FeedbackFilters
{
    OnePole downLeft, downRight, upLeft, upRight;

    /** [audio thread] A feedback pair through the filters its shift selects: the up-shift pair
        from 1 cent up, the down-shift pair from -1 cent down, none in between (whose filters then
        keep their states). */
    void run (float shiftCents, float& left, float& right) noexcept
    {
        if (shiftCents >= 1.0f)
        {
            left = upLeft.run (left);
            right = upRight.run (right);
        }
        else if (shiftCents <= -1.0f)
        {
            left = downLeft.run (left);
            right = downRight.run (right);
        }
    }
};
} // namespace shiftKernels
