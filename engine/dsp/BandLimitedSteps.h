#pragma once

#include <array>

/**
    The two read-only tables behind the band-limited oscillators: the residual of a band-limited
    step and of a band-limited ramp, each the difference between the smooth edge and the naive
    (sharp) one. An oscillator adds a scaled residual at every jump or corner of its naive
    waveform, at sub-sample precision, and so turns the aliasing waveform into a band-limited one.

    Geometry: 64 points per sample over 72 samples. Point p = 64 k + j is the time p / 64 samples
    after the table's origin; k is the tap, j the phase within it. The naive edge inside both
    tables sits at point 256, so an oscillator that uses them is 4 samples late.

    The band-limited step S is the normalised running sum of a minimum-phase low-pass impulse
    response (a Blackman-windowed sinc with its cutoff at 0.46 of the sample rate). The tables
    are computed once per process, on first use, and never change; any number of threads may
    read them.
*/
class BandLimitedSteps
{
public:
    static constexpr int pointsPerSample = 64;
    static constexpr int numTaps = 72;
    static constexpr int numPoints = pointsPerSample * numTaps;
    /** Point of the naive jump inside the tables. */
    static constexpr int naiveEdgePoint = 256;
    /** Delay of every waveform built from the tables, in samples. */
    static constexpr int latencySamples = naiveEdgePoint / pointsPerSample;
    /** First point of the minimum-phase impulse; the step is 0 before it. */
    static constexpr int impulseStartPoint = 44;
    /** The ramp residual is cut to 0 from here on: only its negligible constant tail remains. */
    static constexpr int rampEndPoint = 4569;

    /** One point of the step residual: S(p) - U(p) and S(p + 1) - S(p). Storing the difference of
        the smooth step (not of the residual) keeps the interpolation across the naive jump on
        the smooth step. */
    struct StepPoint
    {
        float value;
        float delta;
    };

    /** The process-wide tables. The first call computes them (allocates, takes a few tens of
        milliseconds) and must not come from the audio thread; concurrent first calls are safe. */
    static const BandLimitedSteps& get();

    /** The step residual, in point order: tap k starts at entry 64 k. */
    std::array<StepPoint, numPoints> stepTable;

    /** The ramp residual: the running integral of S in samples, less the naive ramp of slope 1
        per sample starting at the naive edge; followed by one 0 that the interpolation of the
        last point reads. */
    std::array<float, numPoints + 1> rampTable;

private:
    BandLimitedSteps();
};
