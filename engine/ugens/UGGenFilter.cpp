#include "engine/ugens/UGGenFilter.h"

#include "engine/dsp/CutoffSmoothing.h"
#include "engine/graph/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace
{
constexpr float twoPi = 6.2831855f;

float depthStep (float r, float target) noexcept { return r + (target - r) * 0.0085f + 1e-8f; }
} // namespace

UGGenFilter::UGGenFilter() noexcept
{
    numInputs = 3;
    numOutputs = 1;
}

void UGGenFilter::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    inputs.bind (2, in2);
    outputs.bind (0, out0);
}

bool UGGenFilter::configure() noexcept
{
    // The recursion would carry a non-finite value forever; the state restarts from silence
    // instead, at the latest one sub-block after the input is finite again.
    if (! std::isfinite (x1) || ! std::isfinite (y1))
        x1 = y1 = 0.0f;
    if (! std::isfinite (smoothedCutoff))
        smoothedCutoff = 0.0f;
    if (! std::isfinite (smoothedDepth))
        smoothedDepth = 0.0f;

    pitchFunction = engine->getPitchFunction();
    sampleRate = engine->getSampleRate();
    outputs.setChanging (0);
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    stride2 = inputs.stride (2);
    countdown = 0;
    controlInterval = engine->getControlInterval();
    pairedReader = nullptr;
    pairedArmed = false;
    pairedDone = false;

    if (onCycle)
    {
        silentCount = 0;
        if (inputs.isChanging (1))
            tickKernel = perSampleTick;
        else if (inputs.isConstant (1))
            tickKernel = oneStepTick;
        else
            tickKernel = controlRateTick;
        return true;
    }

    if (! inputs.isZero (0))
        silentCount = 0;
    else if (silentCount <= 128)
        silentCount += engine->getSubBlockLength();
    else
        outputs.setZero (0);
    armPairedRun();
    return true;
}

// A one-pole at a fixed cutoff whose signal is the output of another one, earlier in the same
// chain and also at a fixed cutoff, can have its steps run by that one as they are produced.
// That is only the same as running it later if everything else it reads is ready by then: its
// cutoff input must come from a module processed before the source (or be silence). Nothing
// runs between the two that could change it: events and configure() calls all come before the
// chain runs.
void UGGenFilter::armPairedRun() noexcept
{
    if (pairedRuns == PairedRuns::off || processKernel != &UGGenFilter::processOnePole || outputs[0].zero ||
        stride0 != 1 || ! inputs.isConstant (1))
        return;
    const auto& signal = inputs[0];
    if (signal.mode != ReadMode::normal || signal.srcPort != 0 || signal.resolvedModule == nullptr)
        return;
    // The class is final: comparing the exact type is enough, and cheaper than a cast that
    // searches the hierarchy.
    if (typeid (*signal.resolvedModule) != typeid (UGGenFilter))
        return;
    auto* source = static_cast<UGGenFilter*> (signal.resolvedModule);
    if (source == this || source->isOnCycle() || source->getChainId() != getChainId() ||
        source->getOrderRank() >= getOrderRank())
        return;
    const auto& cutoff = inputs[1];
    if (cutoff.mode == ReadMode::feedback)
        return;
    if (cutoff.mode == ReadMode::normal)
    {
        const auto* m = cutoff.resolvedModule;
        // A deferrable module may be processed later than its place in the order.
        if (m == nullptr || m->getChainId() != getChainId() || m->getOrderRank() >= source->getOrderRank() ||
            m->isDeferrable())
            return;
    }
    pairedArmed = true;
    source->pairedReader = this;
}

// Runs this filter's steps and those of the one-pole reading it side by side: each output
// sample of this one is the next input of the other, as the other's own pass would read it back.
bool UGGenFilter::runPaired (int n) noexcept
{
    auto* r = pairedReader;
    pairedReader = nullptr;
    if (r == nullptr || ! r->pairedArmed || r->in0 != out0 || onCycle)
        return false;
    r->pairedArmed = false;
    r->pairedDone = true;
    ++r->pairedRunCount;

    r->smoothedCutoff = *r->in1;
    r->updateOnePole (r->pitchFunction (*r->in1));

    const float c0 = a0, c1 = a1, c2 = b1;
    const float d0 = r->a0, d1 = r->a1, d2 = r->b1;
    float px = x1, py = y1, qx = r->x1, qy = r->y1;
    const float* x = in0;
    const int s = stride0;
    float* o = out0;
    float* p = r->out0;
    for (int i = 0; i < n; ++i, x += s)
    {
        const float xv = *x + 1e-8f;
        const float y = c0 * xv + c1 * px + c2 * py + 1e-8f;
        py = y;
        px = xv;
        o[i] = y;
        const float yv = y + 1e-8f;
        const float z = d0 * yv + d1 * qx + d2 * qy + 1e-8f;
        qy = z;
        qx = yv;
        p[i] = z;
    }
    x1 = px;
    y1 = py;
    in0 = x;
    out0 = o + n;
    r->x1 = qx;
    r->y1 = qy;
    r->in0 += n;
    r->out0 = p + n;
    return true;
}

void UGGenFilter::updateOnePole (float cutoffHz) noexcept
{
    float omega = 0.0f;
    if (cutoffHz > 0.0f)
        omega = cutoffHz < sampleRate / 2.0f ? twoPi * cutoffHz : 3.1415927f * sampleRate;

    if (std::fabs (omega - lastOmega) <= 0.00004f)
        return;

    lastOmega = omega;
    const float k = 2.0f * sampleRate;
    const float o = 1.0f / (omega + k);
    b1 = (k - omega) * o;
    if (filterType == 0)
    {
        a0 = a1 = omega * o;
    }
    else
    {
        a0 = k * o;
        a1 = -a0;
    }
}

void UGGenFilter::updateNotch (float cutoffHz, float depth) noexcept
{
    float h = 0.0f, l = -0.0f;
    if (depth > 0.0f)
    {
        if (depth < 1.0f)
        {
            h = depth * depth;
            l = -2.0f * depth;
        }
        else
        {
            h = 1.0f;
            l = -2.0f;
        }
    }

    float omega = 125.66371f;
    if (cutoffHz > 20.0f)
        omega = cutoffHz < 0.49999f * sampleRate ? twoPi * cutoffHz : twoPi * 0.49999f * sampleRate;

    // The larger of the gains at 0 Hz and at half the sample rate is scaled to 1.
    const float m = std::cos (omega / sampleRate);
    const float v = 1.0f / (std::fabs (m * l) + 1.0f + h);
    a0 = v;
    a1 = m * l * v;
    b1 = h * v;
}

// One sample of the recursion. The one-pole feeds back its output, the notch its input from two
// samples back (b1 is then its second feed-forward coefficient).
template <bool notch>
void UGGenFilter::step() noexcept
{
    const float x = *in0 + 1e-8f;
    in0 += stride0;
    const float y = a0 * x + a1 * x1 + b1 * y1 + 1e-8f;
    y1 = notch ? x1 : y;
    x1 = x;
    *out0++ = y;
}

template <bool notch>
void UGGenFilter::runSteps (int n) noexcept
{
    // The steps of step() with the state in registers.
    const float c0 = a0, c1 = a1, c2 = b1;
    float px = x1, py = y1;
    const float* x = in0;
    const int s = stride0;
    float* o = out0;
    for (int i = 0; i < n; ++i, x += s)
    {
        const float xv = *x + 1e-8f;
        const float y = c0 * xv + c1 * px + c2 * py + 1e-8f;
        py = notch ? px : y;
        px = xv;
        o[i] = y;
    }
    x1 = px;
    y1 = py;
    in0 = x;
    out0 = o + n;
}

// One smoothing step of the controls toward the inputs at the cursors, then the coefficients
// from the smoothed controls.
template <bool notch>
void UGGenFilter::smoothAndUpdate() noexcept
{
    if constexpr (notch)
    {
        smoothedDepth = depthStep (smoothedDepth, *in2);
        smoothedCutoff = cutoffSmoothingStep (smoothedCutoff, *in1);
        updateNotch (pitchFunction (smoothedCutoff), smoothedDepth);
    }
    else
    {
        smoothedCutoff = cutoffSmoothingStep (smoothedCutoff, *in1);
        updateOnePole (pitchFunction (smoothedCutoff));
    }
}

// The coefficients straight from the inputs at the cursors, without smoothing.
template <bool notch>
void UGGenFilter::updateFromInputs() noexcept
{
    if constexpr (notch)
        updateNotch (pitchFunction (*in1), *in2);
    else
        updateOnePole (pitchFunction (*in1));
}

template <bool notch>
void UGGenFilter::holdSmoothedAtInputs() noexcept
{
    smoothedCutoff = *in1;
    if constexpr (notch)
        smoothedDepth = *in2;
}

template <bool notch>
void UGGenFilter::advanceControls (int samples) noexcept
{
    in1 += samples * stride1;
    if constexpr (notch)
        in2 += samples * stride2;
}

template <bool notch>
void UGGenFilter::processFilter (int n) noexcept
{
    if (outputs[0].zero)
    {
        outputs.skip (0);
        return;
    }

    if (inputs.isChanging (1) || (notch && inputs.isChanging (2)))
    {
        for (int i = 0; i < n; ++i)
        {
            smoothAndUpdate<notch>();
            advanceControls<notch> (1);
            step<notch>();
        }
        return;
    }

    if (inputs.isConstant (1) && (! notch || inputs.isConstant (2)))
    {
        holdSmoothedAtInputs<notch>();
        updateFromInputs<notch>();
        if (notch || pairedReader == nullptr || ! runPaired (n))
            runSteps<notch> (n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        if (countdown == 0)
        {
            countdown = controlInterval;
            updateFromInputs<notch>();
            holdSmoothedAtInputs<notch>();
            if (n - 1 - i >= controlInterval)
                advanceControls<notch> (controlInterval);
        }
        else
        {
            // The steps up to the next update run as one stretch.
            const int run = std::min (countdown, n - i);
            countdown -= run;
            runSteps<notch> (run);
            i += run - 1;
            continue;
        }
        step<notch>();
    }
}

void UGGenFilter::processOnePole (int n) noexcept
{
    if (pairedDone)
    {
        // The source filter has run this sub-block's steps.
        pairedDone = false;
        return;
    }
    pairedArmed = false;
    processFilter<false> (n);
}

void UGGenFilter::processNotch (int n) noexcept { processFilter<true> (n); }

template <bool notch>
void UGGenFilter::tickPerSample() noexcept
{
    smoothAndUpdate<notch>();
    advanceControls<notch> (1);
    step<notch>();
}

template <bool notch>
void UGGenFilter::tickOneStep() noexcept
{
    smoothAndUpdate<notch>();
    step<notch>();
    tickKernel = plainTick;
}

template <bool notch>
void UGGenFilter::tickPlain() noexcept
{
    step<notch>();
}

template <bool notch>
void UGGenFilter::tickControlRate() noexcept
{
    if (countdown == 0)
    {
        countdown = controlInterval;
        updateFromInputs<notch>();
    }
    else
    {
        --countdown;
    }
    holdSmoothedAtInputs<notch>();
    advanceControls<notch> (1);
    step<notch>();
}

template <bool notch>
void UGGenFilter::selectKernels() noexcept
{
    processKernel = notch ? &UGGenFilter::processNotch : &UGGenFilter::processOnePole;
    perSampleTick = &UGGenFilter::tickPerSample<notch>;
    oneStepTick = &UGGenFilter::tickOneStep<notch>;
    plainTick = &UGGenFilter::tickPlain<notch>;
    controlRateTick = &UGGenFilter::tickControlRate<notch>;
}

void UGGenFilter::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::filterType)
        return;

    filterType = event.getFilterType();
    if (filterType == 0 || filterType == 1)
        selectKernels<false>();
    else if (filterType == 3)
        selectKernels<true>();
    reset();
}

void UGGenFilter::reset() noexcept
{
    a0 = a1 = b1 = 0.0f;
    x1 = y1 = 0.0f;
    lastOmega = -1000.0f;
}
