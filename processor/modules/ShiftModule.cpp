#include "processor/modules/ShiftModule.h"

#include "engine/simd/SimdLevel.h"
#include "processor/modules/FastPow2.h"
#include "processor/modules/ProductModules.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LinePositions.h"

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

// Far above the parameters' 100 ms, yet short enough that a grain's length in samples and the
// scheduler's counters, which run on while a grain lasts, always fit an int.
constexpr float longestGrainMs = 60000.0f;

} // namespace

//==============================================================================
void ShiftModule::Grain::render (float modValue, float& outLeft, float& outRight) noexcept
{
    renderFrom<false> (modValue, outLeft, outRight);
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
    for (auto* f : { &filters.downLeft, &filters.downRight, &filters.upLeft, &filters.upRight })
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
    for (auto* f : { &filters.upLeft, &filters.upRight })
    {
        f->a0 = f->a1 = w / (p + w);
        f->b1 = (p - w) / (p + w);
    }
    constexpr float v = 251.327423f; // 2 pi x 40 Hz: keeps downward repeats from piling up rumble
    for (auto* f : { &filters.downLeft, &filters.downRight })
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

float ShiftModule::wrapIntoLine (float q) const noexcept { return shiftKernels::wrapIntoLine (q, lineLength); }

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
    if (a <= shiftKernels::noDepth)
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
    grain.oscStep = shiftKernels::oscillatorStep (fadeMs, grain.sampleRate);

    // Every fade-in starts from silence. A grain cut off mid-cycle (a mode change or a reset
    // makes both grains idle at once) would otherwise resume with its oscillator wherever the
    // cut left it, possibly at full gain.
    grain.oscSin = 0.0f;
    grain.oscCos = 1.0f;

    return static_cast<int> ((lengthMs - fadeMs) * sampleRate / 1000.0f);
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
