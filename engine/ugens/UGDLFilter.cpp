/*
 * Runs the two-section filter one sample at a time, with the coefficient work chosen per path.
 * When onCycle is false, configure() counts silent input; otherwise it picks a tick kernel from
 * the flags of the cutoff and resonance inputs, and process() makes the same choice from those
 * flags itself. Every path ends in sectionStep(), which reads input 0 and writes one output
 * sample. updateCoefficients() caches its last normalised inputs so that repeated values cost
 * nothing. process() and the ticks raise stateCheck, and the next beginBlock() zeroes infinite or
 * NaN state before it can spread.
 */
#include "engine/ugens/UGDLFilter.h"

#include "engine/dsp/CutoffSmoothing.h"
#include "engine/graph/AudioEngine.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
// Rows: resonance 0.0 to 1.0 in steps of 0.1; columns: cutoff as a fraction of half the sample
// rate, 0.0 to 1.0 in steps of 0.1. The twelfth column only ever enters with weight zero.
const float f1Table[11][12] = {
    { 0.00000f, 0.62399f, 1.06477f, 1.49471f, 1.49471f, 1.49471f, 1.49471f, 1.49471f, 1.49471f, 1.49471f, 1.49471f,
      0.0f },
    { 0.00000f, 0.64909f, 1.11035f, 1.49970f, 1.49970f, 1.49970f, 1.49970f, 1.49970f, 1.49970f, 1.49970f, 1.49970f,
      0.0f },
    { 0.00000f, 0.66712f, 1.14335f, 1.50303f, 1.50303f, 1.50303f, 1.50303f, 1.50303f, 1.50303f, 1.50303f, 1.50303f,
      0.0f },
    { 0.00000f, 0.68156f, 1.17049f, 1.50555f, 1.50555f, 1.50555f, 1.50555f, 1.50555f, 1.50555f, 1.50555f, 1.50555f,
      0.0f },
    { 0.00000f, 0.69377f, 1.19351f, 1.50760f, 1.50760f, 1.50760f, 1.50760f, 1.50760f, 1.50760f, 1.50760f, 1.50760f,
      0.0f },
    { 0.00000f, 0.70442f, 1.21380f, 1.50931f, 1.50931f, 1.50931f, 1.50931f, 1.50931f, 1.50931f, 1.50931f, 1.50931f,
      0.0f },
    { 0.00000f, 0.71393f, 1.23207f, 1.51080f, 1.51080f, 1.51080f, 1.51080f, 1.51080f, 1.51080f, 1.51080f, 1.51080f,
      0.0f },
    { 0.00000f, 0.72255f, 1.24876f, 1.51210f, 1.51210f, 1.51210f, 1.51210f, 1.51210f, 1.51210f, 1.51210f, 1.51210f,
      0.0f },
    { 0.00000f, 0.73045f, 1.26419f, 1.51327f, 1.51327f, 1.51327f, 1.51327f, 1.51327f, 1.51327f, 1.51327f, 1.51327f,
      0.0f },
    { 0.00000f, 0.73776f, 1.27857f, 1.51433f, 1.51433f, 1.51433f, 1.51433f, 1.51433f, 1.51433f, 1.51433f, 1.51433f,
      0.0f },
    { 0.00000f, 0.74458f, 1.29208f, 1.51529f, 1.51529f, 1.51529f, 1.51529f, 1.51529f, 1.51529f, 1.51529f, 1.51529f,
      0.0f },
};

// Same layout as f1Table; each of the four tables yields one coefficient in updateCoefficients().
const float q1Table[11][12] = {
    { 2.10723f, 1.42599f, 0.95793f, 0.51180f, 0.51180f, 0.51180f, 0.51180f, 0.51180f, 0.51180f, 0.51180f, 0.51180f,
      0.0f },
    { 2.07080f, 1.38287f, 0.90336f, 0.50458f, 0.50458f, 0.50458f, 0.50458f, 0.50458f, 0.50458f, 0.50458f, 0.50458f,
      0.0f },
    { 2.04674f, 1.35348f, 0.86488f, 0.49979f, 0.49979f, 0.49979f, 0.49979f, 0.49979f, 0.49979f, 0.49979f, 0.49979f,
      0.0f },
    { 2.02863f, 1.33077f, 0.83437f, 0.49617f, 0.49617f, 0.49617f, 0.49617f, 0.49617f, 0.49617f, 0.49617f, 0.49617f,
      0.0f },
    { 2.01375f, 1.31212f, 0.80873f, 0.49324f, 0.49324f, 0.49324f, 0.49324f, 0.49324f, 0.49324f, 0.49324f, 0.49324f,
      0.0f },
    { 2.00146f, 1.29621f, 0.78644f, 0.49078f, 0.49078f, 0.49078f, 0.49078f, 0.49078f, 0.49078f, 0.49078f, 0.49078f,
      0.0f },
    { 1.99099f, 1.28230f, 0.76659f, 0.48866f, 0.48866f, 0.48866f, 0.48866f, 0.48866f, 0.48866f, 0.48866f, 0.48866f,
      0.0f },
    { 1.98168f, 1.26991f, 0.74862f, 0.48679f, 0.48679f, 0.48679f, 0.48679f, 0.48679f, 0.48679f, 0.48679f, 0.48679f,
      0.0f },
    { 1.97309f, 1.25872f, 0.73216f, 0.48512f, 0.48512f, 0.48512f, 0.48512f, 0.48512f, 0.48512f, 0.48512f, 0.48512f,
      0.0f },
    { 1.96583f, 1.24851f, 0.71692f, 0.48362f, 0.48362f, 0.48362f, 0.48362f, 0.48362f, 0.48362f, 0.48362f, 0.48362f,
      0.0f },
    { 1.95906f, 1.23911f, 0.70269f, 0.48225f, 0.48225f, 0.48225f, 0.48225f, 0.48225f, 0.48225f, 0.48225f, 0.48225f,
      0.0f },
};

const float f2Table[11][12] = {
    { 0.00000f, 0.06628f, 0.12543f, 0.17898f, 0.22806f, 0.27351f, 0.31597f, 0.35594f, 0.39381f, 0.42993f, 0.46457f,
      0.0f },
    { 0.00000f, 0.12644f, 0.24129f, 0.34661f, 0.44406f, 0.53503f, 0.62067f, 0.70198f, 0.77979f, 0.85484f, 0.92778f,
      0.0f },
    { 0.00000f, 0.16304f, 0.31311f, 0.45193f, 0.58111f, 0.70214f, 0.81635f, 0.92490f, 1.02883f, 1.12906f, 1.22638f,
      0.0f },
    { 0.00000f, 0.19119f, 0.36907f, 0.53470f, 0.68937f, 0.83435f, 0.97090f, 1.10011f, 1.22292f, 1.34011f, 1.45222f,
      0.0f },
    { 0.00000f, 0.21465f, 0.41618f, 0.60484f, 0.78128f, 0.94639f, 1.10104f, 1.24599f, 1.38180f, 1.50873f, 1.62666f,
      0.0f },
    { 0.00000f, 0.23504f, 0.45750f, 0.66660f, 0.86224f, 1.04460f, 1.21395f, 1.37044f, 1.51397f, 1.64399f, 1.75947f,
      0.0f },
    { 0.00000f, 0.25324f, 0.49464f, 0.72231f, 0.93513f, 1.13239f, 1.31349f, 1.47776f, 1.62419f, 1.75136f, 1.83095f,
      0.0f },
    { 0.00000f, 0.26978f, 0.52861f, 0.77337f, 1.00173f, 1.21184f, 1.40205f, 1.57065f, 1.71570f, 1.83488f, 1.85273f,
      0.0f },
    { 0.00000f, 0.28501f, 0.56005f, 0.82069f, 1.06319f, 1.28434f, 1.48124f, 1.65106f, 1.79095f, 1.87130f, 1.87130f,
      0.0f },
    { 0.00000f, 0.29916f, 0.58944f, 0.86493f, 1.12033f, 1.35087f, 1.55223f, 1.72046f, 1.85199f, 1.88742f, 1.88742f,
      0.0f },
    { 0.00000f, 0.31242f, 0.61710f, 0.90657f, 1.17376f, 1.41216f, 1.61593f, 1.78009f, 1.90061f, 1.90163f, 1.90163f,
      0.0f },
};

const float q2Table[11][12] = {
    { 3.72695f, 3.50913f, 3.31597f, 3.14797f, 2.99968f, 2.86713f, 2.74736f, 2.63811f, 2.53763f, 2.44451f, 2.35764f,
      0.0f },
    { 1.58194f, 1.50450f, 1.42924f, 1.35850f, 1.29157f, 1.22780f, 1.16659f, 1.10743f, 1.04983f, 0.99336f, 0.93758f,
      0.0f },
    { 1.01237f, 0.96883f, 0.92355f, 0.87778f, 0.83174f, 0.78546f, 0.73886f, 0.69180f, 0.64404f, 0.59531f, 0.54528f,
      0.0f },
    { 0.71453f, 0.68496f, 0.65460f, 0.62169f, 0.58672f, 0.54995f, 0.51150f, 0.47134f, 0.42935f, 0.38532f, 0.33897f,
      0.0f },
    { 0.51669f, 0.49996f, 0.47872f, 0.45411f, 0.42664f, 0.39665f, 0.36431f, 0.32968f, 0.29271f, 0.25326f, 0.21116f,
      0.0f },
    { 0.37716f, 0.36611f, 0.35109f, 0.33253f, 0.31089f, 0.28650f, 0.25955f, 0.23016f, 0.19835f, 0.16408f, 0.12732f,
      0.0f },
    { 0.26984f, 0.26291f, 0.25243f, 0.23866f, 0.22196f, 0.20263f, 0.18086f, 0.15681f, 0.13057f, 0.10221f, 0.08021f,
      0.0f },
    { 0.18381f, 0.17986f, 0.17286f, 0.16310f, 0.15085f, 0.13634f, 0.11977f, 0.10129f, 0.08107f, 0.05926f, 0.05532f,
      0.0f },
    { 0.11287f, 0.11092f, 0.10669f, 0.10045f, 0.09236f, 0.08261f, 0.07134f, 0.05871f, 0.04490f, 0.03435f, 0.03435f,
      0.0f },
    { 0.05323f, 0.05236f, 0.05040f, 0.04733f, 0.04326f, 0.03827f, 0.03245f, 0.02592f, 0.01881f, 0.01630f, 0.01630f,
      0.0f },
    { 0.20172f, 0.00170f, 0.00163f, 0.00153f, 0.00139f, 0.00122f, 0.00101f, 0.00078f, 0.00053f, 0.00053f, 0.00053f,
      0.0f },
};

// Bilinear blend of the four cells around row j and column i, where m is the weight toward column
// i + 1 and o the weight toward row j + 1. The caller keeps i at most 10 and j at most 9. So at d
// = 1 column 11 is read with m = 0 and adds nothing.
float interpolate (const float (&table)[11][12], int j, int i, float m, float o) noexcept
{
    return table[j][i] * (1.0f - m) * (1.0f - o) + table[j][i + 1] * m * (1.0f - o) + table[j + 1][i] * (1.0f - m) * o +
        table[j + 1][i + 1] * m * o;
}

// True for NaN and for either infinity; the values beginBlock() resets.
bool isBroken (float v) noexcept { return std::isnan (v) || std::fabs (v) > std::numeric_limits<float>::max(); }
} // namespace

UGDLFilter::UGDLFilter() noexcept
{
    numInputs = 3;
    numOutputs = 1;
    wantsBlockHooks = true;
}

void UGDLFilter::bindPorts()
{
    inputs.bind (0, in0);
    inputs.bind (1, in1);
    inputs.bind (2, in2);
    outputs.bind (0, out0);
}

int UGDLFilter::beginBlock() noexcept
{
    // The scan runs only after process() or a tick has set the flag, so a block in which nothing
    // ran costs a single test.
    if (stateCheck)
    {
        // The smoothed cutoff is checked too: once it is not a number, every later smoothing
        // step would keep it so.
        for (float* v : { &x1, &w1, &lp1, &bp1, &lp2, &bp2, &smoothedCutoff })
            if (isBroken (*v))
                *v = 0.0f;
        stateCheck = false;
    }
    return 1;
}

bool UGDLFilter::configure() noexcept
{
    pitchFunction = engine->getPitchFunction();
    sampleRate = engine->getSampleRate();
    // The output is always flagged changing, since the filter state evolves even with constant
    // inputs.
    outputs.setChanging (0);
    // Resetting the countdown makes the first control-rate step of each sub-block recompute the
    // coefficients.
    countdown = 0;
    controlInterval = engine->getControlInterval();
    stride0 = inputs.stride (0);
    stride1 = inputs.stride (1);
    stride2 = inputs.stride (2);

    // Example with 64-sample sub-blocks of silent input: the counter goes 64, 128, 192, 256, 320,
    // and the sixth silent sub-block finds it above 256 and is flagged zero. Any non-silent
    // sub-block restarts the count.
    if (! onCycle)
    {
        if (! inputs.isZero (0))
            silentCount = 0;
        else if (silentCount > 256)
            outputs.setZero (0);
        else
            silentCount += engine->getSubBlockLength();
        return true;
    }

    silentCount = 0;
    // The order matters: a constant signal input chooses tickZero whatever the controls do. Moving
    // cutoff or resonance needs work per sample. Two constant controls need one update followed by
    // plain steps. Anything else runs at control rate.
    if (inputs.isConstant (0))
        tickKernel = &UGDLFilter::tickZero;
    else if (inputs.isChanging (1) || inputs.isChanging (2))
        tickKernel = &UGDLFilter::tickPerSample;
    else if (inputs.isConstant (1) && inputs.isConstant (2))
        tickKernel = &UGDLFilter::tickOneStep;
    else
        tickKernel = &UGDLFilter::tickControlRate;
    return true;
}

void UGDLFilter::updateCoefficients (float cutoffHz, float resonance) noexcept
{
    // Example: 4410 Hz at 44100 Hz gives d = 0.2. The negated test also sends NaN to 0.
    float d = 2.0f * cutoffHz / sampleRate;
    if (! (d > 0.0f))
        d = 0.0f;
    else if (d > 1.0f)
        d = 1.0f;

    float r = resonance;
    // The 0.98 ceiling keeps the row index at most 9, so interpolate() always has a row j + 1. NaN
    // becomes the floor.
    if (! (r > 0.00001f))
        r = 0.00001f;
    else if (r > 0.98f)
        r = 0.98f;

    // Changes within 0.00004 on both axes keep the previous coefficients and gain.
    if (std::fabs (d - lastCutoff) <= 0.00004f && std::fabs (r - lastResonance) <= 0.00004f)
        return;

    lastCutoff = d;
    lastResonance = r;
    // Example: low-pass (k = 4) at r = 0.5 gives a gain of 0.24 / 3 = 0.08. Band-pass at the same
    // r gives 0.24 / 2 = 0.12.
    const float k = filterType == 0 ? 4.0f : 2.0f;
    gain = 0.24f / (k * r + 1.0f);

    // Example: d = 0.2 and r = 0.35 give i = 2, m = 0, j = 3 and o about 0.5. Each coefficient is
    // then about the mean of rows 3 and 4 in column 2.
    const int i = static_cast<int> (10.0f * d);
    const float m = 10.0f * d - static_cast<float> (i);
    const int j = static_cast<int> (10.0f * r);
    const float o = 10.0f * r - static_cast<float> (j);
    f1 = interpolate (f1Table, j, i, m, o);
    q1 = interpolate (q1Table, j, i, m, o);
    f2 = interpolate (f2Table, j, i, m, o);
    q2 = interpolate (q2Table, j, i, m, o);
}

// Each section is driven by the sum of its current and previous input; the 1e-8 terms keep the
// first section out of denormals.
void UGDLFilter::sectionStep() noexcept
{
    // Input 0 advances by its stride and out0 by one, so each call consumes and produces exactly
    // one sample.
    const float x = *in0;
    in0 += stride0;
    hp1 = (x + x1) - (lp1 + q1 * bp1) + 1e-8f;
    x1 = x;
    // The band-pass value is updated first, so the low-pass integrates the new band-pass value
    // rather than the old one.
    bp1 = bp1 + f1 * hp1 + 1e-8f;
    lp1 = lp1 + f1 * bp1;
    // secondSource selects which output of section 1 drives section 2; handleEvent() sets it.
    const float w = *secondSource;
    hp2 = (w + w1) - (lp2 + q2 * bp2);
    w1 = w;
    bp2 = bp2 + f2 * hp2;
    lp2 = lp2 + f2 * bp2;
    *out0++ = *outputSource * gain;
}

void UGDLFilter::perSampleStep() noexcept
{
    // The cutoff is smoothed toward the current control sample before the pitch function converts
    // it to hertz; both control pointers then move by their strides.
    smoothedCutoff = cutoffSmoothingStep (smoothedCutoff, *in1);
    updateCoefficients (pitchFunction (smoothedCutoff), *in2);
    in1 += stride1;
    in2 += stride2;
    sectionStep();
}

void UGDLFilter::process (int n) noexcept
{
    // Marks that state may have changed, so the next beginBlock() scans it.
    stateCheck = true;
    // A constant-flagged output means nothing is computed; the section state stays as it was.
    if (outputs[0].constant)
    {
        outputs.skip (0);
        return;
    }

    if (inputs.isChanging (1) || inputs.isChanging (2))
    {
        for (int i = 0; i < n; ++i)
            perSampleStep();
        return;
    }

    if (inputs.isConstant (1) && inputs.isConstant (2))
    {
        // With constant controls the smoothed cutoff jumps straight to the input value, with no
        // slew.
        smoothedCutoff = *in1;
        updateCoefficients (pitchFunction (*in1), *in2);
        for (int i = 0; i < n; ++i)
            sectionStep();
        return;
    }

    // Control rate: the coefficients follow the raw inputs every control interval + 1 samples.
    for (int i = 0; i < n; ++i)
    {
        // Example with controlInterval 3 over 8 samples: updates fall at samples 0 and 4, and the
        // countdown runs 3, 2, 1, 0 between them.
        if (countdown == 0)
        {
            countdown = controlInterval;
            updateCoefficients (pitchFunction (*in1), *in2);
            smoothedCutoff = *in1;
            // The control pointers jump a whole interval only when at least controlInterval
            // samples remain in this call; otherwise they stay where they are.
            if (n - 1 - i >= controlInterval)
            {
                in1 += controlInterval * stride1;
                in2 += controlInterval * stride2;
            }
        }
        else
        {
            --countdown;
        }
        sectionStep();
    }
}

// Neither input 0 nor the section state moves.
void UGDLFilter::tickZero() noexcept { *out0++ = 0.0f; }

void UGDLFilter::tickPerSample() noexcept
{
    stateCheck = true;
    perSampleStep();
}

// One smoothing step and one coefficient update, then the kernel switches to tickPlain, which
// stays in use until configure() picks again.
void UGDLFilter::tickOneStep() noexcept
{
    stateCheck = true;
    smoothedCutoff = cutoffSmoothingStep (smoothedCutoff, *in1);
    updateCoefficients (pitchFunction (smoothedCutoff), *in2);
    sectionStep();
    tickKernel = &UGDLFilter::tickPlain;
}

void UGDLFilter::tickPlain() noexcept { sectionStep(); }

// Coefficients are recomputed every controlInterval + 1 ticks, while the control pointers advance
// on every tick and stay in step with the signal. The cutoff is smoothed only on update ticks.
void UGDLFilter::tickControlRate() noexcept
{
    stateCheck = true;
    if (countdown == 0)
    {
        countdown = controlInterval;
        smoothedCutoff = cutoffSmoothingStep (smoothedCutoff, *in1);
        updateCoefficients (pitchFunction (smoothedCutoff), *in2);
    }
    else
    {
        --countdown;
    }
    in1 += stride1;
    in2 += stride2;
    sectionStep();
}

void UGDLFilter::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::filterType)
        return;

    // A value other than 0, 1 or 2 keeps the current sources, but it still switches the gain
    // factor k to 2.
    filterType = event.getFilterType();
    if (filterType == 0)
    {
        secondSource = &lp1;
        outputSource = &lp2;
    }
    else if (filterType == 1)
    {
        secondSource = &hp1;
        outputSource = &hp2;
    }
    else if (filterType == 2)
    {
        secondSource = &bp1;
        outputSource = &bp2;
    }

    // The output gain depends on the type; without this the cached coefficients would keep the
    // previous type's gain until the cutoff or resonance moved.
    lastCutoff = -1.0f;
}

void UGDLFilter::reset() noexcept
{
    // The high-pass values are cleared too, since secondSource may point at hp1.
    x1 = w1 = 0.0f;
    lp1 = bp1 = hp1 = 0.0f;
    lp2 = bp2 = hp2 = 0.0f;
}
