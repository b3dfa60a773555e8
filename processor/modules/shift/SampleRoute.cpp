#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LinePositions.h"

#include <algorithm>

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
            const float q = shiftKernels::wrapIntoLine (
                static_cast<float> (Filled ? w : grainLine.getWriteIndex()) - k * d, lineLength);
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

template void ShiftModule::processMode<0, false> (int, int) noexcept;
template void ShiftModule::processMode<0, true> (int, int) noexcept;
template void ShiftModule::processMode<1, false> (int, int) noexcept;
template void ShiftModule::processMode<1, true> (int, int) noexcept;
template void ShiftModule::processMode<2, false> (int, int) noexcept;
template void ShiftModule::processMode<2, true> (int, int) noexcept;
