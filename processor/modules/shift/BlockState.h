#pragma once

#include "processor/modules/ShiftModule.h"
#include "processor/modules/shift/FeedbackFilters.h"

namespace shiftKernels
{
/**
    What a route through a block keeps in locals while it runs: the grains, the scheduler's
    counters, the filters, the output cursors, the count of silent echo writes, the latest delay
    and shift and the write position. Every sample stores floats into the lines and the outputs,
    and stores through float pointers could otherwise overwrite any float member, so each member
    would be read again after every store. The routes never take a local's address past an
    inlined function (a grain starts from a copy), so the whole state stays in registers.
*/
struct BlockState
{
    ShiftModule::Grain a, b;
    int countA = 0, countB = 0;
    FeedbackFilters filters;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    int zeroRun = 0;
    float delayMs = 0.0f, shiftCents = 0.0f;
};

/**
    [audio thread] The grain scheduler's step, once a sample after both grains were rendered:
    when A's count has run out and B is idle, B starts; when B's count has run out (or B's start
    gave none) and A is idle, A starts. The counters run on below zero, so that a start falling
    due while its grain is busy is taken up on the first later sample it is idle.
*/
template <typename Start>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void
scheduleStep (BlockState& st, Start&& start) noexcept
{
    const int dueA = st.countA;
    st.countA = dueA - 1;
    bool bExpired;
    if (dueA <= 0 && ! st.b.isActive())
    {
        const int nB = start (st.b);
        st.countB = nB - 1;
        bExpired = nB <= 0;
    }
    else
    {
        const int dueB = st.countB;
        st.countB = dueB - 1;
        bExpired = dueB <= 0;
    }
    if (bExpired && ! st.a.isActive())
        st.countA = start (st.a);
}

/** The module's input cursors from one sample on, each moving on by its input's stride. */
struct InputCursors
{
    const float* xl;
    const float* xr;
    const float* delay;
    const float* shift;
    const float* feedback;
    const float* modulation;
    int s0, s1, s2, s3, s4, s5;
};

/** The input of mode 1's feedback filters: the input plus the fed-back grains' sum. */
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline float
feedbackInput (float in, float g, float sum) noexcept
{
    return in + g * sum;
}

/** What one sample writes into the grain line, the echo line and the output. */
struct SampleWrites
{
    float outL, outR, grainL, grainR, echoL, echoR;
};

/**
    [audio thread] One sample's writes by mode from the grains' sum (modes 0 and 1: with the echo
    read, mode 2: without it), the echo read, the input, the feedback gain and the shift: mode 0
    feeds the output back into the echo line; mode 1 feeds it back through the filters into the
    grain line and writes zeros into the echo line; mode 2 sends the echo out and feeds the grains
    and the echo back into the echo line.
*/
template <int Mode>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline SampleWrites
mixSample (float sumL, float sumR, float eL, float eR, float inL, float inR, float g, float shiftCents,
           FeedbackFilters& filters) noexcept
{
    if constexpr (Mode == 0)
        return { sumL, sumR, inL, inR, g * sumL, g * sumR };
    else if constexpr (Mode == 1)
    {
        float vL = feedbackInput (inL, g, sumL);
        float vR = feedbackInput (inR, g, sumR);
        filters.run (shiftCents, vL, vR);
        // What the echo line still holds after a change into this mode rings out once.
        return { sumL, sumR, vL, vR, 0.0f, 0.0f };
    }
    else
        return { eL, eR, inL, inR, sumL + g * eL, sumR + g * eR };
}

/** The grains' sum as mixSample() takes it; each lane the same operations in the same order. */
template <int Mode, typename V>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline V
grainSum (V e, V a, V b) noexcept
{
    if constexpr (Mode == 2)
        return a + b;
    else
        return e + a + b;
}
} // namespace shiftKernels

#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline shiftKernels::InputCursors
ShiftModule::cursorsFrom (int first) const noexcept
{
    return { in[0] + first * stride[0],
             in[1] + first * stride[1],
             in[2] + first * stride[2],
             in[3] + first * stride[3],
             in[4] + first * stride[4],
             in[5] + first * stride[5],
             stride[0],
             stride[1],
             stride[2],
             stride[3],
             stride[4],
             stride[5] };
}

#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline shiftKernels::BlockState
ShiftModule::takeBlockState() const noexcept
{
    shiftKernels::BlockState st;
    st.a = grainA;
    st.b = grainB;
    st.countA = countdownA;
    st.countB = countdownB;
    st.filters = filters;
    st.outLeft = outLeft;
    st.outRight = outRight;
    st.zeroRun = echoZeroRun;
    st.delayMs = delayMs;
    st.shiftCents = shiftCents;
    return st;
}

#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void
ShiftModule::keepBlockState (const shiftKernels::BlockState& st) noexcept
{
    grainA = st.a;
    grainB = st.b;
    countdownA = st.countA;
    countdownB = st.countB;
    filters = st.filters;
    outLeft = st.outLeft;
    outRight = st.outRight;
    echoZeroRun = st.zeroRun;
    delayMs = st.delayMs;
    shiftCents = st.shiftCents;
}

#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline int
ShiftModule::startInBlock (Grain& g, const shiftKernels::BlockState& st, int writeIndex) noexcept
{
    delayMs = st.delayMs;
    shiftCents = st.shiftCents;
    Grain started = g;
    const int until = startGrainAt (started, writeIndex);
    g = started;
    return until;
}
