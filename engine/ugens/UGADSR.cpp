/*
 * Produces an envelope level per sample through the stages held in stage. Gate and sustain-level
 * events move the stage, and so does process itself when a stage's sample count runs out.
 * configure runs once per sub-block. It converts the stage times to sample counts, reports the
 * voice transitions made since its previous call, and loads the curve's target, time and
 * coefficient before picking a kernel. process runs that kernel and can pass from attack into
 * decay and on to sustain or idle within one sub-block; the next configure reports the stage
 * changes it made.
 */
#include "engine/ugens/UGADSR.h"

#include "engine/graph/AudioEngine.h"
#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float sustainChangeMs = 25.0f;

// The whole product is rounded to float once; two float roundings and a float 0.001 land one
// sample long for some rates and times (22050 Hz and 248.39 ms).
int lengthInSamples (float sampleRate, float ms) noexcept
{
    return truncateSaturating (
        static_cast<float> (static_cast<double> (sampleRate) * static_cast<double> (ms) * 0.001));
}
} // namespace

void UGADSR::updateCoefficient() noexcept
{
    const float t = curve.timeMs;
    // A time of zero or less gives coefficient 1, so the level reaches its target on the first
    // sample.
    if (t <= 0.0f)
    {
        curve.coefficient = 1.0f;
        return;
    }
    // Near the target the approach speeds up (up to five times) so that it arrives in time.
    const float d = std::fabs (curve.value - curve.target);
    // Example at 44100 Hz and 100 ms: a distance of 0.02 gives rate 17000 and a coefficient of
    // about 0.0039, while a distance of 0.05 or more gives 5000 and about 0.0011.
    const float rate = (d > 0.0f && d < 0.05f) ? (1.0f - 20.0f * d) * 20000.0f + 5000.0f : 5000.0f;
    // Capped at 1 so that a step never overshoots the target.
    curve.coefficient = std::min (rate / t / curve.sampleRate, 1.0f);
}

bool UGADSR::configure() noexcept
{
    const float rate = engine->getSampleRate();
    attackLength = lengthInSamples (rate, attackMs);
    decayLength = lengthInSamples (rate, decayMs);
    releaseLength = lengthInSamples (rate, releaseMs);
    sustainChangeLength = lengthInSamples (rate, sustainChangeMs);

    // Comparing the stage saved at the last configure with the current one reports each release
    // and each end of sound exactly once.
    if (ownsVoice)
    {
        const bool wasSounding = previousStage == attack || previousStage == decay || previousStage == sustain ||
            previousStage == sustainChange;
        if (wasSounding && stage == release)
            engine->voiceReleasing (chainId);
        if ((wasSounding || previousStage == release) && stage == idle)
        {
            voiceFinished = true;
            engine->voiceFinished (chainId);
        }
    }

    if (stage == sustain)
        outputs.setConstant (0);
    else if (stage == idle)
        outputs.setZero (0);

    // Saved so that the next configure sees only the changes made after this point.
    previousStage = stage;
    curve.sampleRate = rate;

    switch (stage)
    {
        case attack:
            curve.target = 1.0f;
            curve.timeMs = attackMs;
            updateCoefficient();
            kernel = Kernel::attack;
            break;
        case decay:
            curve.target = sustainLevel;
            curve.timeMs = decayMs;
            updateCoefficient();
            kernel = Kernel::decay;
            break;
        case sustain:
            lastOutput = sustainLevel;
            kernel = Kernel::constant;
            break;
        case release:
            curve.target = 0.0f;
            curve.timeMs = releaseMs;
            updateCoefficient();
            kernel = Kernel::release;
            break;
        case sustainChange:
            curve.target = sustainLevel;
            curve.timeMs = sustainChangeMs;
            updateCoefficient();
            kernel = Kernel::sustainChange;
            break;
        default:
            lastOutput = 0.0f;
            kernel = Kernel::zero;
            break;
    }
    return true;
}

int UGADSR::runAttack (float* o, int n) noexcept
{
    // Runs only the samples left in the attack. With attackLength 100, stageCounter 90 and n 32, k
    // is 10 and the caller handles the other 22.
    const int k = std::min (n, std::max (attackLength - stageCounter, 0));
    float root = curve.rootValue;
    const float c = curve.coefficient;
    for (int i = 0; i < k; ++i)
    {
        // The square root is smoothed toward 1 and its square is output, so the level rises slowly
        // at first; a root of 0.5 gives 0.25.
        root = root + (1.0f - root) * c;
        o[i] = root * root;
    }
    curve.rootValue = root;
    curve.value = root * root;
    lastOutput = curve.value;
    stageCounter += k;
    return k;
}

int UGADSR::runTowards (float* o, int n, int length) noexcept
{
    const int k = std::min (n, std::max (length - stageCounter, 0));
    float v = curve.value;
    const float target = curve.target;
    const float c = curve.coefficient;
    for (int i = 0; i < k; ++i)
    {
        v = v + (target - v) * c;
        o[i] = v;
    }
    curve.value = v;
    // Keeping the root in step lets a later attack continue from the current level.
    curve.rootValue = std::sqrt (v);
    lastOutput = v;
    stageCounter += k;
    return k;
}

int UGADSR::finishDecay (float* o, int n) noexcept
{
    // The decay (or a sustain change) lands exactly on the sustain level.
    curve.value = sustainLevel;
    lastOutput = sustainLevel;
    stageCounter = 0;
    // A sustain level of zero or less ends the sound instead of holding silence. The rest of the
    // buffer, which may be zero samples, is filled, and the next configure picks the new stage's
    // kernel.
    stage = sustainLevel > 0.0f ? sustain : idle;
    fillBuffer (o, stage == sustain ? sustainLevel : 0.0f, n);
    return n;
}

int UGADSR::finishRelease (float* o, int n) noexcept
{
    curve.value = 0.0f;
    lastOutput = 0.0f;
    stageCounter = 0;
    stage = idle;
    fillBuffer (o, 0.0f, n);
    return n;
}

void UGADSR::process (int n) noexcept
{
    // Stage changes inside the sub-block are handled here, so the sub-block is one pass.
    float* o = out;
    int done = 0;
    switch (kernel)
    {
        case Kernel::zero:
            outputs.skip (0);
            return;

        case Kernel::constant:
            outputs.writeConstant (0, sustainLevel);
            return;

        case Kernel::attack:
            done = runAttack (o, n);
            if (stageCounter < attackLength)
                break;
            // The decay starts from the level the attack reached, and its coefficient is computed
            // from that level.
            lastOutput = curve.value;
            curve.target = sustainLevel;
            curve.timeMs = decayMs;
            updateCoefficient();
            stage = decay;
            stageCounter = 0;
            [[fallthrough]];

        case Kernel::decay:
            // done offsets the output so decay samples follow the attack samples in the same
            // buffer; 10 attack samples in a 64-sample sub-block leave 54 for the decay.
            done += runTowards (o + done, n - done, decayLength);
            if (stageCounter >= decayLength)
                done += finishDecay (o + done, n - done);
            break;

        case Kernel::sustainChange:
            done = runTowards (o, n, sustainChangeLength);
            if (stageCounter >= sustainChangeLength)
                done += finishDecay (o + done, n - done);
            break;

        case Kernel::release:
            done = runTowards (o, n, releaseLength);
            if (stageCounter >= releaseLength)
                done += finishRelease (o + done, n - done);
            break;
    }
    out = o + n;
}

void UGADSR::gate (bool on) noexcept
{
    previousStage = stage;
    if (! on)
    {
        released = true;
        stageCounter = 0;
        // A gate-off at zero level goes straight to idle rather than running a silent release.
        stage = lastOutput > 0.0f ? release : idle;
        return;
    }

    voiceFinished = false;
    // Without option B every gate-on restarts the attack with stageCounter 0; with it, only the
    // first gate-on after a gate-off does.
    if (! gateOptionB || released)
    {
        // With option B a gate-on without a gate-off in between is legato: the stage runs on.
        stageCounter = 0;
        stage = attack;
        if (gateOptionB)
            released = false;
    }

    // Option A starts each note from silence instead of from the current level, with the
    // coefficient recomputed for the cleared curve.
    if (gateOptionA)
    {
        curve.value = 0.0f;
        curve.rootValue = 0.0f;
        updateCoefficient();
        lastOutput = 0.0f;
    }
}

void UGADSR::handleEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case EngineEvent::ownsVoice:
            ownsVoice = event.getOwnsVoice();
            break;
        case EngineEvent::gate:
            gate (event.getGate());
            break;
        case EngineEvent::attackTime:
            attackMs = event.getAttackTime();
            break;
        case EngineEvent::decayTime:
            decayMs = event.getDecayTime();
            break;
        case EngineEvent::sustainLevel:
            sustainLevel = event.getSustainLevel();
            // Changing the level while sustaining glides to it over sustainChangeMs, and a level
            // of zero ends the note.
            if (stage == sustain)
                stage = sustainLevel > 0.0f ? sustainChange : idle;
            break;
        case EngineEvent::releaseTime:
            releaseMs = event.getReleaseTime();
            break;
        case EngineEvent::gateOptionA:
            gateOptionA = event.getGateOptionA();
            break;
        case EngineEvent::gateOptionB:
            gateOptionB = event.getGateOptionB();
            // Setting released makes the first gate-on after option B changes always start an
            // attack.
            released = true;
            break;
        default:
            break;
    }
}

void UGADSR::reset() noexcept
{
    // Times, sustain level and gate options are left as they are; only the stage and the curve are
    // cleared.
    stage = idle;
    previousStage = idle;
    voiceFinished = true;
    curve.value = 0.0f;
    curve.rootValue = 0.0f;
    updateCoefficient();
    lastOutput = 0.0f;
}
