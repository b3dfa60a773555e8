#pragma once

#include "processor/modules/FastRoot.h"

namespace satfilter
{
/** One channel of the voice filter: its three outputs and the integrators' state. */
struct Channel
{
    float hp = 0.0f, lp = 0.0f, bp = 0.0f;
    float gPrev = 0.0f;         // the coefficient of the previous sample, used by this sample's solve
    float s1 = 0.0f, s2 = 0.0f; // twice z1 and z2
    float z1 = 0.0f, z2 = 0.0f;

    /** [audio thread] One sample: updates the three outputs; e is this sample's coefficient. */
    void tick (float x, float t, float e, float h) noexcept;
};

inline void Channel::tick (float x, float t, float e, float hShared) noexcept
{
    const float a = gPrev;
    const float h = hShared;
    const float l = h * (s1 + a * (x - s2));
    const float m = l > 0.0f ? 1.0f : -1.0f;

    const float o = -2.0f * a * h;
    const float u = 1.0f - t;
    const float v = 1.84089005f - 2.0f * t;

    const float w = o * m * u - m - l * (o * v - 1.0f);
    const float A = o * (o * v - 2.0f);
    const float C = l * (l * v - 2.0f * m * u);

    // r = m sqrt(q) through the fast power of two. q has no negative values in the filter's
    // working range, but a state driven far outside it must not turn into NaN: a root that does
    // not exist is replaced by the vertex of the parabola.
    const float q = w * w - A * C;
    const float r = q > 1.0e-30f ? m * fastRoot (q) : 0.0f;

    // The two forms of the same root; each avoids the cancellation the other suffers.
    const float d = m * w > 0.0f ? (r + w) / A : C / (w - r);

    hp = h * ((x - s2) - a * s1 - 2.0f * d);
    const float z1New = z1 + e * hp;
    bp = d + t * (z1 + z1New);
    const float z2New = z2 + e * (z1 + z1New);
    lp = z2 + z2New;

    z1 = z1New + 1.0e-8f;
    z2 = z2New + 1.0e-8f;
    s1 = 2.0f * z1;
    s2 = 2.0f * z2;
    gPrev = e;
}
} // namespace satfilter
