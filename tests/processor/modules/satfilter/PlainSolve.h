#pragma once

namespace satfilter_testing
{
/** The filter written out as the formulas read, one channel, sample by sample, with the given
    square root: the library logarithm and the exponent-field power of two, or the tabulated
    form of that composition that the filter uses. */
struct PlainChannel
{
    float (*root) (float) = nullptr;
    float lp = 0.0f, bp = 0.0f, hp = 0.0f, gPrev = 0.0f, s1 = 0.0f, s2 = 0.0f, z1 = 0.0f, z2 = 0.0f;

    void tick (float input, float t, float e)
    {
        // The filter takes its input within +-1000 (60 dB over full scale).
        const float x = input > 1000.0f ? 1000.0f : (input < -1000.0f ? -1000.0f : input);
        const float a = gPrev;
        const float h = 1.0f / (1.0f + a * a);
        const float l = h * (s1 + a * (x - s2));
        const float m = l > 0.0f ? 1.0f : -1.0f;
        const float o = -2.0f * a * h;
        const float u = 1.0f - t;
        const float v = 1.84089005f - 2.0f * t;
        const float w = o * m * u - m - l * (o * v - 1.0f);
        const float A = o * (o * v - 2.0f);
        const float C = l * (l * v - 2.0f * m * u);
        const float q = w * w - A * C;
        float r = 0.0f;
        if (q > 1.0e-30f)
            r = m * root (q);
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
};
} // namespace satfilter_testing
