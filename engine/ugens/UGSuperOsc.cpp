#include "engine/ugens/UGSuperOsc.h"

#include "engine/graph/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int pointsPerSample = BandLimitedSteps::pointsPerSample;
constexpr int numTaps = BandLimitedSteps::numTaps;
constexpr int lookahead = BandLimitedSteps::latencySamples;

// The increment stays within [0.00001, 0.5] cycles per sample: never above the Nyquist
// frequency, never so slow that a position in points overflows.
constexpr float minIncrement = 0.00001f;
constexpr float maxIncrement = 0.5f;

// A pitch change smaller than this (about 0.003 semitone) keeps the increment, so the pitch
// function runs only when the pitch really moves.
constexpr float pitchTolerance = 0.00004f;

// Pitch read every 24 samples in the control-rate kernels.
constexpr int controlChunk = 24;

// The apex of the triangle: the smaller of 0.5 and 1 - increment, which is 0.5 for every
// allowed increment.
constexpr float triangleApex = 0.5f;
} // namespace

UGSuperOsc::UGSuperOsc()
{
    numInputs = 3;
    numOutputs = 2;
    wantsSampleRate = true;

    const auto& tables = BandLimitedSteps::get();
    stepTable = tables.stepTable.data();
    rampTable = tables.rampTable.data();
}

void UGSuperOsc::bindPorts()
{
    inputs.bind (0, pitchIn);
    inputs.bind (1, syncIn);
    inputs.bind (2, widthIn);
    outputs.bind (0, out);
    outputs.bind (1, syncOut);
}

void UGSuperOsc::setSampleRate (float rate)
{
    sampleRate = rate;
    restart = true;
    lastPitch = -9999.999f;
    increment = 0.000001f;
}

void UGSuperOsc::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::waveform)
        return;
    waveform = event.getWaveform();
    restart = true;
}

bool UGSuperOsc::configure() noexcept
{
    // Output 1 gets no flag: it is an ordinary per-sample signal.
    outputs.setChanging (0);

    pitchStride = inputs.stride (0);
    syncStride = inputs.stride (1);
    widthStride = inputs.stride (2);
    pitchConstant = inputs.isConstant (0);
    if (engine != nullptr)
        pitchFunction = engine->getPitchFunction();

    static constexpr BlockKernel blockKernels[4][2][2] = {
        { { &UGSuperOsc::renderSawAudioFree, &UGSuperOsc::renderSawAudioSynced },
          { &UGSuperOsc::renderSawControlFree, &UGSuperOsc::renderSawControlSynced } },
        { { &UGSuperOsc::renderSineAudioFree, &UGSuperOsc::renderSineAudioSynced },
          { &UGSuperOsc::renderSineControlFree, &UGSuperOsc::renderSineControlSynced } },
        { { &UGSuperOsc::renderPulseAudioFree, &UGSuperOsc::renderPulseAudioSynced },
          { &UGSuperOsc::renderPulseControlFree, &UGSuperOsc::renderPulseControlSynced } },
        { { &UGSuperOsc::renderTriangleAudioFree, &UGSuperOsc::renderTriangleAudioSynced },
          { &UGSuperOsc::renderTriangleControlFree, &UGSuperOsc::renderTriangleControlSynced } }
    };
    static constexpr TickKernel tickKernels[4][2] = { { &UGSuperOsc::tickSawFree, &UGSuperOsc::tickSawSynced },
                                                      { &UGSuperOsc::tickSineFree, &UGSuperOsc::tickSineSynced },
                                                      { &UGSuperOsc::tickPulseFree, &UGSuperOsc::tickPulseSynced },
                                                      { &UGSuperOsc::tickTriangleFree,
                                                        &UGSuperOsc::tickTriangleSynced } };
    static constexpr TickKernel startKernels[4] = { &UGSuperOsc::startSaw, &UGSuperOsc::startSine,
                                                    &UGSuperOsc::startPulse, &UGSuperOsc::startTriangle };

    const int row = waveform == saw ? 0 : waveform == pulse ? 2 : waveform == triangle ? 3 : 1;
    // A constant sync input (an unconnected one reads silence) is ignored, whatever its value.
    const int synced = inputs.isConstant (1) ? 0 : 1;

    if (onCycle)
    {
        tickAfterStart = tickKernels[row][synced];
        tickKernel = restart ? startKernels[row] : tickAfterStart;
    }
    else
    {
        const int rate = inputs.isChanging (0) ? 0 : 1;
        blockKernel = blockKernels[row][rate][synced];
    }
    return true;
}

//==============================================================================
void UGSuperOsc::addStep (float phaseSince, float inc, float amplitude) noexcept
{
    const float position = static_cast<float> (pointsPerSample) * phaseSince / inc;
    const int whole = static_cast<int> (position);
    // Modulo 64: a position that rounds up to a whole sample reads phase 0 of the same taps.
    const int j = whole & (pointsPerSample - 1);
    const float fraction = position - static_cast<float> (whole);

    const auto* table = stepTable + j;
    float* target = corrections + writeIndex;
    for (int k = 0; k < numTaps; ++k)
    {
        const auto& point = table[k * pointsPerSample];
        target[k] += amplitude * (point.value + fraction * point.delta);
    }
}

void UGSuperOsc::addRamp (float phaseSince, float inc, float slopeChange) noexcept
{
    const float position = static_cast<float> (pointsPerSample) * phaseSince / inc;
    const int whole = static_cast<int> (position);
    const int j = whole & (pointsPerSample - 1);
    const float fraction = position - static_cast<float> (whole);

    // The table is scaled for a slope change of 1 per sample.
    const float scale = inc * slopeChange;
    const float* table = rampTable + j;
    float* target = corrections + writeIndex;
    for (int k = 0; k < numTaps; ++k)
    {
        const float r0 = table[k * pointsPerSample];
        const float r1 = table[k * pointsPerSample + 1];
        target[k] += scale * (r0 + fraction * (r1 - r0));
    }
}

void UGSuperOsc::wrapCorrections() noexcept
{
    // The buffer is linear, so the tap loops never wrap; its tail moves to the front instead.
    std::memmove (corrections, corrections + 256, sizeof (float) * numTaps);
    std::fill (corrections + numTaps, corrections + correctionSize, 0.0f);
}

void UGSuperOsc::advanceWriteIndex() noexcept
{
    if (writeIndex == 255)
    {
        wrapCorrections();
        writeIndex = 0;
    }
    else
    {
        ++writeIndex;
    }
}

float UGSuperOsc::emitCorrected (float naiveValue) noexcept
{
    corrections[writeIndex + lookahead] += naiveValue;
    const float result = 2.0f * corrections[writeIndex];
    advanceWriteIndex();
    return result;
}

float UGSuperOsc::foldWidth (float width, float inc) noexcept
{
    const float lo = inc;
    const float hi = 1.0f - inc;
    if (! std::isfinite (width))
        width = 0.5f;
    if (width >= lo && width <= hi)
        return width;

    // At the Nyquist increment the range is the single point 0.5: nothing to reflect within.
    const float range = hi - lo;
    if (! (range > 0.0f))
        return 0.5f;

    const float d = width - lo;
    const float q = std::trunc (d / range);
    float r = d - range * q;
    if (range * d < 0.0f)
        r += range;
    const bool odd = std::fmod (q, 2.0f) != 0.0f;
    const float folded = (odd && width < lo) || (! odd && width > hi) ? lo + r : hi - r;
    // Rounding (or a huge width) may leave the result just outside the range.
    return std::clamp (folded, lo, hi);
}

float UGSuperOsc::sinePolynomial (float h) noexcept
{
    const float a = std::fabs (h);
    return 60.2522f * h * (a - 0.5f) * (a - 0.924933f) * (a + 0.424933f) * (a * (a + 1.05802f) + 0.436501f) *
        (a * (a - 2.05802f) + 1.21551f);
}

void UGSuperOsc::updateIncrement (float pitch) noexcept
{
    if (std::fabs (pitch - lastPitch) <= pitchTolerance)
        return;

    lastPitch = pitch;
    const float i = pitchFunction (pitch) / sampleRate;
    if (! (i > minIncrement)) // a not-a-number too
        increment = minIncrement;
    else if (! (i < maxIncrement))
        increment = maxIncrement;
    else
        increment = i;
}

//==============================================================================
// Starts. Corrections go to the current writeIndex; the first sample after a start has the
// phase given in the comments.

template <int W>
void UGSuperOsc::startWaveform (bool perSample) noexcept
{
    const float inc = increment;
    if constexpr (W == saw)
    {
        // First sample at phase 0.5, naive value 0; the corner where silence turns into the
        // falling ramp is corrected.
        phase = 0.5f - inc;
        addRamp (0.5f - inc, inc, -1.0f);
    }
    else if constexpr (W == sine)
    {
        phase = 0.0f;
    }
    else if constexpr (W == pulse)
    {
        // First sample at phase 0, high: a jump from silence to +0.5.
        phase = -inc;
        level = 0.5f;
        edgeState = 0;
        addStep (0.0f, inc, 0.5f);
        // A pulse started sample by sample has width 0.5 in its first cycle.
        shape = perSample ? 0.5f : foldedWidth();
    }
    else
    {
        // First sample at phase 0.25, naive value 0, rising.
        phase = 0.25f - inc;
        shape = triangleApex;
        edgeState = 0;
        addRamp (0.0f, inc, 2.0f);
    }
}

//==============================================================================
// Edges. Each corrects one jump or corner `since` cycles before the current sample and moves the
// waveform's state past it.

void UGSuperOsc::pulseRise (float since, float inc) noexcept
{
    addStep (since, inc, 1.0f);
    shape = foldedWidth();
    level = 0.5f;
}

void UGSuperOsc::pulseFall (float since, float inc) noexcept
{
    addStep (since, inc, -1.0f);
    shape = foldedWidth();
    level = -0.5f;
    edgeState = 1;
}

// The triangle's slope is +2 per cycle rising and -2 falling: the apex is a corner of -4 and the
// cycle start one of +4.
void UGSuperOsc::triangleTurnDown (float since, float inc) noexcept
{
    addRamp (since, inc, -4.0f);
    edgeState = 1;
}

void UGSuperOsc::triangleTurnUp (float since, float inc) noexcept
{
    addRamp (since, inc, 4.0f);
    edgeState = 0;
}

//==============================================================================
// Free running: the phase advances by one sample to v = phase + inc and every edge passed is
// corrected. Each returns the sync-out value of the sample.

float UGSuperOsc::continueCycle (float v) noexcept
{
    phase = v;
    return 0.0f;
}

// A cycle start `wrapped` cycles before this sample: sync out reports it.
float UGSuperOsc::startCycle (float wrapped, float inc) noexcept
{
    phase = wrapped;
    return wrapped / inc + syncEventFloor;
}

float UGSuperOsc::sawFree (float v, float inc) noexcept
{
    if (v < 1.0f)
        return continueCycle (v);
    const float wrapped = v - 1.0f;
    addStep (wrapped, inc, 1.0f); // from -0.5 up to +0.5
    return startCycle (wrapped, inc);
}

float UGSuperOsc::pulseFreeFromHigh (float v, float inc) noexcept
{
    if (shape <= v)
        pulseFall (v - shape, inc);
    if (v < 1.0f)
        return continueCycle (v);
    // A cycle start always comes after the fall, since the width is below 1.
    const float wrapped = v - 1.0f;
    pulseRise (wrapped, inc);
    edgeState = 0;
    return startCycle (wrapped, inc);
}

float UGSuperOsc::pulseFreeFromLow (float v, float inc) noexcept
{
    if (v < 1.0f)
        return continueCycle (v);
    const float wrapped = v - 1.0f;
    pulseRise (wrapped, inc);
    if (wrapped >= shape)
        pulseFall (wrapped - shape, inc);
    else
        edgeState = 0;
    return startCycle (wrapped, inc);
}

float UGSuperOsc::triangleFreeRising (float v, float inc) noexcept
{
    if (shape <= v)
        triangleTurnDown (v - shape, inc);
    if (v < 1.0f)
        return continueCycle (v);
    const float wrapped = v - 1.0f;
    triangleTurnUp (wrapped, inc);
    return startCycle (wrapped, inc);
}

float UGSuperOsc::triangleFreeFalling (float v, float inc) noexcept
{
    if (v < 1.0f)
        return continueCycle (v);
    const float wrapped = v - 1.0f;
    triangleTurnUp (wrapped, inc);
    if (wrapped >= shape)
        triangleTurnDown (wrapped - shape, inc);
    return startCycle (wrapped, inc);
}

template <int W>
float UGSuperOsc::runFree (float inc) noexcept
{
    const float v = phase + inc;
    if constexpr (W == saw)
        return sawFree (v, inc);
    else if constexpr (W == pulse)
        return edgeState == 0 ? pulseFreeFromHigh (v, inc) : pulseFreeFromLow (v, inc);
    else
        return edgeState == 0 ? triangleFreeRising (v, inc) : triangleFreeFalling (v, inc);
}

//==============================================================================
// Hard sync: an event restarts the cycle. e is the phase run since the event, v the phase
// reached at it. Edges up to the event are corrected first, then the jump at the event, then the
// edges after it.

void UGSuperOsc::sawSynced (float e, float v, float inc) noexcept
{
    float reached = v;
    if (v >= 1.0f)
    {
        addStep (e + v - 1.0f, inc, 1.0f);
        reached = v - 1.0f;
    }
    addStep (e, inc, reached); // from 0.5 - reached up to 0.5
}

// Whether the pulse is low at the event, after the edges between the last sample and it.
bool UGSuperOsc::pulseLowAtEvent (float e, float v, float inc) noexcept
{
    if (edgeState == 0)
    {
        if (shape <= v)
        {
            addStep (e + v - shape, inc, -1.0f);
            if (v >= 1.0f)
            {
                pulseRise (e + v - 1.0f, inc);
                return false;
            }
            return true;
        }
        return false;
    }
    if (v >= 1.0f)
    {
        pulseRise (e + v - 1.0f, inc);
        if (v - 1.0f >= shape)
        {
            addStep (e + v - 1.0f - shape, inc, -1.0f);
            return true;
        }
        return false;
    }
    return true;
}

void UGSuperOsc::pulseSynced (float e, float v, float inc) noexcept
{
    if (pulseLowAtEvent (e, v, inc))
        pulseRise (e, inc);
    if (e >= shape)
        pulseFall (e - shape, inc);
    else
        edgeState = 0;
}

// The naive value at the event, after the corners between the last sample and it; falling says
// whether the triangle was falling there.
float UGSuperOsc::triangleAtEvent (float e, float v, float inc, bool& falling) noexcept
{
    const float apex = shape;
    if (edgeState == 0)
    {
        if (apex <= v)
        {
            addRamp (e + v - apex, inc, -4.0f);
            if (v >= 1.0f)
            {
                addRamp (e + v - 1.0f, inc, 4.0f);
                falling = false;
                return 2.0f * (v - 1.0f) - 0.5f;
            }
            falling = true;
            return 1.5f - 2.0f * v;
        }
        falling = false;
        return 2.0f * v - 0.5f;
    }
    if (v >= 1.0f)
    {
        addRamp (e + v - 1.0f, inc, 4.0f);
        if (v - 1.0f >= apex)
        {
            addRamp (e + v - 1.0f - apex, inc, -4.0f);
            falling = true;
            return 1.5f - 2.0f * (v - 1.0f);
        }
        falling = false;
        return 2.0f * (v - 1.0f) - 0.5f;
    }
    falling = true;
    return 1.5f - 2.0f * v;
}

void UGSuperOsc::triangleSynced (float e, float v, float inc) noexcept
{
    bool fallingAtEvent = false;
    const float valueAtEvent = triangleAtEvent (e, v, inc, fallingAtEvent);
    addStep (e, inc, -0.5f - valueAtEvent);
    if (fallingAtEvent)
        addRamp (e, inc, 4.0f);
    if (e >= shape)
        triangleTurnDown (e - shape, inc);
    else
        edgeState = 0;
}

// The received value is passed on to sync out.
template <int W>
float UGSuperOsc::runSynced (float inc, float syncValue) noexcept
{
    // A sync value stands for at most one sample; larger (or infinite) values are clamped so
    // that a bad input cannot push the phase out of its cycle.
    const float elapsed = std::min (syncValue - syncEventFloor, 1.0f);
    const float e = inc * elapsed;
    const float v = phase + inc - e;
    if constexpr (W == saw)
        sawSynced (e, v, inc);
    else if constexpr (W == pulse)
        pulseSynced (e, v, inc);
    else
        triangleSynced (e, v, inc);
    phase = e;
    return syncValue;
}

template <int W>
float UGSuperOsc::naiveValue() const noexcept
{
    if constexpr (W == saw)
        return 0.5f - phase;
    else if constexpr (W == pulse)
        return level;
    else
        return edgeState == 0 ? 2.0f * phase - 0.5f : 1.5f - 2.0f * phase;
}

//==============================================================================
template <int W, UGSuperOsc::SyncMode S>
void UGSuperOsc::step() noexcept
{
    const float inc = increment;
    float syncValue = 0.0f;
    if constexpr (S == SyncMode::synced)
    {
        syncValue = *syncIn;
        syncIn += syncStride;
    }
    const bool event = S == SyncMode::synced && syncValue >= syncEventFloor;

    float syncOutValue;
    if constexpr (W == sine)
    {
        // The output uses the phase before this sample's advance, so a sync event sets the
        // phase that the next sample outputs.
        const float p = phase;
        *out++ = sinePolynomial (p <= 0.5f ? p : p - 1.0f);
        if (event)
        {
            phase = inc * std::min (syncValue - syncEventFloor, 1.0f);
            syncOutValue = syncValue;
        }
        else
        {
            const float v = p + inc;
            syncOutValue = v < 1.0f ? continueCycle (v) : startCycle (v - 1.0f, inc);
        }
        // The sine does not use the correction buffer, but moving through it clears whatever an
        // earlier waveform left pending within two wraps.
        advanceWriteIndex();
    }
    else
    {
        syncOutValue = event ? runSynced<W> (inc, syncValue) : runFree<W> (inc);
        *out++ = emitCorrected (naiveValue<W>());
    }

    if constexpr (W == pulse)
        widthIn += widthStride;
    *syncOut++ = syncOutValue;
}

template <int W, UGSuperOsc::PitchRate R, UGSuperOsc::SyncMode S>
void UGSuperOsc::render (int n) noexcept
{
    if (restart)
    {
        restart = false;
        updateIncrement (*pitchIn);
        startWaveform<W> (false);
    }

    if constexpr (R == PitchRate::audio)
    {
        for (int i = 0; i < n; ++i)
        {
            updateIncrement (*pitchIn);
            ++pitchIn;
            step<W, S>();
        }
    }
    else
    {
        for (int done = 0; done < n;)
        {
            const int remaining = n - done;
            const int chunk = pitchConstant || remaining < controlChunk ? remaining : controlChunk;
            updateIncrement (*pitchIn);
            pitchIn += chunk * pitchStride;
            for (int i = 0; i < chunk; ++i)
                step<W, S>();
            done += chunk;
        }
    }
}

template <int W, UGSuperOsc::SyncMode S>
void UGSuperOsc::tickOne() noexcept
{
    updateIncrement (*pitchIn);
    pitchIn += pitchStride;
    step<W, S>();
}

template <int W>
void UGSuperOsc::startTick() noexcept
{
    restart = false;
    updateIncrement (*pitchIn);
    startWaveform<W> (true);
    tickKernel = tickAfterStart;
    (this->*tickKernel)();
}

//==============================================================================
void UGSuperOsc::renderSawAudioFree (int n) noexcept { render<saw, PitchRate::audio, SyncMode::free> (n); }
void UGSuperOsc::renderSawAudioSynced (int n) noexcept { render<saw, PitchRate::audio, SyncMode::synced> (n); }
void UGSuperOsc::renderSawControlFree (int n) noexcept { render<saw, PitchRate::control, SyncMode::free> (n); }
void UGSuperOsc::renderSawControlSynced (int n) noexcept { render<saw, PitchRate::control, SyncMode::synced> (n); }
void UGSuperOsc::startSaw() noexcept { startTick<saw>(); }
void UGSuperOsc::tickSawFree() noexcept { tickOne<saw, SyncMode::free>(); }
void UGSuperOsc::tickSawSynced() noexcept { tickOne<saw, SyncMode::synced>(); }

void UGSuperOsc::renderSineAudioFree (int n) noexcept { render<sine, PitchRate::audio, SyncMode::free> (n); }
void UGSuperOsc::renderSineAudioSynced (int n) noexcept { render<sine, PitchRate::audio, SyncMode::synced> (n); }
void UGSuperOsc::renderSineControlFree (int n) noexcept { render<sine, PitchRate::control, SyncMode::free> (n); }
void UGSuperOsc::renderSineControlSynced (int n) noexcept { render<sine, PitchRate::control, SyncMode::synced> (n); }
void UGSuperOsc::startSine() noexcept { startTick<sine>(); }
void UGSuperOsc::tickSineFree() noexcept { tickOne<sine, SyncMode::free>(); }
void UGSuperOsc::tickSineSynced() noexcept { tickOne<sine, SyncMode::synced>(); }

void UGSuperOsc::renderPulseAudioFree (int n) noexcept { render<pulse, PitchRate::audio, SyncMode::free> (n); }
void UGSuperOsc::renderPulseAudioSynced (int n) noexcept { render<pulse, PitchRate::audio, SyncMode::synced> (n); }
void UGSuperOsc::renderPulseControlFree (int n) noexcept { render<pulse, PitchRate::control, SyncMode::free> (n); }
void UGSuperOsc::renderPulseControlSynced (int n) noexcept { render<pulse, PitchRate::control, SyncMode::synced> (n); }
void UGSuperOsc::startPulse() noexcept { startTick<pulse>(); }
void UGSuperOsc::tickPulseFree() noexcept { tickOne<pulse, SyncMode::free>(); }
void UGSuperOsc::tickPulseSynced() noexcept { tickOne<pulse, SyncMode::synced>(); }

void UGSuperOsc::renderTriangleAudioFree (int n) noexcept { render<triangle, PitchRate::audio, SyncMode::free> (n); }
void UGSuperOsc::renderTriangleAudioSynced (int n) noexcept
{
    render<triangle, PitchRate::audio, SyncMode::synced> (n);
}
void UGSuperOsc::renderTriangleControlFree (int n) noexcept
{
    render<triangle, PitchRate::control, SyncMode::free> (n);
}
void UGSuperOsc::renderTriangleControlSynced (int n) noexcept
{
    render<triangle, PitchRate::control, SyncMode::synced> (n);
}
void UGSuperOsc::startTriangle() noexcept { startTick<triangle>(); }
void UGSuperOsc::tickTriangleFree() noexcept { tickOne<triangle, SyncMode::free>(); }
void UGSuperOsc::tickTriangleSynced() noexcept { tickOne<triangle, SyncMode::synced>(); }
