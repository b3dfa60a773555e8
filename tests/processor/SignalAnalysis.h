#pragma once

// Measurements on rendered audio for the processor's tests.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace signal_analysis
{
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double frequency, double sampleRate, int n, float amplitude = 1.0f)
{
    std::vector<float> s (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (twoPi * frequency * i / sampleRate));
    return s;
}

inline std::vector<float> noise (int n, float amplitude, uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> s (static_cast<size_t> (n));
    for (auto& x : s)
        x = uniform (random);
    return s;
}

/** count samples of s from begin under a Hann window. */
inline std::vector<double> hann (const std::vector<float>& s, size_t begin, size_t count)
{
    std::vector<double> w (count);
    for (size_t i = 0; i < count; ++i)
        w[i] = (0.5 - 0.5 * std::cos (twoPi * static_cast<double> (i) / static_cast<double> (count))) * s[begin + i];
    return w;
}

/** Amplitude of the component at frequency in a Hann-windowed block (Goertzel; the window's
    gain of 1/2 is taken out). */
inline double amplitudeAt (const std::vector<double>& windowed, double frequency, double sampleRate)
{
    const double coeff = 2.0 * std::cos (twoPi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (double x : windowed)
    {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (0.5 * static_cast<double> (windowed.size()));
}

/** Amplitude of the component at frequency in count samples of s from begin. */
inline double amplitudeAt (const std::vector<float>& s, size_t begin, size_t count, double frequency, double sampleRate)
{
    return amplitudeAt (hann (s, begin, count), frequency, sampleRate);
}

/** The frequency of the strongest component between lo and hi: a search in steps of step Hz,
    refined to a tenth of the step around the best one. */
inline double peakFrequency (const std::vector<float>& s, size_t begin, size_t count, double sampleRate, double lo,
                             double hi, double step)
{
    const auto windowed = hann (s, begin, count);
    const auto search = [&] (double from, double to, double by) {
        double best = from, bestAmplitude = -1.0;
        for (double f = from; f <= to; f += by)
        {
            const double a = amplitudeAt (windowed, f, sampleRate);
            if (a > bestAmplitude)
            {
                bestAmplitude = a;
                best = f;
            }
        }
        return best;
    };
    const double coarse = search (lo, hi, step);
    return search (coarse - step, coarse + step, step / 10.0);
}

inline bool allFinite (const std::vector<float>& s)
{
    for (float x : s)
        if (! std::isfinite (x))
            return false;
    return true;
}

inline float peakAbs (const std::vector<float>& s, size_t begin = 0)
{
    float m = 0.0f;
    for (size_t i = begin; i < s.size(); ++i)
        m = std::max (m, std::fabs (s[i]));
    return m;
}
} // namespace signal_analysis
