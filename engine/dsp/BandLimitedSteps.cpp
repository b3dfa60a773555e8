#include "engine/dsp/BandLimitedSteps.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace
{
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;

// Prototype low-pass: 4473 points (just under 70 samples). Its length sets how long the step
// rings; this one gives an overshoot of 1.2197 at 5.7 samples and the ringing the oscillators
// were voiced with.
constexpr int prototypeLength = 4473;
constexpr double cutoff = 0.46; // of the sample rate

// The minimum-phase conversion works on the log magnitude. The prototype has zeros on the unit
// circle, where the log is unbounded and the result would hinge on rounding; a floor 200 dB under
// the passband keeps it well defined. 2^18 points make the cepstrum's time aliasing negligible.
constexpr size_t transformSize = size_t { 1 } << 18;
constexpr double magnitudeFloor = 1.0e-10;

/** In-place radix-2 FFT; `inverse` also divides by the size. */
void fft (std::vector<Complex>& data, bool inverse)
{
    const size_t n = data.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    std::vector<Complex> twiddles (n / 2);
    const double sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n / 2; ++k)
        twiddles[k] = std::polar (1.0, sign * 2.0 * pi * static_cast<double> (k) / static_cast<double> (n));

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const size_t half = length / 2;
        const size_t stride = n / length;
        for (size_t start = 0; start < n; start += length)
        {
            for (size_t k = 0; k < half; ++k)
            {
                const Complex u = data[start + k];
                const Complex v = data[start + k + half] * twiddles[k * stride];
                data[start + k] = u + v;
                data[start + k + half] = u - v;
            }
        }
    }

    if (inverse)
        for (auto& x : data)
            x /= static_cast<double> (n);
}

/** The windowed-sinc prototype, 64 points per sample, zero-padded to the transform size. */
std::vector<Complex> makePrototype()
{
    std::vector<Complex> h (transformSize);
    const double centre = (prototypeLength - 1) / 2.0;
    const double last = prototypeLength - 1;
    for (int i = 0; i < prototypeLength; ++i)
    {
        const double x = 2.0 * cutoff * (i - centre) / BandLimitedSteps::pointsPerSample;
        const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * i / last) + 0.08 * std::cos (4.0 * pi * i / last);
        h[static_cast<size_t> (i)] = sinc * window;
    }
    return h;
}

/** The minimum-phase impulse with the same magnitude response, by the real-cepstrum method, then
    delayed (by less than a point or two) so that its centre of mass lies `centre` points after
    its start. */
std::vector<double> makeMinimumPhaseImpulse (double centre)
{
    auto spectrum = makePrototype();
    fft (spectrum, false);

    const double floor = magnitudeFloor * std::abs (spectrum[0]);
    for (auto& x : spectrum)
        x = std::log (std::max (std::abs (x), floor));
    fft (spectrum, true); // real cepstrum

    // Fold the cepstrum onto positive quefrencies: the result is the minimum-phase log spectrum.
    const size_t n = transformSize;
    std::vector<Complex> folded (n);
    folded[0] = spectrum[0].real();
    for (size_t i = 1; i < n / 2; ++i)
        folded[i] = 2.0 * spectrum[i].real();
    folded[n / 2] = spectrum[n / 2].real();
    fft (folded, false);
    for (auto& x : folded)
        x = std::exp (x);

    std::vector<Complex> impulse = folded;
    fft (impulse, true);
    double sum = 0.0, moment = 0.0;
    for (size_t i = 0; i < n / 2; ++i)
    {
        sum += impulse[i].real();
        moment += static_cast<double> (i) * impulse[i].real();
    }

    // A linear phase moves the impulse by a fraction of a point; it stays band-limited.
    const double shift = centre - moment / sum;
    for (size_t k = 0; k < n; ++k)
    {
        const double signedK = k <= n / 2 ? static_cast<double> (k) : static_cast<double> (k) - static_cast<double> (n);
        folded[k] *= std::polar (1.0, -2.0 * pi * signedK * shift / static_cast<double> (n));
    }
    fft (folded, true);

    std::vector<double> result (n);
    for (size_t i = 0; i < n; ++i)
        result[i] = folded[i].real();
    return result;
}
} // namespace

BandLimitedSteps::BandLimitedSteps()
{
    constexpr int impulsePoints = numPoints - impulseStartPoint;

    // The running sum of an impulse starting at point 44 gives sum_{q <= p} S(q) = (p - 43) - c
    // for large p, c being the impulse's centre of mass. Placing it at 256 - 43 = 213 points
    // makes the ramp residual settle at 0, so a corner correction leaves no lasting offset.
    const auto impulse = makeMinimumPhaseImpulse (naiveEdgePoint - impulseStartPoint + 1);

    std::vector<double> step (numPoints, 0.0);
    double total = 0.0;
    for (int i = 0; i < impulsePoints; ++i)
    {
        total += impulse[static_cast<size_t> (i)];
        step[static_cast<size_t> (impulseStartPoint + i)] = total;
    }
    for (int p = impulseStartPoint; p < numPoints; ++p)
        step[static_cast<size_t> (p)] /= total;

    for (int p = 0; p < numPoints; ++p)
    {
        const auto i = static_cast<size_t> (p);
        // Rounded first, so that where S is 1 in single precision the residual is exactly 0.
        const float naive = p >= naiveEdgePoint ? 1.0f : 0.0f;
        stepTable[i].value = static_cast<float> (step[i]) - naive;
        stepTable[i].delta = p + 1 < numPoints ? static_cast<float> (step[i + 1] - step[i]) : 0.0f;
    }

    double integral = 0.0;
    for (int p = 0; p < numPoints; ++p)
    {
        integral += step[static_cast<size_t> (p)];
        const double naiveRamp = std::max (0, p - naiveEdgePoint);
        rampTable[static_cast<size_t> (p)] =
            p < rampEndPoint ? static_cast<float> ((integral - naiveRamp) / pointsPerSample) : 0.0f;
    }
    rampTable[numPoints] = 0.0f;
}

const BandLimitedSteps& BandLimitedSteps::get()
{
    static const BandLimitedSteps tables;
    return tables;
}
