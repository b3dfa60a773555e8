#include "engine/dsp/PitchTracker.h"

#include "engine/graph/Buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

PitchTracker::PitchTracker (float rate, int size, int hop, int numHistory)
    : sampleRate (rate),
      windowSize (std::max (size, 0)),
      hopSize (std::clamp (hop, 1, std::max (windowSize, 1))),
      historyLength (std::clamp (numHistory, 1, maxHistoryLength))
{
    if (windowSize > 0)
    {
        window = static_cast<float*> (allocAligned (static_cast<size_t> (windowSize) * sizeof (float)));
        if (window == nullptr)
            throw std::bad_alloc();
        std::memset (window, 0, static_cast<size_t> (windowSize) * sizeof (float));
    }
}

PitchTracker::~PitchTracker() { freeAligned (window); }

void PitchTracker::clearWindow() noexcept
{
    if (! windowClear && window != nullptr)
        std::memset (window, 0, static_cast<size_t> (windowSize) * sizeof (float));
    windowClear = true;
}

void PitchTracker::emptyHistory() noexcept
{
    history.fill (0.0f);
    numHeld = 0;
}

void PitchTracker::reset() noexcept
{
    emptyHistory();
    clearWindow();
}

void PitchTracker::setHistoryLength (int n) noexcept
{
    emptyHistory();
    historyLength = std::clamp (n, 1, maxHistoryLength);
}

float PitchTracker::process (int numSamples, const float* samples) noexcept
{
    bool audible = false;
    for (int i = 0; i < numSamples && ! audible; ++i)
        audible = samples[i] > silenceThreshold || samples[i] < -silenceThreshold;

    if (! audible || windowSize == 0)
    {
        clearWindow();
        emptyHistory();
        return 0.0f;
    }

    windowClear = false;
    for (int start = 0; start < numSamples; start += hopSize)
    {
        const int length = std::min (hopSize, numSamples - start);
        const int kept = windowSize - length;
        std::memmove (window, window + length, static_cast<size_t> (kept) * sizeof (float));
        for (int i = 0; i < length; ++i)
        {
            const float x = samples[start + i];
            window[kept + i] = std::isfinite (x) ? x : 0.0f;
        }

        const float choice = choose (estimate());
        if (choice > 0.0f)
            return choice;
    }
    return 0.0f;
}

// The choice is the held estimate nearest the mean of the last historyLength estimates, the new
// one included. A long history rides over a single stray estimate (an octave jump, a noisy
// window) but needs about half its length to follow a real change of note; a history of one
// answers every estimate at once.
float PitchTracker::choose (float f) noexcept
{
    if (numHeld >= historyLength)
    {
        std::memmove (history.data(), history.data() + 1, static_cast<size_t> (numHeld - 1) * sizeof (float));
        --numHeld;
    }
    history[static_cast<size_t> (numHeld)] = f;
    ++numHeld;

    float mean = 0.0f;
    for (int i = 0; i < numHeld; ++i)
        mean += history[static_cast<size_t> (i)];
    mean /= static_cast<float> (numHeld);

    int best = 0;
    float bestDistance = (history[0] - mean) * (history[0] - mean);
    for (int i = 1; i < numHeld; ++i)
    {
        const float d = (history[static_cast<size_t> (i)] - mean) * (history[static_cast<size_t> (i)] - mean);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return history[static_cast<size_t> (best)];
}

// Four interleaved partial sums, as a four-wide vector unit would keep them; the aligned window
// start and the lagged copy are read in the same loop.
float PitchTracker::difference (int lag) const noexcept
{
    const int half = windowSize / 2;
    const float* a = window;
    const float* b = window + lag;
    float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int j = 0;
    for (; j + 4 <= half; j += 4)
        for (int l = 0; l < 4; ++l)
        {
            const float d = a[j + l] - b[j + l];
            lanes[l] += d * d;
        }
    for (; j < half; ++j)
    {
        const float d = a[j] - b[j];
        lanes[0] += d * d;
    }
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void PitchTracker::differences (int lag, int count, float* out) const noexcept
{
#if defined(__SSE2__)
    const int half = windowSize / 2;
    if (count == 4 && half % 4 == 0)
    {
        // The lanes of difference(), four lags at a time, each lag's sums in the same order.
        const float* a = window;
        const float* b = window + lag;
        __m128 sum0 = _mm_setzero_ps(), sum1 = _mm_setzero_ps(), sum2 = _mm_setzero_ps(), sum3 = _mm_setzero_ps();
        for (int j = 0; j < half; j += 4)
        {
            const __m128 x = _mm_loadu_ps (a + j);
            const __m128 d0 = _mm_sub_ps (x, _mm_loadu_ps (b + j));
            const __m128 d1 = _mm_sub_ps (x, _mm_loadu_ps (b + j + 1));
            const __m128 d2 = _mm_sub_ps (x, _mm_loadu_ps (b + j + 2));
            const __m128 d3 = _mm_sub_ps (x, _mm_loadu_ps (b + j + 3));
            sum0 = _mm_add_ps (sum0, _mm_mul_ps (d0, d0));
            sum1 = _mm_add_ps (sum1, _mm_mul_ps (d1, d1));
            sum2 = _mm_add_ps (sum2, _mm_mul_ps (d2, d2));
            sum3 = _mm_add_ps (sum3, _mm_mul_ps (d3, d3));
        }
        const __m128 sums[4] = { sum0, sum1, sum2, sum3 };
        for (int k = 0; k < 4; ++k)
        {
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, sums[k]);
            out[k] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        }
        return;
    }
#endif
    for (int k = 0; k < count; ++k)
        out[k] = difference (lag + k);
}

float PitchTracker::estimate() const noexcept
{
    const int half = windowSize / 2;
    if (half < 2)
        return 0.0f;

    float sum = 0.0f;
    float bestPeriod = 1.0f;
    float bestValue = 1e8f;

    // Difference and normalised values of the two previous lags.
    float d2 = 0.0f, d1 = 0.0f, n2 = 0.0f, n1 = 0.0f;

    // Lags are computed four at a time; an early answer wastes at most three.
    float ahead[4] {};
    int aheadFrom = 1, aheadCount = 0;
    for (int tau = 1; tau < half; ++tau)
    {
        if (tau >= aheadFrom + aheadCount)
        {
            aheadFrom = tau;
            aheadCount = std::min (4, half - tau);
            differences (tau, aheadCount, ahead);
        }
        const float d = ahead[tau - aheadFrom];
        sum += d;
        const float n = d / (sum / static_cast<float> (tau));

        if (tau >= 3 && n2 >= n1 && n >= n1)
        {
            const float curvature = n2 - 2.0f * n1 + n;
            const float value = (n2 == n1 && n1 == n) ? n1 : n1 - (n - n2) * (n - n2) / (8.0f * curvature);
            if (value < bestValue)
            {
                const float delta = (d2 == d1 && d1 == d) ? 0.0f : (d2 - d) / (2.0f * (d2 + d - 2.0f * d1));
                bestPeriod = static_cast<float> (tau - 1) + delta;
                if (value < 0.125f)
                    return sampleRate / bestPeriod;
                bestValue = value;
            }
        }

        d2 = d1;
        d1 = d;
        n2 = n1;
        n1 = n;
    }

    if (bestPeriod > 1.0f && bestValue < 0.4f)
        return sampleRate / bestPeriod;
    return 0.0f;
}
