/*
 * Renders n samples of the pitch-shifting delay, starting at frame first, from six strided input
 * streams: left and right audio, delay, shift, feedback and modulation. Per sample, the two grains
 * a and b render from the grain line. The echo line is read one delay behind the write position.
 * mixSample<Mode> then produces values for both lines and the output. Block state is taken before
 * the loop and handed back after it. When Filled is true, both lines are written through one local
 * cursor w that is stored back into both lines at the end.
 */
#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/BlockState.h"
#include "processor/modules/shift/GrainRules.h"
#include "processor/modules/shift/LinePositions.h"

#include <algorithm>

using namespace shiftKernels;

template <int Mode, bool Filled>
void ShiftModule::processMode (int first, int n) noexcept
{
    flushFeedback();
    // Samples per millisecond, e.g. 48 at 48000 Hz.
    const float k = sampleRate / 1000.0f;
    // The line length in milliseconds, e.g. 96000 samples at 48 kHz gives 2000 ms; delays are
    // clamped to this.
    const float longestDelayMs = static_cast<float> (lineLength) / k;
    // Each pointer advances by its own stride, so a stride of 0 keeps reading the same value for
    // the whole block.
    const int s0 = stride[0], s1 = stride[1], s2 = stride[2], s3 = stride[3], s4 = stride[4], s5 = stride[5];
    const float* xl = in[0] + first * s0;
    const float* xr = in[1] + first * s1;
    const float* delay = in[2] + first * s2;
    const float* shift = in[3] + first * s3;
    const float* feedback = in[4] + first * s4;
    const float* modulation = in[5] + first * s5;

    BlockState st = takeBlockState();
    // Filled lines are written here through one cursor: both lines are cleared and written
    // together, so they share the write position.
    int w = grainLine.getWriteIndex();
    float* const lineLeft = buffers[0];
    float* const lineRight = buffers[1];
    float* const echoLeft = buffers[2];
    float* const echoRight = buffers[3];
    // w is captured by reference so new grains see the cursor as it stands at this sample; in the
    // filled path the lines' own write index is not advanced until the block ends.
    const auto start = [this, &st, &w] (Grain& g) noexcept {
        return startInBlock (g, st, Filled ? w : grainLine.getWriteIndex());
    };

    for (int i = 0; i < n; ++i)
    {
        const float g = *feedback;
        st.delayMs = clampDelayMs (*delay, longestDelayMs);
        st.shiftCents = *shift;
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
        if (st.a.isActive())
            st.a.renderFrom<Filled> (modValue, aL, aR);
        if (st.b.isActive())
            st.b.renderFrom<Filled> (modValue, bL, bR);
        // Scheduling runs after both grains rendered, so a grain started here first sounds on the
        // next sample.
        scheduleStep (st, start);

        // A line holding only zeros in every written slot reads 0 wherever the read lands (the
        // unwritten slots of a filling line read 0 anyway).
        float eL = 0.0f, eR = 0.0f;
        // zeroRun counts trailing all-zero echo writes; once it covers every written slot (the
        // whole line when full, else the write index), the read is skipped. E.g. an unfilled line
        // with write index 100 and zeroRun 100 is skipped.
        if (st.zeroRun < (Filled || echoLine.isFull() ? lineLength : echoLine.getWriteIndex()))
        {
            const auto written = static_cast<float> (Filled ? w : grainLine.getWriteIndex());
            // Read position is the write index minus the delay in samples, e.g. w 10, k 48, delay
            // 1 ms gives -38, wrapped to lineLength - 38.
            const float q = shiftKernels::wrapIntoLine (written - k * st.delayMs, lineLength);
            if constexpr (Filled)
                echoLine.readStereoWrappedFilled (q, eL, eR);
            else
                echoLine.readStereoWrapped (q, eL, eR);
        }
        eL += 1.0e-8f;
        eR += 1.0e-8f;

        const auto x = mixSample<Mode> (grainSum<Mode> (eL, aL, bL), grainSum<Mode> (eR, aR, bR), eL, eR, inLeft,
                                        inRight, g, st.shiftCents, st.filters);
        // Capped at lineLength because the test above never compares against more than that, which
        // also keeps the count from growing without bound.
        st.zeroRun = x.echoL == 0.0f && x.echoR == 0.0f ? std::min (st.zeroRun + 1, lineLength) : 0;
        if constexpr (Filled)
        {
            lineLeft[w] = x.grainL;
            lineRight[w] = x.grainR;
            echoLeft[w] = x.echoL;
            echoRight[w] = x.echoR;
            if (++w >= lineLength)
                w -= lineLength;
        }
        else
        {
            grainLine.writeStereo (x.grainL, x.grainR);
            echoLine.writeStereo (x.echoL, x.echoR);
        }
        *st.outLeft++ = x.outL;
        *st.outRight++ = x.outR;
    }

    // Both lines advanced through the same cursor, so both take the same final index.
    if constexpr (Filled)
    {
        grainLine.setWriteIndexFilled (w);
        echoLine.setWriteIndexFilled (w);
    }
    keepBlockState (st);
}

// The template is defined in this file, so only these six Mode and Filled combinations exist for
// callers to link against.
template void ShiftModule::processMode<0, false> (int, int) noexcept;
template void ShiftModule::processMode<0, true> (int, int) noexcept;
template void ShiftModule::processMode<1, false> (int, int) noexcept;
template void ShiftModule::processMode<1, true> (int, int) noexcept;
template void ShiftModule::processMode<2, false> (int, int) noexcept;
template void ShiftModule::processMode<2, true> (int, int) noexcept;
