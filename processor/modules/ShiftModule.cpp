#include "processor/modules/ShiftModule.h"

#include "processor/modules/FastPow2.h"
#include "processor/modules/ProductModules.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float twoPi = 6.28318548f;

// Below this a depth or a shift counts as none: the grains then skip the per-32-sample ratio.
constexpr float noDepth = 0.00004f;

// Far above the parameters' 100 ms, yet short enough that a grain's length in samples and the
// scheduler's counters, which run on while a grain lasts, always fit an int.
constexpr float longestGrainMs = 60000.0f;

// True when the grain is idle, or unmodulated and reading near the line's own speed: four
// positions further than 4/3 or closer than 2/3 apart never fall on four next-door slots.
bool readsNearItsOwnSpeed (const ShiftModule::Grain& g) noexcept
{
    return ! g.isActive() || (std::fabs (g.modDepthCents) <= noDepth && g.currentRatio > 0.6f && g.currentRatio < 1.4f);
}

// True when readsNearItsOwnSpeed() holds and four more samples leave the grain in its state: its
// time is summed here exactly as the grain will sum it.
bool keepsItsStateForFour (const ShiftModule::Grain& g) noexcept
{
    using Grain = ShiftModule::Grain;
    if (! g.isActive())
        return true;
    if (! readsNearItsOwnSpeed (g))
        return false;
    const float ms = g.msPerSample;
    const float elapsed = g.elapsedMs + ms + ms + ms + ms;
    const float limit =
        g.state == Grain::fadingIn ? g.fadeMs : (g.state == Grain::holding ? g.lengthMs - g.fadeMs : g.lengthMs);
    return elapsed < limit;
}
} // namespace

//==============================================================================
void ShiftModule::Grain::render (float modValue, float& outLeft, float& outRight) noexcept
{
    renderFrom<false> (modValue, outLeft, outRight);
}

// Inlined into the block loop so that the grain, a local there, stays in registers.
template <bool Filled>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void
ShiftModule::Grain::renderFrom (float modValue, float& outLeft, float& outRight) noexcept
{
    float left, right;
    if constexpr (Filled)
        line->readStereoWrappedFilled (position, left, right);
    else
        line->readStereoWrapped (position, left, right);
    left += 1.0e-8f;
    right += 1.0e-8f;
    const float h = advance (modValue);
    outLeft = left * h;
    outRight = right * h;
}

#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline float
ShiftModule::Grain::advance (float modValue) noexcept
{
    if (std::fabs (modDepthCents) <= noDepth)
    {
        position += currentRatio;
    }
    else
    {
        if (--modCountdown <= 0)
        {
            modCountdown = 32;
            modRatio = ratioOf (modDepthCents * modValue + shiftCents);
        }
        position += modRatio;
    }
    const auto length = static_cast<float> (line->getCapacity());
    if (position >= length)
        position -= length;

    float h = 0.0f;
    switch (state)
    {
        case fadingIn:
            oscSin -= oscStep * oscCos;
            oscCos += oscStep * oscSin;
            h = 0.5f - 0.5f * oscCos;
            elapsedMs += msPerSample;
            if (elapsedMs >= fadeMs)
                state = holding;
            break;

        case holding:
            h = 1.0f;
            elapsedMs += msPerSample;
            if (elapsedMs >= lengthMs - fadeMs)
            {
                oscCos = -1.0f;
                oscSin = 0.0f;
                state = fadingOut;
            }
            break;

        case fadingOut:
            oscSin -= oscStep * oscCos;
            oscCos += oscStep * oscSin;
            h = 0.5f - 0.5f * oscCos;
            elapsedMs += msPerSample;
            if (elapsedMs >= lengthMs)
                state = idle;
            break;

        default:
            break;
    }

    return h;
}

//==============================================================================
ShiftModule::ShiftModule (Allocator allocator) noexcept : allocate (allocator != nullptr ? allocator : &allocAligned)
{
    numInputs = 6;
    numOutputs = 2;
    wantsBlockHooks = true;
    wantsSampleRate = true;
    grainA.line = &grainLine;
    grainB.line = &grainLine;
}

ShiftModule::~ShiftModule() { freeBuffers(); }

void ShiftModule::freeBuffers() noexcept
{
    for (auto*& b : buffers)
    {
        freeAligned (b);
        b = nullptr;
    }
}

void ShiftModule::bindPorts()
{
    for (int i = 0; i < 6; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, outLeft);
    outputs.bind (1, outRight);
}

bool ShiftModule::configure() noexcept
{
    for (int i = 0; i < 6; ++i)
        stride[i] = inputs.stride (i);
    resetDone = false;
    return true;
}

int ShiftModule::applySetting (const ModuleSetting& setting)
{
    if (setting.id == settingMaxDelayMs)
        maxDelayMs = static_cast<float> (setting.value);
    return 0;
}

void ShiftModule::clearFilterStates() noexcept
{
    for (auto* f : { &downLeft, &downRight, &upLeft, &upRight })
        f->x1 = f->y1 = 0.0f;
}

void ShiftModule::setSampleRate (float rate)
{
    sampleRate = rate;
    clearFilterStates();

    // Both P and W carry 2 pi, so the low-pass corner sits near 6.2 kHz at 44.1 kHz rather than
    // at fc: the repeats of an upward shift darken as they climb.
    const float fc = rate / 2.1f > 21000.0f ? 21000.0f : rate / 2.1f;
    const float p = twoPi * rate;
    const float w = twoPi * fc;
    for (auto* f : { &upLeft, &upRight })
    {
        f->a0 = f->a1 = w / (p + w);
        f->b1 = (p - w) / (p + w);
    }
    constexpr float v = 251.327423f; // 2 pi x 40 Hz: keeps downward repeats from piling up rumble
    for (auto* f : { &downLeft, &downRight })
    {
        f->a0 = p / (p + v);
        f->a1 = -f->a0;
        f->b1 = (p - v) / (p + v);
    }

    if (maxDelayMs > 0.0f)
    {
        // The product of rate and delay is formed exactly (it is an integer for whole rates and
        // milliseconds) before the division, so 4210 ms at 44.1 kHz gives 185661 samples.
        const double samples = static_cast<double> (rate) * static_cast<double> (maxDelayMs) / 1000.0;
        const int n =
            samples < static_cast<double> (std::numeric_limits<int>::max() / 4) ? static_cast<int> (samples) : -1;

        if (n != lineLength)
        {
            freeBuffers();
            lineLength = 0;
            bool complete = n > 0;
            for (auto*& b : buffers)
            {
                b = complete ? static_cast<float*> (allocate (static_cast<size_t> (n) * sizeof (float))) : nullptr;
                complete = complete && b != nullptr;
            }

            if (complete)
            {
                lineLength = n;
                for (auto* b : buffers)
                    std::memset (b, 0, static_cast<size_t> (n) * sizeof (float));
                grainLine.setBuffers (n, buffers[0], buffers[1]);
                echoLine.setBuffers (n, buffers[2], buffers[3]);
                grainLine.clear();
                echoLine.clear();
                echoZeroRun = 0;
                resetDone = true;
            }
            else
            {
                // A partial set is of no use; the lines must not keep pointers into freed memory.
                freeBuffers();
                grainLine.setBuffers (0, nullptr, nullptr);
                echoLine.setBuffers (0, nullptr, nullptr);
            }
        }
    }

    for (auto* g : { &grainA, &grainB })
    {
        g->sampleRate = rate;
        g->msPerSample = 1000.0f / rate;
    }
    restartGrains();
}

void ShiftModule::clearLines() noexcept
{
    if (lineLength <= 0)
        return;
    grainLine.clear();
    echoLine.clear();
}

void ShiftModule::reset() noexcept
{
    clearFilterStates();
    if (! resetDone)
    {
        clearLines();
        resetDone = true;
    }
    restartGrains();
}

void ShiftModule::restartGrains() noexcept
{
    for (auto* g : { &grainA, &grainB })
    {
        g->state = Grain::idle;
        g->position = 0.0f;
    }
    countdownA = startGrain (grainA);
}

void ShiftModule::handleEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case productMessage::shiftMode:
            if (event.intValue >= 0 && event.intValue <= 2 && event.intValue != mode)
            {
                mode = event.intValue;
                restartGrains();
            }
            break;

        // Sizes and shares outside the parameters' ranges would give grains without length or
        // fades without samples, or grains too long to count; they are kept where the envelope
        // stays defined. A value that is not a finite number leaves the setting as it was.
        case productMessage::grainSize:
            if (std::isfinite (event.floatValue))
                grainSizeMs = std::clamp (event.floatValue, 1.0f, longestGrainMs);
            break;
        case productMessage::grainRange:
            if (std::isfinite (event.floatValue))
                grainRangeMs = std::clamp (event.floatValue, 0.0f, longestGrainMs);
            break;
        case productMessage::grainShape:
            if (std::isfinite (event.floatValue))
                grainShapePercent =
                    event.floatValue < 1.0f ? 1.0f : (event.floatValue > 50.0f ? 50.0f : event.floatValue);
            break;

        case productMessage::modulationOn:
            modOn = event.intValue != 0;
            break;
        case productMessage::modulationDepth:
            if (std::isfinite (event.floatValue))
                modDepthCents = event.floatValue;
            break;

        default:
            break;
    }
}

float ShiftModule::wrapIntoLine (float q) const noexcept
{
    const auto length = static_cast<float> (lineLength);
    if (q >= 0.0f && q < length)
        return q;
    if (q < 0.0f && q > -length)
        return q + length;
    if (! std::isfinite (q))
        return 0.0f;
    float r = q - length * std::trunc (q / length);
    if (r < 0.0f)
        r += length;
    // Far from the line the fold above is a difference of two rounded products and can land
    // outside it; the 4-point read must never leave the buffers.
    return r >= 0.0f && r < length ? r : 0.0f;
}

int ShiftModule::startGrain (Grain& grain) noexcept
{
    return startGrainAt (grain, lineLength > 0 ? grainLine.getWriteIndex() : 0);
}

int ShiftModule::startGrainAt (Grain& grain, int writeIndex) noexcept
{
    const float d = delayMs;
    const float s = shiftCents;
    const float absDepth = std::fabs (modDepthCents);

    // The base delay keeps the grain behind the write position; an upward or unmodulated grain
    // needs a few milliseconds of head room even when the echo itself is shorter.
    float base;
    if (mode == 2)
        base = s - absDepth >= 0.0f ? 5.0f : 0.0f;
    else
    {
        base = d > 0.0f ? d : 0.0f;
        if (s - absDepth >= 0.0f && d < 5.0f)
            base = 5.0f;
    }

    const float lengthMs = grainSizeMs + juce::Random::getSystemRandom().nextFloat() * grainRangeMs;
    const float fadeMs = lengthMs * grainShapePercent / 100.0f;

    const float a = modOn ? absDepth : 0.0f;
    const float m = modOn ? modDepthCents : 0.0f;
    const float r0 = ratioOf (s);
    const float rLow = ratioOf (s - a);
    const float rHigh = ratioOf (s + a);

    // A grain reading faster than the line is written must start far enough back that it does
    // not overtake the write position before it ends.
    float minDelay = base;
    if (a <= noDepth)
    {
        if (r0 >= 1.0f)
            minDelay = std::max (base, r0 * lengthMs + 1.0f - lengthMs);
    }
    else
    {
        minDelay = std::max ({ base, rHigh * lengthMs + 1.0f - lengthMs, rLow * lengthMs });
    }

    grain.shiftCents = s;
    grain.fadeMs = fadeMs;
    grain.ratio = r0;
    grain.modDepthCents = m;

    const auto w = static_cast<float> (writeIndex);
    const float back = minDelay > 0.0f ? grain.sampleRate / (1000.0f / minDelay) : 0.0f;
    grain.startPosition = lineLength > 0 ? wrapIntoLine (w - back) : 0.0f;
    grain.position = grain.startPosition;

    grain.lengthMs = lengthMs;
    grain.elapsedMs = 0.0f;
    grain.state = Grain::fadingIn;
    grain.currentRatio = r0;
    grain.modCountdown = 0;
    grain.oscStep = (500.0f / fadeMs) * twoPi / grain.sampleRate;

    // Every fade-in starts from silence. A grain cut off mid-cycle (a mode change or a reset
    // makes both grains idle at once) would otherwise resume with its oscillator wherever the
    // cut left it, possibly at full gain.
    grain.oscSin = 0.0f;
    grain.oscCos = 1.0f;

    return static_cast<int> ((lengthMs - fadeMs) * sampleRate / 1000.0f);
}

template <int Mode, bool Filled, bool Four>
void ShiftModule::processMode (int n) noexcept
{
    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const float* xl = in[0];
    const float* xr = in[1];
    const float* delay = in[2];
    const float* shift = in[3];
    const float* feedback = in[4];
    const float* modulation = in[5];
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];

    // The grains, counters, filters and cursors live in locals for the block: every sample stores
    // floats into the lines and the outputs, and stores through float pointers could otherwise
    // overwrite any float member, so each member would be read again after every store.
    Grain a = grainA, b = grainB;
    int countA = countdownA, countB = countdownB;
    OnePole fUpLeft = upLeft, fUpRight = upRight, fDownLeft = downLeft, fDownRight = downRight;
    float* yl = outLeft;
    float* yr = outRight;
    int zeroRun = echoZeroRun;
    float d = delayMs, s = shiftCents;
    // Filled lines are written here through one cursor: both lines are cleared and written
    // together, so they share the write position.
    int w = grainLine.getWriteIndex();
    float* const lineLeft = buffers[0];
    float* const lineRight = buffers[1];
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];

    // A grain starts from a copy, so the locals never have their address taken.
    const auto start = [this, &d, &s, &w] (Grain& g) noexcept {
        delayMs = d;
        shiftCents = s;
        Grain started = g;
        const int until = startGrainAt (started, Filled ? w : grainLine.getWriteIndex());
        g = started;
        return until;
    };

    for (int i = 0; i < n; ++i)
    {
#if defined(__SSE2__)
        if constexpr (Mode == 0 && Filled && Four)
        {
            // Four samples at once while neither grain starts or ends and each active grain reads
            // four next-door positions (an unshifted grain does): both channels of the four
            // samples are interpolated in the four lanes, each lane as the one-sample read would.
            // The grain line takes only the input here, so its four writes can follow the reads
            // as long as they land outside the slots read.
            const bool renderA = a.isActive(), renderB = b.isActive();
            if (n - i >= 4 && w <= lineLength - 4 && keepsItsStateForFour (a) && keepsItsStateForFour (b) &&
                (renderB || countA >= 4) && (renderA || countB >= 4))
            {
                // Neither grain changes state, so neither starts or ends: the scheduler only counts.
                const auto length = static_cast<float> (grainLine.getCapacity());
                float posA[4], posB[4];
                const auto positions = [length] (const Grain& grain, float* pos) noexcept {
                    float x = grain.position;
                    for (int j = 0; j < 4; ++j)
                    {
                        pos[j] = x;
                        x += grain.currentRatio;
                        if (x >= length)
                            x -= length;
                    }
                };
                positions (a, posA);
                positions (b, posB);

                const auto fits = [this, w] (bool rendered, const float* pos) noexcept {
                    if (! rendered)
                        return true;
                    const int first = static_cast<int> (pos[0]);
                    return first > 0 && first + 3 < lineLength - 2 && static_cast<int> (pos[1]) == first + 1 &&
                        static_cast<int> (pos[2]) == first + 2 && static_cast<int> (pos[3]) == first + 3 &&
                        (first + 5 < w || first - 1 > w + 3);
                };

                if (fits (renderA, posA) && fits (renderB, posB))
                {
                    float hA[4] {}, hB[4] {};
                    for (int j = 0; j < 4; ++j)
                    {
                        const float modValue = modulation[j * s5];
                        if (renderA)
                            hA[j] = a.advance (modValue);
                        if (renderB)
                            hB[j] = b.advance (modValue);
                    }
                    countA -= 4;
                    countB -= 4;
                    const auto readFour = [lineLeft, lineRight] (const float* pos, const float* h, __m128& outL,
                                                                 __m128& outR) noexcept {
                        const int first = static_cast<int> (pos[0]);
                        // Built from the lanes rather than loaded: the values were stored one by one
                        // just before, and a wide load of narrow stores stalls.
                        const __m128 x = _mm_setr_ps (pos[0], pos[1], pos[2], pos[3]);
                        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (_mm_cvttps_epi32 (x)));
                        const __m128 gain = _mm_setr_ps (h[0], h[1], h[2], h[3]);
                        const __m128 tiny = _mm_set1_ps (1.0e-8f);
                        const __m128 half = _mm_set1_ps (0.5f);
                        const __m128 oneHalf = _mm_set1_ps (1.5f);
                        const auto hermite = [&] (const float* table) noexcept {
                            const __m128 ym1 = _mm_loadu_ps (table + first - 1);
                            const __m128 y0 = _mm_loadu_ps (table + first);
                            const __m128 y1 = _mm_loadu_ps (table + first + 1);
                            const __m128 y2 = _mm_loadu_ps (table + first + 2);
                            const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
                            const __m128 c3 = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)),
                                                          _mm_mul_ps (oneHalf, _mm_sub_ps (y0, y1)));
                            const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, y0), c1), c3);
                            const __m128 inner = _mm_add_ps (c2, _mm_mul_ps (t, c3));
                            const __m128 middle = _mm_add_ps (c1, _mm_mul_ps (t, inner));
                            const __m128 result = _mm_add_ps (y0, _mm_mul_ps (t, middle));
                            return _mm_mul_ps (_mm_add_ps (result, tiny), gain);
                        };
                        outL = hermite (lineLeft);
                        outR = hermite (lineRight);
                    };

                    // A grain that does not sound adds exactly 0, as on the one-sample path.
                    float grainAL[4] {}, grainAR[4] {}, grainBL[4] {}, grainBR[4] {};
                    if (renderA)
                    {
                        __m128 l, r;
                        readFour (posA, hA, l, r);
                        _mm_storeu_ps (grainAL, l);
                        _mm_storeu_ps (grainAR, r);
                    }
                    if (renderB)
                    {
                        __m128 l, r;
                        readFour (posB, hB, l, r);
                        _mm_storeu_ps (grainBL, l);
                        _mm_storeu_ps (grainBR, r);
                    }

                    for (int j = 0; j < 4; ++j)
                    {
                        const float fb = *feedback;
                        d = *delay >= 0.0f ? (*delay < longestDelayMs ? *delay : longestDelayMs) : 0.0f;
                        s = *shift;
                        const float inLeft = *xl;
                        const float inRight = *xr;
                        xl += s0;
                        xr += s1;
                        delay += s2;
                        shift += s3;
                        feedback += s4;
                        modulation += s5;

                        float eL = 0.0f, eR = 0.0f;
                        if (zeroRun < lineLength)
                            echoLine.readStereoWrappedFilled (wrapIntoLine (static_cast<float> (w) - k * d), eL, eR);
                        eL += 1.0e-8f;
                        eR += 1.0e-8f;

                        const float outL = eL + grainAL[j] + grainBL[j];
                        const float outR = eR + grainAR[j] + grainBR[j];
                        const float echoL = fb * outL;
                        const float echoR = fb * outR;
                        zeroRun = echoL == 0.0f && echoR == 0.0f ? std::min (zeroRun + 1, lineLength) : 0;
                        lineLeft[w] = inLeft;
                        lineRight[w] = inRight;
                        echoLeft[w] = echoL;
                        echoRight[w] = echoR;
                        ++w;
                        *yl++ = outL;
                        *yr++ = outR;
                    }
                    if (w >= lineLength)
                        w -= lineLength;
                    i += 3;
                    continue;
                }
            }
        }
#endif
        const float g = *feedback;
        // The delay is kept within what the line holds: a longer one would only fold back into
        // it, and a huge one loses all precision on the way. Negative and non-numeric ones are 0.
        d = *delay >= 0.0f ? (*delay < longestDelayMs ? *delay : longestDelayMs) : 0.0f;
        s = *shift;
        const float modValue = *modulation;
        const float inLeft = *xl;
        const float inRight = *xr;
        xl += s0;
        xr += s1;
        delay += s2;
        shift += s3;
        feedback += s4;
        modulation += s5;

        float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
        if (a.isActive())
            a.renderFrom<Filled> (modValue, aL, aR);
        if (b.isActive())
            b.renderFrom<Filled> (modValue, bL, bR);

        // The scheduler step.
        {
            const int dueA = countA;
            countA = dueA - 1;
            bool bExpired;
            if (dueA <= 0 && ! b.isActive())
            {
                const int nB = start (b);
                countB = nB - 1;
                bExpired = nB <= 0;
            }
            else
            {
                const int dueB = countB;
                countB = dueB - 1;
                bExpired = dueB <= 0;
            }
            if (bExpired && ! a.isActive())
                countA = start (a);
        }

        // A line holding only zeros in every written slot reads 0 wherever the read lands (the
        // unwritten slots of a filling line read 0 anyway).
        float eL = 0.0f, eR = 0.0f;
        if (zeroRun < (Filled || echoLine.isFull() ? lineLength : echoLine.getWriteIndex()))
        {
            const float q = wrapIntoLine (static_cast<float> (Filled ? w : grainLine.getWriteIndex()) - k * d);
            if constexpr (Filled)
                echoLine.readStereoWrappedFilled (q, eL, eR);
            else
                echoLine.readStereoWrapped (q, eL, eR);
        }
        eL += 1.0e-8f;
        eR += 1.0e-8f;

        float outL, outR, grainL, grainR, echoL, echoR;
        if constexpr (Mode == 0)
        {
            outL = eL + aL + bL;
            outR = eR + aR + bR;
            grainL = inLeft;
            grainR = inRight;
            echoL = g * outL;
            echoR = g * outR;
        }
        else if constexpr (Mode == 1)
        {
            outL = eL + aL + bL;
            outR = eR + aR + bR;
            float vL = inLeft + g * outL;
            float vR = inRight + g * outR;
            if (s >= 1.0f)
            {
                vL = fUpLeft.run (vL);
                vR = fUpRight.run (vR);
            }
            else if (s <= -1.0f)
            {
                vL = fDownLeft.run (vL);
                vR = fDownRight.run (vR);
            }
            // What the echo line still holds after a change into this mode rings out once.
            grainL = vL;
            grainR = vR;
            echoL = 0.0f;
            echoR = 0.0f;
        }
        else
        {
            outL = eL;
            outR = eR;
            grainL = inLeft;
            grainR = inRight;
            echoL = aL + bL + g * eL;
            echoR = aR + bR + g * eR;
        }

        zeroRun = echoL == 0.0f && echoR == 0.0f ? std::min (zeroRun + 1, lineLength) : 0;
        if constexpr (Filled)
        {
            lineLeft[w] = grainL;
            lineRight[w] = grainR;
            echoLeft[w] = echoL;
            echoRight[w] = echoR;
            if (++w >= lineLength)
                w -= lineLength;
        }
        else
        {
            grainLine.writeStereo (grainL, grainR);
            echoLine.writeStereo (echoL, echoR);
        }

        *yl++ = outL;
        *yr++ = outR;
    }

    if constexpr (Filled)
    {
        grainLine.setWriteIndexFilled (w);
        echoLine.setWriteIndexFilled (w);
    }
    grainA = a;
    grainB = b;
    countdownA = countA;
    countdownB = countB;
    upLeft = fUpLeft;
    upRight = fUpRight;
    downLeft = fDownLeft;
    downRight = fDownRight;
    outLeft = yl;
    outRight = yr;
    echoZeroRun = zeroRun;
    delayMs = d;
    shiftCents = s;
}

void ShiftModule::process (int n) noexcept
{
    if (lineLength <= 0)
    {
        for (int i = 0; i < n; ++i)
        {
            *outLeft++ = 0.0f;
            *outRight++ = 0.0f;
        }
        return;
    }

    // Both lines are cleared and written together, so they fill in the same sample. Once they
    // are full the reads and writes are inlined instead of going through the lines' strategies.
    const bool filled =
        grainLine.isFull() && echoLine.isFull() && grainLine.getWriteIndex() == echoLine.getWriteIndex();
    switch (mode)
    {
        case 1:
            filled ? processMode<1, true> (n) : processMode<1, false> (n);
            break;
        case 2:
            filled ? processMode<2, true> (n) : processMode<2, false> (n);
            break;
        default:
            // Blocks that begin with a shifted or modulated grain mostly run without the
            // four-sample path, and without its tests.
            if (! filled)
                processMode<0, false> (n);
            else if (readsNearItsOwnSpeed (grainA) && readsNearItsOwnSpeed (grainB))
                processMode<0, true, true> (n);
            else
                processMode<0, true> (n);
            break;
    }
}
