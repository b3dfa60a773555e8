#pragma once

#include "processor/modules/FastRoot.h"
#include "processor/modules/satfilter/RecursionStep.h"

#include <cstddef>

/**
    How the batched voice filters lay out a chunk: sixteen lanes, one channel each (filter g's
    left and right in lanes 2 g and 2 g + 1; unused lanes copy the last filter's right channel),
    up to 128 samples, each input first as a row per channel or filter and then transposed to
    a vector of lanes per sample.
*/
#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
constexpr int wideLanes = 16;
constexpr int wideChunk = 128;

/** The channels' state in sixteen lanes between chunks, and the output each lane gives while
    its filter does not glide. */
struct WideState
{
    __mmask16 lowPass = 0, highPass = 0;
    alignas (64) float hp[wideLanes];
    alignas (64) float lp[wideLanes];
    alignas (64) float bp[wideLanes];
    alignas (64) float gPrev[wideLanes];
    alignas (64) float s1[wideLanes];
    alignas (64) float s2[wideLanes];
    alignas (64) float z1[wideLanes];
    alignas (64) float z2[wideLanes];
};

/** Lane lane of the lanes' state from or into a channel. */
inline void toLanes (WideState& st, int lane, const ChannelState<float>& c) noexcept
{
    const auto k = static_cast<size_t> (lane);
    st.hp[k] = c.hp;
    st.lp[k] = c.lp;
    st.bp[k] = c.bp;
    st.gPrev[k] = c.gPrev;
    st.s1[k] = c.s1;
    st.s2[k] = c.s2;
    st.z1[k] = c.z1;
    st.z2[k] = c.z2;
}

inline void fromLanes (const WideState& st, int lane, ChannelState<float>& c) noexcept
{
    const auto k = static_cast<size_t> (lane);
    c.hp = st.hp[k];
    c.lp = st.lp[k];
    c.bp = st.bp[k];
    c.gPrev = st.gPrev[k];
    c.s1 = st.s1[k];
    c.s2 = st.s2[k];
    c.z1 = st.z1[k];
    c.z2 = st.z2[k];
}

/** One chunk's inputs as gathered, channel by channel (x) or filter by filter (t, e); the same
    sample by sample for the recursion; and its outputs, sample by sample. */
struct WideChunk
{
    alignas (64) float xRows[wideLanes][wideChunk];
    alignas (64) float tRows[wideLanes / 2][wideChunk];
    alignas (64) float eRows[wideLanes / 2][wideChunk];
    alignas (64) float x[wideChunk][wideLanes];
    alignas (64) float t[wideChunk][wideLanes];
    alignas (64) float e[wideChunk][wideLanes];
    alignas (64) float chosen[wideChunk][wideLanes];
    alignas (64) float lp[wideChunk][wideLanes];
    alignas (64) float bp[wideChunk][wideLanes];
    alignas (64) float hp[wideChunk][wideLanes];
};

/** How recurseWide() fills a chunk's rows from the filters' inputs itself, a block of sixteen
    samples ahead of the recursion: filter g reads its left and right inputs, resonance and
    cutoff from port[g][0 to 3] (at the chunk's start) with the given strides. Filters with a
    pitch function of the host's own (tangents false) have their coefficients before the chunk. */
struct WidePreparation
{
    int count;
    const float* port[wideLanes / 2][4];
    int stride[wideLanes / 2][4];
    bool tangents[wideLanes / 2];
    float highest[wideLanes / 2];
    float piOverRate[wideLanes / 2];
    float* cachedCutoff[wideLanes / 2];
    float* previous[wideLanes / 2];
};

/** Where recurseWide() finds a chunk's inputs as rows and puts its chosen outputs. */
struct WideRows
{
    const float* const* x;
    const float* const* t;
    const float* const* e;
    float* const* out;
    int outLanes;
    const WidePreparation* preparation;
    bool everyOutput; // a gliding filter wants the three outputs as well as the chosen one
};
} // namespace satfilter
#endif
