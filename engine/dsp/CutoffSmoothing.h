#pragma once

#include <algorithm>
#include <cmath>

/** One slew-limited step of a pitch-unit cutoff s toward t: it lands on t when within 0.0085,
    moves by 0.0085 while within 1 of it and by 0.85 % of the distance beyond, so large jumps
    glide quickly and small ones do not zipper. */
inline float cutoffSmoothingStep (float s, float t) noexcept
{
    const float e = t - s;
    const float a = std::fabs (e);
    float factor = 1.0f;
    if (a >= 1.0f)
        factor = 0.0085f;
    else if (a > 0.0f)
        factor = std::min (0.0085f / a, 1.0f);
    return s + factor * e + 1e-8f;
}
