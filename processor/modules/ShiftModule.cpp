#include "processor/modules/ShiftModule.h"

#include "engine/simd/SimdLevel.h"
#include "processor/modules/FastPow2.h"
#include "processor/modules/ProductModules.h"

#include <juce_core/juce_core.h>

#if defined(__SSE2__)
# include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
constexpr float twoPi = 6.28318548f;

// Below this a depth or a shift counts as none: the grains then skip the per-32-sample ratio.
constexpr float noDepth = 0.00004f;

// Far above the parameters' 100 ms, yet short enough that a grain's length in samples and the
// scheduler's counters, which run on while a grain lasts, always fit an int.
constexpr float longestGrainMs = 60000.0f;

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
#if defined(__GNUC__) && defined(__x86_64__) && defined(__SSE2__)
    const auto level = activeSimdLevel();
    readPath = level >= SimdLevel::avx512 ? Reads::avx512 : (level >= SimdLevel::avx2 ? Reads::avx2 : Reads::sse2);
#endif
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
    flushFeedback();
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

void ShiftModule::flushFeedback (int first) noexcept
{
    if (pending.left == nullptr)
        return;
    OnePole left = *pending.left, right = *pending.right;
    int w = pending.w0 + first;
    if (w >= lineLength)
        w -= lineLength;
    for (int j = first; j < pending.count; ++j)
    {
        buffers[0][w] = left.runPremixed (pending.valuesLeft[j]);
        buffers[1][w] = right.runPremixed (pending.valuesRight[j]);
        if (++w >= lineLength)
            w -= lineLength;
    }
    left.x1 = pending.lastLeft;
    right.x1 = pending.lastRight;
    *pending.left = left;
    *pending.right = right;
    pending.left = pending.right = nullptr;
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
    flushFeedback();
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
#if defined(__GNUC__)
    // A new grain reads where no read has been for a while; what its first runs reach is fetched
    // now, as the runs' reads fetch ahead for themselves from then on. A prefetch never faults.
    if (lineLength > 0)
    {
        const auto first = static_cast<std::uintptr_t> (grain.startPosition) * sizeof (float);
        for (std::uintptr_t offset = 0; offset < 2048; offset += 64)
            for (const float* b : { buffers[0], buffers[1] })
                __builtin_prefetch (
                    reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (b) + first + offset));
    }
#endif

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

template <int Mode, bool Filled>
void ShiftModule::processMode (int first, int n) noexcept
{
    flushFeedback();
    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];
    const float* xl = in[0] + first * s0;
    const float* xr = in[1] + first * s1;
    const float* delay = in[2] + first * s2;
    const float* shift = in[3] + first * s3;
    const float* feedback = in[4] + first * s4;
    const float* modulation = in[5] + first * s5;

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

#if defined(__SSE2__)
namespace
{
// The 4-point Hermite polynomial of Interpolator4 in four lanes, the same operations in the same
// order, so each lane is the one-position read to the bit.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline __m128
hermiteLanes (__m128 t, __m128 ym1, __m128 y0, __m128 y1, __m128 y2) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y1, ym1));
    const __m128 c3 =
        _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y2, ym1)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y0, y1)));
    const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, y0), c1), c3);
    const __m128 inner = _mm_add_ps (c2, _mm_mul_ps (t, c3));
    const __m128 middle = _mm_add_ps (c1, _mm_mul_ps (t, inner));
    return _mm_add_ps (y0, _mm_mul_ps (t, middle));
}

// One table at four positions whose four samples all lie inside it (index i - 1 to i + 2).
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline __m128
readInsideLanes (const float* table, const int* index, __m128 t) noexcept
{
    __m128 r0 = _mm_loadu_ps (table + index[0] - 1);
    __m128 r1 = _mm_loadu_ps (table + index[1] - 1);
    __m128 r2 = _mm_loadu_ps (table + index[2] - 1);
    __m128 r3 = _mm_loadu_ps (table + index[3] - 1);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    return hermiteLanes (t, r0, r1, r2, r3);
}

// Where a group of four samples reads one line.
struct LaneReads
{
    float position[4];

    void set (int lane, float x) noexcept { position[lane] = x; }
};

// Both channels of a filled line at the four positions, plus the tiny offset, as
// Interpolator4::readStereoWrapped() and the grain give them one by one.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
readLanes (const ShiftModule::Line& line, const float* left, const float* right, const LaneReads& reads,
           __m128& outLeft, __m128& outRight) noexcept
{
    const __m128 tiny = _mm_set1_ps (1.0e-8f);
    // Built from the lanes rather than loaded: the values were stored one by one just before,
    // and a wide load of narrow stores stalls.
    const __m128 x = _mm_setr_ps (reads.position[0], reads.position[1], reads.position[2], reads.position[3]);
    const __m128i i = _mm_cvttps_epi32 (x);
    // Indices from 1 to length - 3 read inside the tables; the others wrap, one by one.
    const __m128i edge = _mm_or_si128 (_mm_cmplt_epi32 (i, _mm_set1_epi32 (1)),
                                       _mm_cmpgt_epi32 (i, _mm_set1_epi32 (line.getCapacity() - 3)));
    if (_mm_movemask_epi8 (edge) == 0)
    {
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        outLeft = _mm_add_ps (readInsideLanes (left, index, t), tiny);
        outRight = _mm_add_ps (readInsideLanes (right, index, t), tiny);
        return;
    }
    float l[4], r[4];
    for (int lane = 0; lane < 4; ++lane)
        line.readStereoWrappedFilled (reads.position[lane], l[lane], r[lane]);
    outLeft = _mm_add_ps (_mm_setr_ps (l[0], l[1], l[2], l[3]), tiny);
    outRight = _mm_add_ps (_mm_setr_ps (r[0], r[1], r[2], r[3]), tiny);
}

// True when four more samples leave the grain in its state (its time is summed here exactly as
// the grain sums it): then they are a step of the position each, and the fades an oscillator
// step each.
bool keepsItsStateForFour (const ShiftModule::Grain& g) noexcept
{
    using Grain = ShiftModule::Grain;
    if (! g.isActive())
        return true;
    const float ms = g.msPerSample;
    float elapsed = g.elapsedMs;
    elapsed += ms;
    elapsed += ms;
    elapsed += ms;
    elapsed += ms;
    const float limit =
        g.state == Grain::fadingIn ? g.fadeMs : (g.state == Grain::holding ? g.lengthMs - g.fadeMs : g.lengthMs);
    return elapsed < limit;
}

// Grain::advance() four times for a grain that keeps its state for them; the read positions and
// gains of the four samples go to reads and gain.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
advanceFour (ShiftModule::Grain& g, float length, const float* modulation, int modulationStride, LaneReads& reads,
             float* gain) noexcept
{
    using Grain = ShiftModule::Grain;
    float x = g.position;
    if (std::fabs (g.modDepthCents) <= noDepth)
    {
        const float step = g.currentRatio;
        for (int j = 0; j < 4; ++j)
        {
            reads.set (j, x);
            x += step;
            if (x >= length)
                x -= length;
        }
    }
    else
    {
        for (int j = 0; j < 4; ++j)
        {
            reads.set (j, x);
            if (--g.modCountdown <= 0)
            {
                g.modCountdown = 32;
                g.modRatio = ratioOf (g.modDepthCents * modulation[j * modulationStride] + g.shiftCents);
            }
            x += g.modRatio;
            if (x >= length)
                x -= length;
        }
    }
    g.position = x;
    const float ms = g.msPerSample;
    g.elapsedMs = g.elapsedMs + ms + ms + ms + ms;
    if (g.state == Grain::holding)
    {
        for (int j = 0; j < 4; ++j)
            gain[j] = 1.0f;
        return;
    }
    float oscSin = g.oscSin, oscCos = g.oscCos;
    const float oscStep = g.oscStep;
    for (int j = 0; j < 4; ++j)
    {
        oscSin -= oscStep * oscCos;
        oscCos += oscStep * oscSin;
        gain[j] = 0.5f - 0.5f * oscCos;
    }
    g.oscSin = oscSin;
    g.oscCos = oscCos;
}
} // namespace

template <int Mode>
void ShiftModule::processGroups (int first, int n) noexcept
{
    // Mode 1 keeps what a run left pending while its groups go through the same filter pair
    // and read none of it: their own samples join it, and the next run takes all up beside its
    // reads. Only runs of mode 1 leave anything pending.
    if constexpr (Mode != 1)
        flushFeedback();
    const int length = lineLength;
    const int lengthMinus4 = length - 4;
    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];
    const float* xl = in[0] + first * s0;
    const float* xr = in[1] + first * s1;
    const float* delay = in[2] + first * s2;
    const float* shift = in[3] + first * s3;
    const float* feedback = in[4] + first * s4;
    const float* modulation = in[5] + first * s5;

    // Locals for the block, as in processMode().
    Grain a = grainA, b = grainB;
    int countA = countdownA, countB = countdownB;
    OnePole fUpLeft = upLeft, fUpRight = upRight, fDownLeft = downLeft, fDownRight = downRight;
    float* yl = outLeft;
    float* yr = outRight;
    int zeroRun = echoZeroRun;
    float d = delayMs, s = shiftCents;
    int w = grainLine.getWriteIndex();
    float* const lineLeft = buffers[0];
    float* const lineRight = buffers[1];
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];

    const auto start = [this, &d, &s, &w] (Grain& g) noexcept {
        delayMs = d;
        shiftCents = s;
        Grain started = g;
        const int until = startGrainAt (started, w);
        g = started;
        return until;
    };
    // What is pending goes into the grain line and its filters. Every earlier group of this call
    // joined what is pending, so the local filters have not moved on since they were taken.
    const auto flushIntoFilters = [this, &fUpLeft, &fUpRight, &fDownLeft, &fDownRight]() noexcept {
        flushFeedback();
        fUpLeft = upLeft;
        fUpRight = upRight;
        fDownLeft = downLeft;
        fDownRight = downRight;
    };

    for (int done = 0; done < n;)
    {
        // The grains' and the scheduler's course does not depend on the signal: it runs first for
        // up to four samples, keeping where each grain reads and at what gain. The group then
        // reads the lines before it writes any, so a read at sample j must not reach the slots
        // the group writes before j; the group ends before a sample whose read would.
        const int want = std::min (4, n - done);
        const int w0 = w;
        const auto reachesWritten = [w0, length, lengthMinus4] (float x, int j) noexcept {
            int offset = static_cast<int> (x) - 1 - w0;
            if (offset < 0)
                offset += length;
            return static_cast<unsigned> (offset - j) > static_cast<unsigned> (lengthMinus4 - j);
        };
        // The echo line of mode 1 is only written with zeros; a line holding only zeros reads 0
        // wherever the group reads it, since no read reaches what the group writes.
        const bool readEcho = zeroRun < length;
        const bool echoMoves = Mode != 1 || readEcho;

        LaneReads readsA, readsB, readsE;
        float gainA[4] = { 0.0f, 0.0f, 0.0f, 0.0f }, gainB[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        int soundsA[4] = { 0, 0, 0, 0 }, soundsB[4] = { 0, 0, 0, 0 };
        float shifts[4];
        // Four samples in which no grain starts or ends, changes its state or ratio, or comes near
        // the write position need neither the grains' per-sample course nor its checks.
        // Positions move on by at most 2 a sample, so a read that begins 12 slots past the
        // write position and 24 before it stays clear of the group's writes.
        const auto clear = [w0, length] (const Grain& g) noexcept {
            if (! g.isActive())
                return true;
            int offset = static_cast<int> (g.position) - 1 - w0;
            if (offset < 0)
                offset += length;
            return offset >= 12 && offset <= length - 24;
        };
        int m = 0;
        if (want == 4 && (b.isActive() || countA >= 4) && (a.isActive() || countB >= 4) && clear (a) && clear (b) &&
            keepsItsStateForFour (a) && keepsItsStateForFour (b))
        {
            float depth[4], echoAt[4];
            bool reaches = false;
            for (int j = 0; j < 4; ++j)
            {
                const float x = delay[j * s2];
                depth[j] = x >= 0.0f ? (x < longestDelayMs ? x : longestDelayMs) : 0.0f;
                echoAt[j] = 1.0f;
                if (echoMoves)
                {
                    const int wj = w0 + j < length ? w0 + j : w0 + j - length;
                    echoAt[j] = wrapIntoLine (static_cast<float> (wj) - k * depth[j]);
                    reaches = reaches || (j > 0 && reachesWritten (echoAt[j], j));
                }
            }
            if (! reaches)
            {
                for (int j = 0; j < 4; ++j)
                {
                    shifts[j] = shift[j * s3];
                    readsE.set (j, echoAt[j]);
                }
                d = depth[3];
                s = shifts[3];
                delay += 4 * s2;
                shift += 4 * s3;
                const auto lineEnd = static_cast<float> (length);
                if (a.isActive())
                {
                    advanceFour (a, lineEnd, modulation, s5, readsA, gainA);
                    soundsA[0] = soundsA[1] = soundsA[2] = soundsA[3] = -1;
                }
                else
                    for (int j = 0; j < 4; ++j)
                        readsA.set (j, 1.0f);
                if (b.isActive())
                {
                    advanceFour (b, lineEnd, modulation, s5, readsB, gainB);
                    soundsB[0] = soundsB[1] = soundsB[2] = soundsB[3] = -1;
                }
                else
                    for (int j = 0; j < 4; ++j)
                        readsB.set (j, 1.0f);
                modulation += 4 * s5;
                countA -= 4;
                countB -= 4;
                w = w0 + 4 < length ? w0 + 4 : w0 + 4 - length;
                m = 4;
            }
        }
        for (; m < want; ++m)
        {
            const float x = *delay;
            const float dj = x >= 0.0f ? (x < longestDelayMs ? x : longestDelayMs) : 0.0f;
            float q = 1.0f;
            if (echoMoves)
                q = wrapIntoLine (static_cast<float> (w) - k * dj);
            if (m > 0 &&
                ((a.isActive() && reachesWritten (a.position, m)) || (b.isActive() && reachesWritten (b.position, m)) ||
                 (echoMoves && reachesWritten (q, m))))
                break;

            d = dj;
            s = *shift;
            shifts[m] = s;
            readsE.set (m, q);
            const float modValue = *modulation;
            delay += s2;
            shift += s3;
            modulation += s5;

            // An idle grain reads a harmless position, and its sample is then dropped.
            if (a.isActive())
            {
                readsA.set (m, a.position);
                gainA[m] = a.advance (modValue);
                soundsA[m] = -1;
            }
            else
                readsA.set (m, 1.0f);
            if (b.isActive())
            {
                readsB.set (m, b.position);
                gainB[m] = b.advance (modValue);
                soundsB[m] = -1;
            }
            else
                readsB.set (m, 1.0f);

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

            if (++w >= length)
                w -= length;
        }
        for (int j = m; j < 4; ++j)
        {
            readsA.set (j, 1.0f);
            readsB.set (j, 1.0f);
            readsE.set (j, 1.0f);
        }

        // What is pending is not yet in the grain line: a read that would reach it puts it there.
        if (Mode == 1 && pending.left != nullptr)
        {
            const int pendingFrom = pending.w0, pendingCount = pending.count;
            const auto reachesPending = [pendingFrom, pendingCount, length] (float x) noexcept {
                int offset = static_cast<int> (x) - 1 - pendingFrom;
                if (offset < 0)
                    offset += length;
                return offset < pendingCount || offset > length - 4;
            };
            bool reaches = false;
            for (int j = 0; j < m; ++j)
                reaches = reaches || (soundsA[j] != 0 && reachesPending (readsA.position[j])) ||
                    (soundsB[j] != 0 && reachesPending (readsB.position[j]));
            if (reaches)
                flushIntoFilters();
        }

        // The reads. A grain that does not sound adds exactly 0, as on the one-sample path.
        const auto grain = [this] (const LaneReads& reads, const float* gain, const int* sounds, __m128& outL,
                                   __m128& outR) noexcept {
            if ((sounds[0] | sounds[1] | sounds[2] | sounds[3]) == 0)
            {
                outL = outR = _mm_setzero_ps();
                return;
            }
            readLanes (grainLine, buffers[0], buffers[1], reads, outL, outR);
            const __m128 h = _mm_setr_ps (gain[0], gain[1], gain[2], gain[3]);
            const __m128 on = _mm_castsi128_ps (_mm_setr_epi32 (sounds[0], sounds[1], sounds[2], sounds[3]));
            outL = _mm_and_ps (_mm_mul_ps (outL, h), on);
            outR = _mm_and_ps (_mm_mul_ps (outR, h), on);
        };
        __m128 aL, aR, bL, bR, eL, eR;
        grain (readsA, gainA, soundsA, aL, aR);
        grain (readsB, gainB, soundsB, bL, bR);
        if (readEcho)
            readLanes (echoLine, echoLeft, echoRight, readsE, eL, eR);
        else
            eL = eR = _mm_set1_ps (1.0e-8f);

        alignas (16) float mixL[4], mixR[4], echoInL[4], echoInR[4];
        if constexpr (Mode == 2)
        {
            _mm_store_ps (mixL, _mm_add_ps (aL, bL));
            _mm_store_ps (mixR, _mm_add_ps (aR, bR));
        }
        else
        {
            _mm_store_ps (mixL, _mm_add_ps (_mm_add_ps (eL, aL), bL));
            _mm_store_ps (mixR, _mm_add_ps (_mm_add_ps (eR, aR), bR));
        }
        _mm_store_ps (echoInL, eL);
        _mm_store_ps (echoInR, eR);

        // What the lines take and the output, sample by sample. Zeros written over an echo line
        // of zeros change nothing a read can tell (see processRun()), and its slots are long out
        // of the caches, so mode 1 skips them then.
        const bool echoWrites = Mode != 1 || zeroRun < length;
        bool joinPending = false;
        if (Mode == 1 && pending.left != nullptr)
        {
            const bool up = pending.left == &upLeft;
            joinPending = pending.count + m <= pendingCapacity;
            for (int j = 0; j < m; ++j)
                joinPending = joinPending && (up ? shifts[j] >= 1.0f : shifts[j] <= -1.0f);
            if (! joinPending)
                flushIntoFilters();
        }
        for (int j = 0; j < m; ++j)
        {
            const float g = *feedback;
            const float inLeft = *xl;
            const float inRight = *xr;
            xl += s0;
            xr += s1;
            feedback += s4;
            float outL, outR, grainL, grainR, echoL, echoR;
            if constexpr (Mode == 0)
            {
                outL = mixL[j];
                outR = mixR[j];
                grainL = inLeft;
                grainR = inRight;
                echoL = g * outL;
                echoR = g * outR;
            }
            else if constexpr (Mode == 1)
            {
                outL = mixL[j];
                outR = mixR[j];
                float vL = inLeft + g * outL;
                float vR = inRight + g * outR;
                echoL = 0.0f;
                echoR = 0.0f;
                if (joinPending)
                {
                    const int at = pending.count + j;
                    pending.valuesLeft[at] = pending.left->premix (vL, pending.lastLeft);
                    pending.valuesRight[at] = pending.right->premix (vR, pending.lastRight);
                    pending.lastLeft = vL;
                    pending.lastRight = vR;
                    if (echoWrites)
                    {
                        echoLeft[w0 + j < length ? w0 + j : w0 + j - length] = echoL;
                        echoRight[w0 + j < length ? w0 + j : w0 + j - length] = echoR;
                    }
                    *yl++ = outL;
                    *yr++ = outR;
                    continue;
                }
                if (shifts[j] >= 1.0f)
                {
                    vL = fUpLeft.run (vL);
                    vR = fUpRight.run (vR);
                }
                else if (shifts[j] <= -1.0f)
                {
                    vL = fDownLeft.run (vL);
                    vR = fDownRight.run (vR);
                }
                grainL = vL;
                grainR = vR;
            }
            else
            {
                outL = echoInL[j];
                outR = echoInR[j];
                grainL = inLeft;
                grainR = inRight;
                echoL = mixL[j] + g * outL;
                echoR = mixR[j] + g * outR;
            }
            if constexpr (Mode != 1)
                zeroRun = echoL == 0.0f && echoR == 0.0f ? std::min (zeroRun + 1, length) : 0;
            lineLeft[w0 + j < length ? w0 + j : w0 + j - length] = grainL;
            lineRight[w0 + j < length ? w0 + j : w0 + j - length] = grainR;
            if (echoWrites)
            {
                echoLeft[w0 + j < length ? w0 + j : w0 + j - length] = echoL;
                echoRight[w0 + j < length ? w0 + j : w0 + j - length] = echoR;
            }
            *yl++ = outL;
            *yr++ = outR;
        }
        if constexpr (Mode == 1)
        {
            zeroRun = std::min (zeroRun + m, length);
            if (joinPending)
                pending.count += m;
        }
        done += m;
    }

    grainLine.setWriteIndexFilled (w);
    echoLine.setWriteIndexFilled (w);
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
namespace
{
// Both channels of a filled line at the four positions x, plus the tiny offset.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
readFour (const ShiftModule::Line& line, const float* left, const float* right, __m128 x, __m128& outLeft,
          __m128& outRight) noexcept
{
    LaneReads reads;
    _mm_storeu_ps (reads.position, x);
    readLanes (line, left, right, reads, outLeft, outRight);
}

// The envelope gains of four samples from the cosines of a fading grain's oscillator, as
// Grain::advance() forms them; a holding grain's gains are 1.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline __m128
fadeGains (bool fading, __m128 cosines) noexcept
{
    if (! fading)
        return _mm_set1_ps (1.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    return _mm_sub_ps (half, _mm_mul_ps (half, cosines));
}

// Where the grains of a group of four samples read and their fade oscillators' cosines.
struct CourseGroup
{
    __m128 posA, cosA, posB, cosB;
};

// Both grains' course over a run, side by side in the lanes of SSE vectors: where each reads
// and at what gain, every lane's steps those of Grain::advance(). An idle grain's lanes read
// a harmless position and are not stored. Stepped four samples at a time beside the reads, so
// that the chains of dependent steps (positions, times, fade oscillators) overlap with each
// other, with the feedback filters' and with the reads' work. While neither grain fades (Fades
// false) the oscillators are left as they are: holding grains' gains are 1 whatever they hold,
// and their chain would only lengthen the loop.
template <bool Fades, bool Wraps = true>
struct PairCourse
{
    using Grain = ShiftModule::Grain;
    // Without wrapping, the run's reads of the grains all lie in [1, the line's end - 16), and
    // those of a group of four samples within a span of 7.
    static constexpr bool wraps = Wraps;

    __m128 state;                    // position A, position B, time A, time B
    __m128 step;                     // ratio A, ratio B, ms per sample A, B
    __m128 wrapAt;                   // the line's length for the positions; never for the times
    __m128 sines, cosines, oscSteps; // A and B in lanes 0 and 1
    float ratioA, ratioB, msA, msB;
    int countdownA, countdownB; // samples until a modulated grain takes its next ratio
    bool modulatedA, modulatedB;
    int count;
    // The ratios the countdowns take in the run, worked out ahead of it (A's first, then B's):
    // the loop only picks them, and its chains need not wait for the powers of two.
    static constexpr int mostDue = 4;
    alignas (16) float dueRatios[2 * mostDue];
    int nextA = 0, nextB = mostDue;

    static bool modulated (const Grain* g) noexcept
    {
        return g != nullptr && ! (std::fabs (g->modDepthCents) <= noDepth);
    }

    PairCourse (const Grain* a, const Grain* b, float lineEnd, const float* modulationFrom, int modulationStride,
                int n) noexcept
        : modulatedA (modulated (a)), modulatedB (modulated (b)), count (n)
    {
        const auto ratio = [] (const Grain* g) noexcept {
            return g == nullptr ? 0.0f : (modulated (g) ? g->modRatio : g->currentRatio);
        };
        ratioA = ratio (a);
        ratioB = ratio (b);
        msA = a != nullptr ? a->msPerSample : 0.0f;
        msB = b != nullptr ? b->msPerSample : 0.0f;
        step = _mm_setr_ps (ratioA, ratioB, msA, msB);
        state = _mm_setr_ps (a != nullptr ? a->position : 1.0f, b != nullptr ? b->position : 1.0f,
                             a != nullptr ? a->elapsedMs : 0.0f, b != nullptr ? b->elapsedMs : 0.0f);
        const float never = std::numeric_limits<float>::infinity();
        wrapAt = _mm_setr_ps (lineEnd, lineEnd, never, never);
        sines = _mm_setr_ps (a != nullptr ? a->oscSin : 0.0f, b != nullptr ? b->oscSin : 0.0f, 0.0f, 0.0f);
        cosines = _mm_setr_ps (a != nullptr ? a->oscCos : 1.0f, b != nullptr ? b->oscCos : 1.0f, 1.0f, 1.0f);
        oscSteps = _mm_setr_ps (a != nullptr ? a->oscStep : 0.0f, b != nullptr ? b->oscStep : 0.0f, 0.0f, 0.0f);
        countdownA = modulatedA ? a->modCountdown : std::numeric_limits<int>::max();
        countdownB = modulatedB ? b->modCountdown : std::numeric_limits<int>::max();

        // A countdown of c takes its next ratio at sample c - 1 (at once when c <= 1), then
        // every 32 samples, from the shift at that sample.
        // Most runs are shorter than 64 samples, so that each grain takes at most two ratios and
        // both grains' fit one vector: B's then start at lane 2, and one set of powers serves.
        const auto dueCount = [n] (bool modulated, int countdown) noexcept {
            return modulated ? std::max (n - std::max (countdown - 1, 0) + 31, 0) / 32 : 0;
        };
        const int dueA = dueCount (modulatedA, countdownA), dueB = dueCount (modulatedB, countdownB);
        if (dueA + dueB == 0)
            return;
        if (dueA <= 2 && dueB <= 2)
            nextB = 2;
        alignas (16) float cents[2 * mostDue] = {};
        const auto due = [&cents, modulationFrom, modulationStride, n] (int countdown, float depth, float shift,
                                                                        int lane) noexcept {
            for (int j = std::max (countdown - 1, 0); j < n; j += 32)
                cents[lane++] = depth * modulationFrom[j * modulationStride] + shift;
        };
        if (modulatedA)
            due (countdownA, a->modDepthCents, a->shiftCents, 0);
        if (modulatedB)
            due (countdownB, b->modDepthCents, b->shiftCents, nextB);
        _mm_store_ps (dueRatios, ratioOfLanes (_mm_load_ps (cents)));
        if (nextB + dueB > 4)
            _mm_store_ps (dueRatios + 4, ratioOfLanes (_mm_load_ps (cents + 4)));
    }

    // One sample: where it reads (in the state's lanes) and the cosines after the step.
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    one (__m128& read, __m128& cosine) noexcept
    {
        read = state;
        state = _mm_add_ps (state, step);
        if constexpr (Wraps)
        {
            const __m128 past = _mm_cmpge_ps (state, wrapAt);
            if (_mm_movemask_ps (past) != 0)
                state = _mm_sub_ps (state, _mm_and_ps (past, wrapAt));
        }
        if constexpr (Fades)
        {
            sines = _mm_sub_ps (sines, _mm_mul_ps (oscSteps, cosines));
            cosines = _mm_add_ps (cosines, _mm_mul_ps (oscSteps, sines));
        }
        cosine = cosines;
    }

    // one() after the countdowns' step, as Grain::advance() takes its ratios.
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    counted (__m128& read, __m128& cosine) noexcept
    {
        bool changed = false;
        if (modulatedA && --countdownA <= 0)
        {
            countdownA = 32;
            ratioA = dueRatios[nextA++];
            changed = true;
        }
        if (modulatedB && --countdownB <= 0)
        {
            countdownB = 32;
            ratioB = dueRatios[nextB++];
            changed = true;
        }
        if (changed)
            step = _mm_setr_ps (ratioA, ratioB, msA, msB);
        one (read, cosine);
    }

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    step4 (int j, CourseGroup& group) noexcept
    {
        __m128 p0, p1, p2, p3, c0, c1, c2, c3;
        if (j + 4 <= count && countdownA > 4 && countdownB > 4)
        {
            // No countdown reaches its next ratio here.
            countdownA -= modulatedA ? 4 : 0;
            countdownB -= modulatedB ? 4 : 0;
            one (p0, c0);
            one (p1, c1);
            one (p2, c2);
            one (p3, c3);
        }
        else if (j + 4 <= count)
        {
            // A countdown ends in the group: four steps in registers rather than the arrays below.
            counted (p0, c0);
            counted (p1, c1);
            counted (p2, c2);
            counted (p3, c3);
        }
        else
        {
            __m128 p[4], c[4];
            for (int k = 0; k < 4; ++k)
            {
                p[k] = c[k] = _mm_set1_ps (1.0f);
                if (j + k < count)
                    counted (p[k], c[k]);
            }
            p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
            c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
        }
        const __m128 p01 = _mm_unpacklo_ps (p0, p1), p23 = _mm_unpacklo_ps (p2, p3);
        const __m128 c01 = _mm_unpacklo_ps (c0, c1), c23 = _mm_unpacklo_ps (c2, c3);
        group.posA = _mm_movelh_ps (p01, p23);
        group.posB = _mm_movehl_ps (p23, p01);
        group.cosA = _mm_movelh_ps (c01, c23);
        group.cosB = _mm_movehl_ps (c23, c01);
    }

    void store (Grain* g, int lane, bool fading) const noexcept
    {
        alignas (16) float s[4], sine[4], cosine[4];
        _mm_store_ps (s, state);
        _mm_store_ps (sine, sines);
        _mm_store_ps (cosine, cosines);
        g->position = s[lane];
        g->elapsedMs = s[lane + 2];
        if (fading)
        {
            g->oscSin = sine[lane];
            g->oscCos = cosine[lane];
        }
        if (lane == 0 ? modulatedA : modulatedB)
        {
            g->modRatio = lane == 0 ? ratioA : ratioB;
            g->modCountdown = lane == 0 ? countdownA : countdownB;
        }
    }
};

// What a previous mode-1 run left for the grain line, taken up beside a run's reads: the
// feedback filters' input terms are summed already (OnePole::premix()), so the steps left here
// are the filters' chains of dependent steps, which the reads' work hides. Both channels step
// side by side in the low two lanes of one vector, each lane the steps of OnePole::runPremixed().
struct ReadsFeed
{
    __m128 b1, y1; // left in lane 0, right in lane 1; lanes 2 and 3 carry nothing of use
    const float* premixedLeft;
    const float* premixedRight;
    float* lineLeft;
    float* lineRight;
    int start, wrap, count;
    int perGroup; // samples taken up beside each group of four reads

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    take (int from, int to) noexcept
    {
        // The rule: four samples a group, all before the lines' end, in straight-line code whose
        // loads and stores take four samples of a channel at once; other counts before the
        // lines' end need no choice of slot either.
        if (to <= wrap)
        {
            float* const left = lineLeft + start;
            float* const right = lineRight + start;
            if (to - from == 4)
            {
                const __m128 inLeft = _mm_loadu_ps (premixedLeft + from);
                const __m128 inRight = _mm_loadu_ps (premixedRight + from);
                const __m128 in01 = _mm_unpacklo_ps (inLeft, inRight); // left 0, right 0, left 1, right 1
                const __m128 in23 = _mm_unpackhi_ps (inLeft, inRight);
                const __m128 y0 = step (in01);
                const __m128 y1s = step (_mm_movehl_ps (in01, in01));
                const __m128 y2 = step (in23);
                const __m128 y3 = step (_mm_movehl_ps (in23, in23));
                const __m128 y01 = _mm_unpacklo_ps (y0, y1s); // left 0, left 1, right 0, right 1
                const __m128 y23 = _mm_unpacklo_ps (y2, y3);
                _mm_storeu_ps (left + from, _mm_movelh_ps (y01, y23));
                _mm_storeu_ps (right + from, _mm_movehl_ps (y23, y01));
                return;
            }
            for (int j = from; j < to; ++j)
                one (j, left[j], right[j]);
            return;
        }
        to = std::min (to, count);
        for (int j = from; j < to; ++j)
        {
            const int slot = j < wrap ? start + j : j - wrap;
            one (j, lineLeft[slot], lineRight[slot]);
        }
    }

    // One step of both filters from their premixed inputs in the low two lanes; returns the
    // outputs there.
# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    __m128
    step (__m128 premixed) noexcept
    {
        const __m128 y = _mm_add_ps (premixed, _mm_mul_ps (b1, y1));
        y1 = _mm_add_ps (y, _mm_set1_ps (1.0e-8f));
        return y;
    }

# if defined(__GNUC__)
    __attribute__ ((always_inline))
# endif
    void
    one (int j, float& toLeft, float& toRight) noexcept
    {
        const __m128 y = step (_mm_unpacklo_ps (_mm_load_ss (premixedLeft + j), _mm_load_ss (premixedRight + j)));
        _mm_store_ss (&toLeft, y);
        _mm_store_ss (&toRight, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }
};

// What the reads of a run take and give.
struct RunReads
{
    const ShiftModule::Line* grainLine;
    const ShiftModule::Line* echoLine;
    const float* grainLeft;
    const float* grainRight;
    const float* echoLeft;
    const float* echoRight;
    bool activeA, activeB, readEcho;
    int padded;
    const float* posE;
    bool fadingA, fadingB;
    float* mixL;
    float* mixR;
    float* echoL;
    float* echoR;
    ReadsFeed* feed; // null when nothing is taken up beside the reads
    // The groups before sample whole store the output (the echo in mode 2, else the sum) straight
    // into outL and outR instead of the arrays.
    float* outL;
    float* outR;
    int whole;

    float* to (float* array, float* out, int j) const noexcept { return j < whole ? out + j : array + j; }
};

// The reads of a run, four samples at a time, each group after its grains' course. An idle grain
// adds exactly 0, as on the one-sample path. Mode 2 keeps the grains' sum and the echo apart; the
// other modes sum all three.
template <bool Apart, typename Steps>
void readRun (const RunReads& reads, Steps& courses) noexcept
{
    // A local copy: the stores of the loop could otherwise change any of its fields, which would
    // then be loaded again after each.
    const RunReads run = reads;
    ReadsFeed feed {};
    if (run.feed != nullptr)
        feed = *run.feed;
    // A local copy, whose state stays in registers.
    Steps steps = courses;
    for (int j = 0, k = 0; j < run.padded; j += 4, k += feed.perGroup)
    {
        CourseGroup group;
        steps.step4 (j, group);
        feed.take (k, k + feed.perGroup);
        __m128 aL = _mm_setzero_ps(), aR = _mm_setzero_ps(), bL = _mm_setzero_ps(), bR = _mm_setzero_ps();
        __m128 eL = _mm_set1_ps (1.0e-8f), eR = eL;
        if (run.activeA)
        {
            readFour (*run.grainLine, run.grainLeft, run.grainRight, group.posA, aL, aR);
            const __m128 h = fadeGains (run.fadingA, group.cosA);
            aL = _mm_mul_ps (aL, h);
            aR = _mm_mul_ps (aR, h);
        }
        if (run.activeB)
        {
            readFour (*run.grainLine, run.grainLeft, run.grainRight, group.posB, bL, bR);
            const __m128 h = fadeGains (run.fadingB, group.cosB);
            bL = _mm_mul_ps (bL, h);
            bR = _mm_mul_ps (bR, h);
        }
        if (run.readEcho)
            readFour (*run.echoLine, run.echoLeft, run.echoRight, _mm_load_ps (run.posE + j), eL, eR);
        if constexpr (Apart)
        {
            _mm_store_ps (run.mixL + j, _mm_add_ps (aL, bL));
            _mm_store_ps (run.mixR + j, _mm_add_ps (aR, bR));
            _mm_storeu_ps (run.to (run.echoL, run.outL, j), eL);
            _mm_storeu_ps (run.to (run.echoR, run.outR, j), eR);
        }
        else
        {
            _mm_storeu_ps (run.to (run.mixL, run.outL, j), _mm_add_ps (_mm_add_ps (eL, aL), bL));
            _mm_storeu_ps (run.to (run.mixR, run.outR, j), _mm_add_ps (_mm_add_ps (eR, aR), bR));
        }
    }
    if (run.feed != nullptr)
        *run.feed = feed;
    courses = steps;
}

# if defined(__GNUC__) && defined(__x86_64__)
#  define SHIFT_MODULE_WIDE_READS 1
// readRun() with both channels of four samples in the eight lanes of one AVX vector, the same
// operations lane by lane.
__attribute__ ((target ("avx2"), always_inline)) inline __m256 hermiteWide (__m256 t, __m256 ym1, __m256 y0, __m256 y1,
                                                                            __m256 y2) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f);
    const __m256 c1 = _mm256_mul_ps (half, _mm256_sub_ps (y1, ym1));
    const __m256 c3 = _mm256_add_ps (_mm256_mul_ps (half, _mm256_sub_ps (y2, ym1)),
                                     _mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (y0, y1)));
    const __m256 c2 = _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (ym1, y0), c1), c3);
    const __m256 inner = _mm256_add_ps (c2, _mm256_mul_ps (t, c3));
    const __m256 middle = _mm256_add_ps (c1, _mm256_mul_ps (t, inner));
    return _mm256_add_ps (y0, _mm256_mul_ps (t, middle));
}

// The four samples around index k of both channels, left in the low lanes.
__attribute__ ((target ("avx2"), always_inline)) inline __m256 pairWide (const float* left, const float* right,
                                                                         int k) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (left + k - 1)), _mm_loadu_ps (right + k - 1), 1);
}

// Inside says that the positions are known to lie inside the tables (see PairCourse::wraps).
template <bool Inside = false>
__attribute__ ((target ("avx2"), always_inline)) inline __m256
readFourWide (const ShiftModule::Line& line, const float* left, const float* right, __m128 x) noexcept
{
    const __m256 tiny = _mm256_set1_ps (1.0e-8f);
    const __m128i i = _mm_cvttps_epi32 (x);
    if (Inside ||
        _mm_movemask_epi8 (_mm_or_si128 (_mm_cmplt_epi32 (i, _mm_set1_epi32 (1)),
                                         _mm_cmpgt_epi32 (i, _mm_set1_epi32 (line.getCapacity() - 3)))) == 0)
    {
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        // The reads move on through the tables by up to two samples a sample, and the lines are
        // far larger than the caches: what the reads reach a few runs later is fetched now. A
        // prefetch never faults, so past the tables' ends it does no harm.
        constexpr std::uintptr_t ahead = 2048;
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (left + index[0]) + ahead),
                      _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (right + index[0]) + ahead),
                      _MM_HINT_T0);
        const __m256 r0 = pairWide (left, right, index[0]), r1 = pairWide (left, right, index[1]);
        const __m256 r2 = pairWide (left, right, index[2]), r3 = pairWide (left, right, index[3]);
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps (r2, r3), t3 = _mm256_unpackhi_ps (r2, r3);
        const __m256 ym1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 y0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 y1 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 y2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 tt = _mm256_insertf128_ps (_mm256_castps128_ps256 (t), t, 1);
        return _mm256_add_ps (hermiteWide (tt, ym1, y0, y1, y2), tiny);
    }
    float pos[4], l[4], r[4];
    _mm_storeu_ps (pos, x);
    for (int lane = 0; lane < 4; ++lane)
        line.readStereoWrappedFilled (pos[lane], l[lane], r[lane]);
    return _mm256_add_ps (_mm256_setr_ps (l[0], l[1], l[2], l[3], r[0], r[1], r[2], r[3]), tiny);
}

template <bool Apart, typename Steps>
__attribute__ ((target ("avx2"))) void readRunWide (const RunReads& reads, Steps& courses) noexcept
{
    // A local copy: the stores of the loop could otherwise change any of its fields, which would
    // then be loaded again after each.
    const RunReads run = reads;
    ReadsFeed feed {};
    if (run.feed != nullptr)
        feed = *run.feed;
    // A local copy, whose state stays in registers.
    Steps steps = courses;
    for (int j = 0, k = 0; j < run.padded; j += 4, k += feed.perGroup)
    {
        CourseGroup group;
        steps.step4 (j, group);
        feed.take (k, k + feed.perGroup);
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps(), e = _mm256_set1_ps (1.0e-8f);
        if (run.activeA)
        {
            const __m128 h = fadeGains (run.fadingA, group.cosA);
            a = _mm256_mul_ps (readFourWide<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posA),
                               _mm256_insertf128_ps (_mm256_castps128_ps256 (h), h, 1));
        }
        if (run.activeB)
        {
            const __m128 h = fadeGains (run.fadingB, group.cosB);
            b = _mm256_mul_ps (readFourWide<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posB),
                               _mm256_insertf128_ps (_mm256_castps128_ps256 (h), h, 1));
        }
        if (run.readEcho)
            e = readFourWide (*run.echoLine, run.echoLeft, run.echoRight, _mm_load_ps (run.posE + j));
        __m256 mix;
        if constexpr (Apart)
        {
            mix = _mm256_add_ps (a, b);
            _mm_storeu_ps (run.to (run.echoL, run.outL, j), _mm256_castps256_ps128 (e));
            _mm_storeu_ps (run.to (run.echoR, run.outR, j), _mm256_extractf128_ps (e, 1));
        }
        else
            mix = _mm256_add_ps (_mm256_add_ps (e, a), b);
        if constexpr (Apart)
        {
            _mm_store_ps (run.mixL + j, _mm256_castps256_ps128 (mix));
            _mm_store_ps (run.mixR + j, _mm256_extractf128_ps (mix, 1));
        }
        else
        {
            _mm_storeu_ps (run.to (run.mixL, run.outL, j), _mm256_castps256_ps128 (mix));
            _mm_storeu_ps (run.to (run.mixR, run.outR, j), _mm256_extractf128_ps (mix, 1));
        }
    }
    if (run.feed != nullptr)
        *run.feed = feed;
    courses = steps;
}

// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#  pragma GCC diagnostic ignored "-Wuninitialized"
// readRunWide() with each channel's samples for four positions taken from one 16-sample window
// by two-table permutes instead of four loads and a transpose; the same operations lane by lane.
// Positions whose samples do not all lie in the window starting one before the first of them
// are read as readRunWide() reads them.
// The samples of both windows at the offsets plus step (left for the low four lanes, right for
// the next four).
__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline __m256
windowTap (__m512 windowLeft, __m512 windowRight, __m256i offsets, __m256i step) noexcept
{
    const __m512i taps = _mm512_castsi256_si512 (_mm256_add_epi32 (offsets, step));
    return _mm512_castps512_ps256 (_mm512_permutex2var_ps (windowLeft, taps, windowRight));
}

// Inside says that the positions are known to lie in the window (see PairCourse::wraps), so
// that they need no checks.
template <bool Inside = false>
__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline __m256
readFourWindow (const ShiftModule::Line& line, const float* left, const float* right, __m128 x) noexcept
{
    const __m128i i = _mm_cvttps_epi32 (x);
    const int first = _mm_cvtsi128_si32 (i);
    const __m128i offset = _mm_sub_epi32 (i, _mm_set1_epi32 (first));
    // Each position's four samples, from window slot offset to offset + 3, must lie in the
    // window's 16; a position behind the first (it wrapped) gives a huge unsigned offset.
    if (Inside ||
        (first >= 1 && first <= line.getCapacity() - 15 && _mm_cmpgt_epu32_mask (offset, _mm_set1_epi32 (12)) == 0))
    {
        const __m512 windowLeft = _mm512_loadu_ps (left + first - 1);
        const __m512 windowRight = _mm512_loadu_ps (right + first - 1);
        constexpr std::uintptr_t ahead = 2048;
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (left + first) + ahead),
                      _MM_HINT_T0);
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (right + first) + ahead),
                      _MM_HINT_T0);
        // Left in the low four lanes (indices 0 to 15 pick from the left window), right in the
        // next four (16 to 31 from the right one); the upper eight indices pick lanes that are
        // not used. The steps to each tap are constants of their own, which the additions take
        // from memory, rather than splats built anew for every read.
        const __m256i offsets = _mm256_broadcastsi128_si256 (offset);
        const __m256 ym1 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (0, 0, 0, 0, 16, 16, 16, 16));
        const __m256 y0 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (1, 1, 1, 1, 17, 17, 17, 17));
        const __m256 y1 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (2, 2, 2, 2, 18, 18, 18, 18));
        const __m256 y2 = windowTap (windowLeft, windowRight, offsets, _mm256_setr_epi32 (3, 3, 3, 3, 19, 19, 19, 19));
        const __m128 t = _mm_sub_ps (x, _mm_cvtepi32_ps (i));
        const __m256 tt = _mm256_insertf128_ps (_mm256_castps128_ps256 (t), t, 1);
        return _mm256_add_ps (hermiteWide (tt, ym1, y0, y1, y2), _mm256_set1_ps (1.0e-8f));
    }
    return readFourWide (line, left, right, x);
}

__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline __m512
hermiteWindows (__m512 t, __m512 ym1, __m512 y0, __m512 y1, __m512 y2) noexcept
{
    const __m512 half = _mm512_set1_ps (0.5f);
    const __m512 c1 = _mm512_mul_ps (half, _mm512_sub_ps (y1, ym1));
    const __m512 c3 = _mm512_add_ps (_mm512_mul_ps (half, _mm512_sub_ps (y2, ym1)),
                                     _mm512_mul_ps (_mm512_set1_ps (1.5f), _mm512_sub_ps (y0, y1)));
    const __m512 c2 = _mm512_sub_ps (_mm512_add_ps (_mm512_sub_ps (ym1, y0), c1), c3);
    const __m512 inner = _mm512_add_ps (c2, _mm512_mul_ps (t, c3));
    const __m512 middle = _mm512_add_ps (c1, _mm512_mul_ps (t, inner));
    return _mm512_add_ps (y0, _mm512_mul_ps (t, middle));
}

// Both grains' reads of a group, when both sound and neither reaches the lines' ends in the run
// (PairCourse::wraps false), times their gains: each grain's taps come from its own windows as
// in readFourWindow(), and the interpolation and the gains of both go in the two halves of
// AVX-512 vectors, lane by lane the same operations. Each permute picks two taps of one grain
// (both channels), so that four permutes and four block shuffles give the four taps of both.
__attribute__ ((target ("avx512f,avx512vl"), always_inline)) inline void
readPairWindows (const float* left, const float* right, __m128 xA, __m128 xB, __m128 hA, __m128 hB, __m256& a,
                 __m256& b) noexcept
{
    const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (xA), xB, 1);
    const __m256i i = _mm256_cvttps_epi32 (x);
    const int firstA = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (i));
    const int firstB = _mm_cvtsi128_si32 (_mm256_extracti128_si256 (i, 1));
    // Each grain's offsets from its first position, A's in the low four lanes, B's in the next.
    const __m512i offsets = _mm512_castsi256_si512 (_mm256_sub_epi32 (i, _mm256_shuffle_epi32 (i, 0)));
    const __m512i offsetsA = _mm512_shuffle_i32x4 (offsets, offsets, _MM_SHUFFLE (0, 0, 0, 0));
    const __m512i offsetsB = _mm512_shuffle_i32x4 (offsets, offsets, _MM_SHUFFLE (1, 1, 1, 1));
    const __m512 leftA = _mm512_loadu_ps (left + firstA - 1), rightA = _mm512_loadu_ps (right + firstA - 1);
    const __m512 leftB = _mm512_loadu_ps (left + firstB - 1), rightB = _mm512_loadu_ps (right + firstB - 1);
    constexpr std::uintptr_t ahead = 2048;
    for (const float* table : { left + firstA, right + firstA, left + firstB, right + firstB })
        _mm_prefetch (reinterpret_cast<const char*> (reinterpret_cast<std::uintptr_t> (table) + ahead), _MM_HINT_T0);
    // Taps 0 and 1 (left, right, left, right), then taps 2 and 3.
    const __m512i first = _mm512_setr_epi32 (0, 0, 0, 0, 16, 16, 16, 16, 1, 1, 1, 1, 17, 17, 17, 17);
    const __m512i second = _mm512_setr_epi32 (2, 2, 2, 2, 18, 18, 18, 18, 3, 3, 3, 3, 19, 19, 19, 19);
    const __m512 firstA01 = _mm512_permutex2var_ps (leftA, _mm512_add_epi32 (offsetsA, first), rightA);
    const __m512 firstA23 = _mm512_permutex2var_ps (leftA, _mm512_add_epi32 (offsetsA, second), rightA);
    const __m512 firstB01 = _mm512_permutex2var_ps (leftB, _mm512_add_epi32 (offsetsB, first), rightB);
    const __m512 firstB23 = _mm512_permutex2var_ps (leftB, _mm512_add_epi32 (offsetsB, second), rightB);
    // Each tap of A in the lower eight lanes and of B in the upper eight.
    const __m512 ym1 = _mm512_shuffle_f32x4 (firstA01, firstB01, _MM_SHUFFLE (1, 0, 1, 0));
    const __m512 y0 = _mm512_shuffle_f32x4 (firstA01, firstB01, _MM_SHUFFLE (3, 2, 3, 2));
    const __m512 y1 = _mm512_shuffle_f32x4 (firstA23, firstB23, _MM_SHUFFLE (1, 0, 1, 0));
    const __m512 y2 = _mm512_shuffle_f32x4 (firstA23, firstB23, _MM_SHUFFLE (3, 2, 3, 2));
    const __m512 fractions = _mm512_castps256_ps512 (_mm256_sub_ps (x, _mm256_cvtepi32_ps (i)));
    const __m512 t = _mm512_shuffle_f32x4 (fractions, fractions, _MM_SHUFFLE (1, 1, 0, 0));
    const __m512 h = _mm512_castps256_ps512 (_mm256_insertf128_ps (_mm256_castps128_ps256 (hA), hB, 1));
    const __m512 gains = _mm512_shuffle_f32x4 (h, h, _MM_SHUFFLE (1, 1, 0, 0));
    const __m512 both =
        _mm512_mul_ps (_mm512_add_ps (hermiteWindows (t, ym1, y0, y1, y2), _mm512_set1_ps (1.0e-8f)), gains);
    a = _mm512_castps512_ps256 (both);
    b = _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (both), 1));
}

template <bool Apart, bool Pair, typename Steps>
__attribute__ ((target ("avx512f,avx512vl"))) void readRunWindowsWith (const RunReads& reads, Steps& courses) noexcept
{
    // A local copy: the stores of the loop could otherwise change any of its fields, which would
    // then be loaded again after each.
    const RunReads run = reads;
    ReadsFeed feed {};
    if (run.feed != nullptr)
        feed = *run.feed;
    // A local copy, whose state stays in registers.
    Steps steps = courses;
    for (int j = 0, k = 0; j < run.padded; j += 4, k += feed.perGroup)
    {
        CourseGroup group;
        steps.step4 (j, group);
        feed.take (k, k + feed.perGroup);
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps(), e = _mm256_set1_ps (1.0e-8f);
        if constexpr (Pair)
            readPairWindows (run.grainLeft, run.grainRight, group.posA, group.posB, fadeGains (run.fadingA, group.cosA),
                             fadeGains (run.fadingB, group.cosB), a, b);
        if (! Pair && run.activeA)
        {
            const __m128 h = fadeGains (run.fadingA, group.cosA);
            a = _mm256_mul_ps (
                readFourWindow<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posA),
                _mm256_insertf128_ps (_mm256_castps128_ps256 (h), h, 1));
        }
        if (! Pair && run.activeB)
        {
            const __m128 h = fadeGains (run.fadingB, group.cosB);
            b = _mm256_mul_ps (
                readFourWindow<! Steps::wraps> (*run.grainLine, run.grainLeft, run.grainRight, group.posB),
                _mm256_insertf128_ps (_mm256_castps128_ps256 (h), h, 1));
        }
        if (run.readEcho)
            e = readFourWindow (*run.echoLine, run.echoLeft, run.echoRight, _mm_load_ps (run.posE + j));
        __m256 mix;
        if constexpr (Apart)
        {
            mix = _mm256_add_ps (a, b);
            _mm_storeu_ps (run.to (run.echoL, run.outL, j), _mm256_castps256_ps128 (e));
            _mm_storeu_ps (run.to (run.echoR, run.outR, j), _mm256_extractf128_ps (e, 1));
        }
        else
            mix = _mm256_add_ps (_mm256_add_ps (e, a), b);
        if constexpr (Apart)
        {
            _mm_store_ps (run.mixL + j, _mm256_castps256_ps128 (mix));
            _mm_store_ps (run.mixR + j, _mm256_extractf128_ps (mix, 1));
        }
        else
        {
            _mm_storeu_ps (run.to (run.mixL, run.outL, j), _mm256_castps256_ps128 (mix));
            _mm_storeu_ps (run.to (run.mixR, run.outR, j), _mm256_extractf128_ps (mix, 1));
        }
    }
    if (run.feed != nullptr)
        *run.feed = feed;
    courses = steps;
}

template <bool Apart, typename Steps>
__attribute__ ((target ("avx512f,avx512vl"))) void readRunWindows (const RunReads& reads, Steps& courses) noexcept
{
    if (! Steps::wraps && reads.activeA && reads.activeB)
        readRunWindowsWith<Apart, ! Steps::wraps> (reads, courses);
    else
        readRunWindowsWith<Apart, false> (reads, courses);
}

// The echo read positions of a run (delay input stride 0 or 1) sixteen at a time from its start,
// each lane the steps of processRun()'s four-lane loop, while all sixteen land in the line as
// they are or one line length on and none reaches what the run writes before it; returns how
// many it placed, a multiple of sixteen.
__attribute__ ((target ("avx512f"))) int echoPositionsWide (const float* delay, int delayStride, int r, int w0,
                                                            int length, float k, float longestDelayMs,
                                                            float* positions) noexcept
{
    const auto lineEnd = static_cast<float> (length);
    const __m512 kV = _mm512_set1_ps (k), endV = _mm512_set1_ps (lineEnd), zero = _mm512_setzero_ps();
    const __m512 negativeEndV = _mm512_set1_ps (-lineEnd), longest = _mm512_set1_ps (longestDelayMs);
    const __m512i lengthV = _mm512_set1_epi32 (length);
    const __m512i lanes = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int j = 0;
    for (; j + 16 <= r; j += 16)
    {
        const __m512 x = delayStride == 0 ? _mm512_set1_ps (delay[0]) : _mm512_loadu_ps (delay + j);
        const __mmask16 below = _mm512_cmp_ps_mask (x, longest, _CMP_LT_OQ);
        const __mmask16 atLeastZero = _mm512_cmp_ps_mask (x, zero, _CMP_GE_OQ);
        const __m512 depth = _mm512_maskz_mov_ps (atLeastZero, _mm512_mask_mov_ps (longest, below, x));
        __m512i wj = _mm512_add_epi32 (_mm512_set1_epi32 (w0 + j), lanes);
        wj = _mm512_mask_sub_epi32 (wj, _mm512_cmpgt_epi32_mask (wj, _mm512_set1_epi32 (length - 1)), wj, lengthV);
        const __m512 back = _mm512_sub_ps (_mm512_cvtepi32_ps (wj), _mm512_mul_ps (kV, depth));
        const __mmask16 behind =
            _mm512_cmp_ps_mask (back, zero, _CMP_LT_OQ) & _mm512_cmp_ps_mask (back, negativeEndV, _CMP_GT_OQ);
        const __mmask16 inside =
            _mm512_cmp_ps_mask (back, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask (back, endV, _CMP_LT_OQ);
        if (static_cast<__mmask16> (behind | inside) != 0xffff)
            break;
        const __m512 q = _mm512_mask_add_ps (back, behind, back, endV);
        __m512i offset = _mm512_sub_epi32 (_mm512_cvttps_epi32 (q), _mm512_set1_epi32 (w0 + 1));
        offset =
            _mm512_mask_add_epi32 (offset, _mm512_cmplt_epi32_mask (offset, _mm512_setzero_si512()), offset, lengthV);
        const __m512i jj = _mm512_add_epi32 (_mm512_set1_epi32 (j), lanes);
        __mmask16 reaching = _mm512_cmpgt_epu32_mask (_mm512_sub_epi32 (offset, jj),
                                                      _mm512_sub_epi32 (_mm512_set1_epi32 (length - 4), jj));
        if (j == 0)
            reaching = static_cast<__mmask16> (reaching & ~1u);
        if (reaching != 0)
            break;
        _mm512_storeu_ps (positions + j, q);
    }
    return j;
}
#  pragma GCC diagnostic pop
# endif
} // namespace

namespace
{
// Lane-wise loops of a run, plain and, where the processor has it, through AVX-512: each element
// is the same operations in the same order either way, so both give the same bits.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
feedbackSums (const float* in, const float* gains, const float* sum, float* to, int r) noexcept
{
    for (int j = 0; j < r; ++j)
        to[j] = in[j] + gains[j] * sum[j];
}

# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline void
products (const float* gains, const float* sum, float* to, int r) noexcept
{
    for (int j = 0; j < r; ++j)
        to[j] = gains[j] * sum[j];
}

// OnePole::premix() of each of the feedbackSums() of in, gains and sum with the one before it
// (previous before the first), without keeping the sums: each is formed again where it is the
// one before, the same operations, so the same bits. Returns the last sum.
# if defined(__GNUC__)
__attribute__ ((always_inline))
# endif
inline float
premixedSums (float a0, float a1, float previous, const float* in, const float* gains, const float* sum, float* to,
              int r) noexcept
{
    to[0] = a0 * (in[0] + gains[0] * sum[0]) + a1 * previous;
    for (int j = 1; j < r; ++j)
        to[j] = a0 * (in[j] + gains[j] * sum[j]) + a1 * (in[j - 1] + gains[j - 1] * sum[j - 1]);
    return in[r - 1] + gains[r - 1] * sum[r - 1];
}

# if defined(SHIFT_MODULE_WIDE_READS)
__attribute__ ((target ("avx512f"))) float premixedSumsWide (float a0, float a1, float previous, const float* in,
                                                             const float* gains, const float* sum, float* to,
                                                             int r) noexcept
{
    return premixedSums (a0, a1, previous, in, gains, sum, to, r);
}

__attribute__ ((target ("avx512f"))) void feedbackSumsWide (const float* in, const float* gains, const float* sum,
                                                            float* to, int r) noexcept
{
    feedbackSums (in, gains, sum, to, r);
}

__attribute__ ((target ("avx512f"))) void productsWide (const float* gains, const float* sum, float* to, int r) noexcept
{
    products (gains, sum, to, r);
}

# endif
} // namespace

template <int Mode>
int ShiftModule::processRun (int first, int n) noexcept
{
    constexpr int shortestRun = 8;
    static_assert (runSamples <= 32 * PairCourse<true>::mostDue, "a run takes at most mostDue ratios a grain");
    const int length = lineLength;
    const int w0 = grainLine.getWriteIndex();
    const bool activeA = grainA.isActive(), activeB = grainB.isActive();

    // A run is a stretch in which no grain starts, ends or changes its state.
    int r = std::min (n, runSamples);
    if (! activeB)
        r = std::min (r, countdownA);
    if (! activeA)
        r = std::min (r, countdownB);

    // The run reads the lines before it writes any, so a read at its sample j must not reach the
    // slots it writes before j. A position moves on by 0.5 to 2 a sample and the write position
    // by 1, so a grain whose reads begin o slots past the run's first write keeps clear of its
    // writes for min (o - 4, (length - 8 - o) / 2) samples.
    const auto room = [w0, length] (const Grain& g, int most) noexcept {
        int offset = static_cast<int> (g.position) - 1 - w0;
        if (offset < 0)
            offset += length;
        most = std::min ({ most, offset - 4, (length - 8 - offset) / 2 });
        // Its time is summed here exactly as the grain sums it.
        const float limit =
            g.state == Grain::fadingIn ? g.fadeMs : (g.state == Grain::holding ? g.lengthMs - g.fadeMs : g.lengthMs);
        // Each sum rounds by at most half a unit of the limit while it stays below it; a stretch
        // that clears the limit with that much to spare needs no sums here.
        if (most > 0 &&
            static_cast<double> (g.elapsedMs) + most * static_cast<double> (g.msPerSample) +
                    most * std::fabs (static_cast<double> (limit)) * 1.2e-7 <
                static_cast<double> (limit))
            return most;
        float elapsed = g.elapsedMs;
        int steps = 0;
        while (steps < most)
        {
            elapsed += g.msPerSample;
            if (! (elapsed < limit))
                break;
            ++steps;
        }
        return steps;
    };
    if (activeA)
        r = room (grainA, r);
    if (activeB)
        r = room (grainB, r);
    if (r < shortestRun)
        return 0;

    const float k = sampleRate / 1000.0f;
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];
    const float* const delay = in[2] + first * s2;
    const float* const shift = in[3] + first * s3;
    const float* const modulation = in[5] + first * s5;
    const auto depthAt = [delay, s2, longestDelayMs] (int j) noexcept {
        const float x = delay[j * s2];
        return x >= 0.0f ? (x < longestDelayMs ? x : longestDelayMs) : 0.0f;
    };

    // The echo line of mode 1 is only written with zeros; a line holding only zeros reads 0
    // wherever the run reads it, since no read reaches what the run writes.
    const bool readEcho = echoZeroRun < length;
    alignas (16) float posE[runSamples + 3];
    if (Mode != 1 || readEcho)
    {
        const auto reachesWritten = [w0, length] (float x, int j) noexcept {
            int offset = static_cast<int> (x) - 1 - w0;
            if (offset < 0)
                offset += length;
            return static_cast<unsigned> (offset - j) > static_cast<unsigned> (length - 4 - j);
        };
        const auto lineEnd = static_cast<float> (length);
        int j = 0;
        // Four at a time while every lane lands in the line as it is or one line length on, each
        // lane the steps of the loop below; a group with any other lane is left to that loop.
# if defined(SHIFT_MODULE_WIDE_READS)
        if (length >= 2 * runSamples && readPath == Reads::avx512 && (s2 == 0 || s2 == 1))
            j = echoPositionsWide (delay, s2, r, w0, length, k, longestDelayMs, posE);
# endif
        if (length >= 2 * runSamples)
        {
            const __m128 kV = _mm_set1_ps (k), endV = _mm_set1_ps (lineEnd), zero = _mm_setzero_ps();
            const __m128 negativeEndV = _mm_set1_ps (-lineEnd);
            const __m128 longest = _mm_set1_ps (longestDelayMs);
            const __m128i lengthV = _mm_set1_epi32 (length), flip = _mm_set1_epi32 (std::numeric_limits<int>::min());
            const __m128i lanes = _mm_setr_epi32 (0, 1, 2, 3);
            for (; j + 4 <= r; j += 4)
            {
                const __m128 x =
                    _mm_setr_ps (delay[j * s2], delay[(j + 1) * s2], delay[(j + 2) * s2], delay[(j + 3) * s2]);
                const __m128 below = _mm_cmplt_ps (x, longest);
                const __m128 depth = _mm_and_ps (_mm_cmpge_ps (x, zero),
                                                 _mm_or_ps (_mm_and_ps (below, x), _mm_andnot_ps (below, longest)));
                __m128i wj = _mm_add_epi32 (_mm_set1_epi32 (w0 + j), lanes);
                wj = _mm_sub_epi32 (wj, _mm_and_si128 (_mm_cmpgt_epi32 (wj, _mm_set1_epi32 (length - 1)), lengthV));
                const __m128 back = _mm_sub_ps (_mm_cvtepi32_ps (wj), _mm_mul_ps (kV, depth));
                const __m128 behind = _mm_and_ps (_mm_cmplt_ps (back, zero), _mm_cmpgt_ps (back, negativeEndV));
                if (_mm_movemask_ps (
                        _mm_or_ps (behind, _mm_and_ps (_mm_cmpge_ps (back, zero), _mm_cmplt_ps (back, endV)))) != 15)
                    break;
                const __m128 q = _mm_or_ps (_mm_and_ps (behind, _mm_add_ps (back, endV)), _mm_andnot_ps (behind, back));
                // reachesWritten() lane by lane, its unsigned comparison made signed.
                __m128i offset = _mm_sub_epi32 (_mm_cvttps_epi32 (q), _mm_set1_epi32 (w0 + 1));
                offset = _mm_add_epi32 (offset, _mm_and_si128 (_mm_cmplt_epi32 (offset, _mm_setzero_si128()), lengthV));
                const __m128i jj = _mm_add_epi32 (_mm_set1_epi32 (j), lanes);
                const __m128i reaches =
                    _mm_cmpgt_epi32 (_mm_xor_si128 (_mm_sub_epi32 (offset, jj), flip),
                                     _mm_xor_si128 (_mm_sub_epi32 (_mm_set1_epi32 (length - 4), jj), flip));
                int reaching = _mm_movemask_ps (_mm_castsi128_ps (reaches));
                if (j == 0)
                    reaching &= ~1;
                if (reaching != 0)
                    break;
                _mm_store_ps (posE + j, q);
            }
        }
        int w = w0 + j < length ? w0 + j : w0 + j - length;
        for (; j < r; ++j)
        {
            // wrapIntoLine() with its two common cases inlined.
            float q = static_cast<float> (w) - k * depthAt (j);
            if (! (q >= 0.0f && q < lineEnd))
                q = q < 0.0f && q > -lineEnd ? q + lineEnd : wrapIntoLine (q);
            if (j > 0 && reachesWritten (q, j))
            {
                r = j;
                break;
            }
            posE[j] = q;
            if (++w >= length)
                w -= length;
        }
        if (r < shortestRun)
            return 0;
    }

    const auto lineEnd = static_cast<float> (length);
    // What a previous run left pending (it ends at w0) goes into the grain line beside the
    // reads when none of them reaches it, which is the rule; else ahead of them. As for the
    // run's own writes, a read moves on by at most 2 a sample.
    bool feedBesideReads = pending.left != nullptr;
    for (const Grain* g : { &grainA, &grainB })
        if (feedBesideReads && g->isActive())
        {
            int offset = static_cast<int> (g->position) - 1 - w0;
            if (offset < 0)
                offset += length;
            feedBesideReads = offset + 2 * r + 8 + pending.count <= length;
        }
    if (! feedBesideReads)
        flushFeedback();
    const int padded = (r + 3) & ~3;
    for (int j = r; j < padded; ++j)
        posE[j] = 1.0f;

    ReadsFeed besideReads {};
    if (feedBesideReads)
    {
        // Each sample through the filters is a chain of three dependent steps, which the reads'
        // work hides only while a group takes up a few of them: a run shorter than what is
        // pending takes up only its share in mode 1, whose runs keep the rest pending ahead of
        // their own (it still ends at the write position, and the count never grows by it).
        const int groups = padded / 4;
        const int taken = Mode == 1 ? std::min (pending.count, mostTakenPerGroup * groups) : pending.count;
        besideReads = ReadsFeed { _mm_setr_ps (pending.left->b1, pending.right->b1, 0.0f, 0.0f),
                                  _mm_setr_ps (pending.left->y1, pending.right->y1, 0.0f, 0.0f),
                                  pending.valuesLeft,
                                  pending.valuesRight,
                                  buffers[0],
                                  buffers[1],
                                  pending.w0,
                                  std::min (taken, length - pending.w0),
                                  taken,
                                  (taken + groups - 1) / groups };
    }

    alignas (16) float mixL[runSamples + 3], mixR[runSamples + 3], echoL4[runSamples + 3], echoR4[runSamples + 3];
    // The output goes straight where it belongs, in whole groups of four, unless it shares memory
    // with an input that the run reads after the reads.
    float* const yl = outLeft;
    float* const yr = outRight;
    bool direct = true;
    for (int i = 0; i < 6; ++i)
    {
        const auto from = reinterpret_cast<std::uintptr_t> (in[i] + first * stride[i]);
        const auto end = from + (static_cast<std::uintptr_t> ((r - 1) * stride[i]) + 1) * sizeof (float);
        for (const float* y : { yl, yr })
        {
            const auto yFrom = reinterpret_cast<std::uintptr_t> (y);
            direct = direct && (yFrom + static_cast<std::uintptr_t> (r) * sizeof (float) <= from || end <= yFrom);
        }
    }
    const int whole = direct ? r & ~3 : 0;
    const RunReads reads { &grainLine,
                           &echoLine,
                           buffers[0],
                           buffers[1],
                           buffers[2],
                           buffers[3],
                           activeA,
                           activeB,
                           readEcho,
                           padded,
                           posE,
                           activeA && grainA.state != Grain::holding,
                           activeB && grainB.state != Grain::holding,
                           mixL,
                           mixR,
                           echoL4,
                           echoR4,
                           feedBesideReads ? &besideReads : nullptr,
                           yl,
                           yr,
                           whole };
    const auto readWith = [&] (auto steps) noexcept {
# if defined(SHIFT_MODULE_WIDE_READS)
        if (readPath == Reads::avx512)
            readRunWindows<Mode == 2> (reads, steps);
        else if (readPath == Reads::avx2)
            readRunWide<Mode == 2> (reads, steps);
        else
# endif
            readRun<Mode == 2> (reads, steps);
        if (activeA)
            steps.store (&grainA, 0, reads.fadingA);
        if (activeB)
            steps.store (&grainB, 1, reads.fadingB);
    };
    const Grain* const courseA = activeA ? &grainA : nullptr;
    const Grain* const courseB = activeB ? &grainB : nullptr;
    // A position moves on by at most 2 a sample, and below 2^20 each of its sums rounds by at
    // most 1/16, so positions this far from the line's end do not reach it in the run: their
    // course needs no wrapping. The reads of positions from 1 on then need no checks either.
    bool wraps = ! (lineEnd <= 1048576.0f);
    for (const Grain* g : { courseA, courseB })
        wraps = wraps ||
            (g != nullptr && ! (g->position >= 1.0f && g->position + 2.0f * static_cast<float> (r) + 16.0f < lineEnd));
    if (reads.fadingA || reads.fadingB)
    {
        if (wraps)
            readWith (PairCourse<true> (courseA, courseB, lineEnd, modulation, s5, r));
        else
            readWith (PairCourse<true, false> (courseA, courseB, lineEnd, modulation, s5, r));
    }
    else if (wraps)
        readWith (PairCourse<false> (courseA, courseB, lineEnd, modulation, s5, r));
    else
        readWith (PairCourse<false, false> (courseA, courseB, lineEnd, modulation, s5, r));
    if (feedBesideReads)
    {
        alignas (16) float y1[4];
        _mm_store_ps (y1, besideReads.y1);
        pending.left->y1 = y1[0];
        pending.right->y1 = y1[1];
        const int taken = besideReads.count;
        if (taken == pending.count)
        {
            pending.left->x1 = pending.lastLeft;
            pending.right->x1 = pending.lastRight;
            pending.left = pending.right = nullptr;
        }
        else
        {
            std::copy (pending.valuesLeft + taken, pending.valuesLeft + pending.count, pending.valuesLeft);
            std::copy (pending.valuesRight + taken, pending.valuesRight + pending.count, pending.valuesRight);
            pending.w0 = pending.w0 + taken < length ? pending.w0 + taken : pending.w0 + taken - length;
            pending.count -= taken;
        }
    }

    // What the lines take and the output. Nothing here recurs but the filters of mode 1 and the
    // count of silent echo writes, so the inputs are gathered into arrays first and the loops
    // over them run lane-wise.
    float* const lineLeft = buffers[0];
    float* const lineRight = buffers[1];
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];
    // The run's output: with direct stores the groups up to whole are there already and the rest
    // joins them now; otherwise all of it is copied where the inputs have been read.
    const auto output = [yl, yr, r] (const float* left, const float* right, int from) noexcept {
        std::copy (left + from, left + r, yl + from);
        std::copy (right + from, right + r, yr + from);
    };
    if (direct)
        Mode == 2 ? output (echoL4, echoR4, whole) : output (mixL, mixR, whole);
    // The grains' sum (with the echo but in mode 2) and the echo, wherever they are.
    const float* const sumL = Mode == 2 || ! direct ? mixL : yl;
    const float* const sumR = Mode == 2 || ! direct ? mixR : yr;
    const float* const echoInL = direct ? yl : echoL4;
    const float* const echoInR = direct ? yr : echoR4;
    int zeroRun = echoZeroRun;
    // Inputs that change from sample to sample are read where they are; the others are
    // gathered into arrays.
    alignas (16) float heldL[runSamples], heldR[runSamples], heldGains[runSamples];
    const auto gather = [r] (const float* from, int step, float* to) noexcept -> const float* {
        if (step == 1)
            return from;
        if (step == 0)
        {
            std::fill (to, to + r, *from);
            return to;
        }
        for (int j = 0; j < r; ++j)
            to[j] = from[j * step];
        return to;
    };
    const float* const inL = gather (in[0] + first * s0, s0, heldL);
    const float* const inR = gather (in[1] + first * s1, s1, heldR);
    const float* const gains = gather (in[4] + first * s4, s4, heldGains);
    // The run's writes: first from w0 to the end of the lines, then from their start.
    const int beforeWrap = std::min (r, length - w0);
    const auto write = [w0, beforeWrap, r] (const float* from, float* line) noexcept {
        std::copy (from, from + beforeWrap, line + w0);
        std::copy (from + beforeWrap, from + r, line);
    };
    if constexpr (Mode == 1)
    {
        // A run whose shift keeps one side of the dead band runs one filter pair (or none).
        // What the grain line takes; a run through one filter pair leaves it pending, after what
        // is still pending through the same pair.
        int ups = 0, downs = 0;
        if (s3 == 0)
        {
            ups = shift[0] >= 1.0f ? r : 0;
            downs = shift[0] <= -1.0f ? r : 0;
        }
        else
            for (int j = 0; j < r; ++j)
            {
                ups += shift[j * s3] >= 1.0f ? 1 : 0;
                downs += shift[j * s3] <= -1.0f ? 1 : 0;
            }
# if defined(SHIFT_MODULE_WIDE_READS)
        const bool wide = readPath == Reads::avx512;
# else
        const bool wide = false;
# endif
        if (ups == r || downs == r)
        {
            OnePole& left = ups == r ? upLeft : downLeft;
            OnePole& right = ups == r ? upRight : downRight;
            if (pending.left != &left)
                flushFeedback();
            // What is still pending ends at w0; its last inputs come before the run's. Otherwise
            // the filters hold their state as the last input left it.
            const bool joins = pending.left != nullptr;
            const int at = joins ? pending.count : 0;
            const float previousLeft = joins ? pending.lastLeft : left.x1;
            const float previousRight = joins ? pending.lastRight : right.x1;
            if (! joins)
                pending.w0 = w0;
            pending.left = &left;
            pending.right = &right;
            pending.count = at + r;
            // Their inputs are only needed premixed, so they are summed and premixed in one pass.
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const premix = wide ? &premixedSumsWide : &premixedSums;
# else
            (void) wide;
            auto* const premix = &premixedSums;
# endif
            pending.lastLeft = premix (left.a0, left.a1, previousLeft, inL, gains, sumL, pending.valuesLeft + at, r);
            pending.lastRight =
                premix (right.a0, right.a1, previousRight, inR, gains, sumR, pending.valuesRight + at, r);
        }
        else
        {
            flushFeedback();
            alignas (16) float vL[runSamples], vR[runSamples];
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const sums = wide ? &feedbackSumsWide : &feedbackSums;
# else
            auto* const sums = &feedbackSums;
# endif
            sums (inL, gains, sumL, vL, r);
            sums (inR, gains, sumR, vR, r);
            if (ups == 0 && downs == 0)
            {
                write (vL, lineLeft);
                write (vR, lineRight);
            }
            else
            {
                OnePole fUpLeft = upLeft, fUpRight = upRight, fDownLeft = downLeft, fDownRight = downRight;
                int w = w0;
                for (int j = 0; j < r; ++j)
                {
                    const float sj = shift[j * s3];
                    float l = vL[j], rr = vR[j];
                    if (sj >= 1.0f)
                    {
                        l = fUpLeft.run (l);
                        rr = fUpRight.run (rr);
                    }
                    else if (sj <= -1.0f)
                    {
                        l = fDownLeft.run (l);
                        rr = fDownRight.run (rr);
                    }
                    lineLeft[w] = l;
                    lineRight[w] = rr;
                    if (++w >= length)
                        w -= length;
                }
                upLeft = fUpLeft;
                upRight = fUpRight;
                downLeft = fDownLeft;
                downRight = fDownRight;
            }
        }
        // Once every slot of the echo line holds a zero, writing more zeros changes nothing a
        // read can tell: a zero's sign never reaches a read, which adds 1e-8 to every sum that
        // comes out zero and leaves every other sum as it is.
        if (zeroRun < length)
        {
            std::fill (echoLeft + w0, echoLeft + w0 + beforeWrap, 0.0f);
            std::fill (echoRight + w0, echoRight + w0 + beforeWrap, 0.0f);
            std::fill (echoLeft, echoLeft + (r - beforeWrap), 0.0f);
            std::fill (echoRight, echoRight + (r - beforeWrap), 0.0f);
        }
        zeroRun = std::min (zeroRun + r, length);
    }
    else
    {
        // What the echo line takes goes straight into it, first from w0 to its end, then from its
        // start.
        const int afterWrap = r - beforeWrap;
        if constexpr (Mode == 0)
        {
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const scale = readPath == Reads::avx512 ? &productsWide : &products;
# else
            auto* const scale = &products;
# endif
            scale (gains, sumL, echoLeft + w0, beforeWrap);
            scale (gains + beforeWrap, sumL + beforeWrap, echoLeft, afterWrap);
            scale (gains, sumR, echoRight + w0, beforeWrap);
            scale (gains + beforeWrap, sumR + beforeWrap, echoRight, afterWrap);
        }
        else
        {
# if defined(SHIFT_MODULE_WIDE_READS)
            auto* const sums = readPath == Reads::avx512 ? &feedbackSumsWide : &feedbackSums;
# else
            auto* const sums = &feedbackSums;
# endif
            sums (sumL, gains, echoInL, echoLeft + w0, beforeWrap);
            sums (sumL + beforeWrap, gains + beforeWrap, echoInL + beforeWrap, echoLeft, afterWrap);
            sums (sumR, gains, echoInR, echoRight + w0, beforeWrap);
            sums (sumR + beforeWrap, gains + beforeWrap, echoInR + beforeWrap, echoRight, afterWrap);
        }
        // The count of silent echo writes after the run is the number of silent ones ending it,
        // found from the end (where a sounding echo usually is at once).
        int lastSounding = r - 1;
        const auto silent = [echoLeft, echoRight, w0, beforeWrap] (int j) noexcept {
            const int slot = j < beforeWrap ? w0 + j : j - beforeWrap;
            return echoLeft[slot] == 0.0f && echoRight[slot] == 0.0f;
        };
        while (lastSounding >= 0 && silent (lastSounding))
            --lastSounding;
        zeroRun = lastSounding < 0 ? std::min (zeroRun + r, length) : std::min (r - 1 - lastSounding, length);
        write (inL, lineLeft);
        write (inR, lineRight);
    }
    const int w = w0 + r < length ? w0 + r : w0 + r - length;
    // The slots the next run writes were last written a whole line length ago, long out of the
    // caches: they are fetched for writing now, a cache line at a time.
# if defined(__GNUC__)
    for (int j = 0; length >= 2 * runSamples && j < runSamples; j += 16)
    {
        const int slot = w + j < length ? w + j : w + j - length;
        __builtin_prefetch (lineLeft + slot, 1, 3);
        __builtin_prefetch (lineRight + slot, 1, 3);
        if (Mode != 1)
        {
            __builtin_prefetch (echoLeft + slot, 1, 3);
            __builtin_prefetch (echoRight + slot, 1, 3);
        }
    }
# endif

    grainLine.setWriteIndexFilled (w);
    echoLine.setWriteIndexFilled (w);
    countdownA -= r;
    countdownB -= r;
    outLeft = yl + r;
    outRight = yr + r;
    echoZeroRun = zeroRun;
    delayMs = depthAt (r - 1);
    shiftCents = shift[(r - 1) * s3];
    // An output that shares memory with an input is written only once every input has been read.
    if (! direct)
        Mode == 2 ? output (echoL4, echoR4, 0) : output (mixL, mixR, 0);
    return r;
}
#endif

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
    // are full the reads and writes are inlined instead of going through the lines' strategies,
    // and blocks of four samples or more run in groups whose reads go four at a time.
    const bool filled =
        grainLine.isFull() && echoLine.isFull() && grainLine.getWriteIndex() == echoLine.getWriteIndex();
#if defined(__SSE2__)
    if (filled && n >= 4 && lineLength >= 16)
    {
        // Runs where nothing about the grains changes; the samples around a change go in groups.
        for (int done = 0; done < n;)
        {
            int m = 0;
            switch (mode)
            {
                case 1:
                    if ((m = processRun<1> (done, n - done)) == 0)
                        processGroups<1> (done, m = std::min (4, n - done));
                    break;
                case 2:
                    if ((m = processRun<2> (done, n - done)) == 0)
                        processGroups<2> (done, m = std::min (4, n - done));
                    break;
                default:
                    if ((m = processRun<0> (done, n - done)) == 0)
                        processGroups<0> (done, m = std::min (4, n - done));
                    break;
            }
            done += m;
        }
        return;
    }
#endif
    switch (mode)
    {
        case 1:
            filled ? processMode<1, true> (0, n) : processMode<1, false> (0, n);
            break;
        case 2:
            filled ? processMode<2, true> (0, n) : processMode<2, false> (0, n);
            break;
        default:
            filled ? processMode<0, true> (0, n) : processMode<0, false> (0, n);
            break;
    }
}
