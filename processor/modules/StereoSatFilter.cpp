/*
 * Renders a stereo state-variable filter in one of two ways: one filter at a time, sample by
 * sample (runTogether), or as a batch of filters side by side in vector lanes (runInChunks). In
 * the lane path, each chunk's inputs and coefficients are gathered into rows, transposed to lanes,
 * run through the recursion and transposed back. Both paths share per-filter state. The channel
 * integrators, the last converted cutoff with its coefficient, and the glide position that
 * handleEvent starts are all advanced per sample. configure() must run before processing so that
 * the strides and the pitch function are in place.
 */
#include "processor/modules/StereoSatFilter.h"

#include "engine/graph/AudioEngine.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"
#include "processor/modules/satfilter/ChunkRecursion.h"
#include "processor/modules/satfilter/Coefficients.h"
#include "processor/modules/satfilter/LaneTransposes.h"
#include "processor/modules/satfilter/RecursionStep.h"

#include <algorithm>
#include <cmath>

void StereoSatFilter::bindPorts()
{
    for (int i = 0; i < 4; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, outLeft);
    outputs.bind (1, outRight);
}

bool StereoSatFilter::configure() noexcept
{
    for (int i = 0; i < 4; ++i)
        stride[i] = inputs.stride (i);
    // Without an engine the filter keeps whatever pitch function it already had, initially
    // pitchToFrequency.
    if (engine != nullptr)
        toFrequency = engine->getPitchFunction();
    return true;
}

void StereoSatFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    // Passed to the tangent conversion of every new cutoff, so it must follow the rate before the
    // next coefficient is made.
    piOverRate = 3.14159265f / rate;
    clearState();
}

void StereoSatFilter::reset() noexcept { clearState(); }

void StereoSatFilter::clearState() noexcept
{
    left = Channel {};
    right = Channel {};
    gliding = false;
    // Any glide in progress is finished at its target, so the output jumps to the selected type
    // instead of continuing the crossfade.
    glidePos = glideTarget;
    glideDelta = 0.0f;
    // Forces the next coefficientFor() call to convert, so no coefficient made for the old rate
    // survives.
    cachedCutoff = -100.0f;
}

void StereoSatFilter::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::filterType)
        return;

    switch (event.getFilterType())
    {
        case 0:
            selected = Output::lowPass;
            glideTarget = 0.0f;
            glideDelta = -glideStep;
            break;
        case 1:
            selected = Output::highPass;
            glideTarget = 2.0f;
            glideDelta = glideStep;
            break;
        case 2:
            selected = Output::bandPass;
            glideTarget = 1.0f;
            // Band-pass lies between the other two, so the direction depends on where the glide
            // stands. From high-pass (2.0) the delta is -0.0025, and it takes 400 samples to reach
            // 1.0.
            glideDelta = glidePos <= 1.0f ? glideStep : -glideStep;
            break;
        default:
            // An unknown type leaves the selection and any glide untouched.
            return;
    }
    gliding = true;
}

float StereoSatFilter::coefficientFor (float cutoff, float previous) noexcept
{
    // The comparison is against the last converted cutoff, not the last seen one. A slow drift
    // therefore builds up until it leaves the tolerance, and only then is the coefficient
    // recomputed.
    if (std::fabs (cutoff - cachedCutoff) <= satfilter::cutoffTolerance)
        return previous;

    cachedCutoff = cutoff;
    return satfilter::tangentOf (toFrequency (cutoff), 0.499f * sampleRate, piOverRate);
}

float StereoSatFilter::outputOf (const Channel& c) noexcept { return outputFrom (c.lp, c.bp, c.hp); }

float StereoSatFilter::outputFrom (float lp, float bp, float hp) noexcept
{
    if (! gliding)
        return selected == Output::lowPass ? lp : (selected == Output::highPass ? hp : bp);

    const float p = glidePos;
    // Position 0 to 1 mixes low- into band-pass and above 1 mixes band- into high-pass. For
    // example, p = 1.5 gives bp + 0.5 (hp - bp), halfway between band- and high-pass.
    return p <= 1.0f ? lp + p * (bp - lp) : bp + (p - 1.0f) * (hp - bp);
}

template <int Count>
void StereoSatFilter::runTogether (StereoSatFilter* const* filters, int n) noexcept
{
    // Cursors and channel states as locals: the output stores cannot touch them, so they need
    // not be reloaded after every sample.
    struct Work
    {
        const float* xl;
        const float* xr;
        const float* cutoff;
        const float* resonance;
        int s0, s1, s2, s3;
        float* outL;
        float* outR;
        Channel l, r;
    };
    // Count fixes the array size at compile time; process() and processBatch() both use Count 1.
    Work work[static_cast<size_t> (Count)];
    for (int g = 0; g < Count; ++g)
    {
        auto& f = *filters[g];
        work[g] = { f.in[0],     f.in[1],     f.in[2],   f.in[3],    f.stride[0], f.stride[1],
                    f.stride[2], f.stride[3], f.outLeft, f.outRight, f.left,      f.right };
    }

    for (int i = 0; i < n; ++i)
    {
        for (int g = 0; g < Count; ++g)
        {
            auto& f = *filters[g];
            auto& w = work[g];
            // The left channel's gPrev serves as the previous coefficient, so an unchanged cutoff
            // reuses it without conversion.
            const float e = f.coefficientFor (*w.cutoff, w.l.gPrev);
            const float t = *w.resonance;
            // Both channels always carry the same previous coefficient.
            const auto shared = satfilter::sharedTerms (w.l.gPrev, t);
            satfilter::channelStep (w.l, shared, *w.xl, t, e);
            satfilter::channelStep (w.r, shared, *w.xr, t, e);

            bool finished = false;
            if (f.gliding)
            {
                // The glide steps before the output, so the very first sample after an event is
                // already moved by one step.
                f.glidePos += f.glideDelta;
                finished = f.glideDelta > 0.0f ? f.glidePos >= f.glideTarget : f.glidePos <= f.glideTarget;
                if (finished)
                    f.glidePos = f.glideTarget;
            }

            *w.outL++ = f.outputOf (w.l);
            *w.outR++ = f.outputOf (w.r);

            // The glide ends only after the sample is written, so the last glide sample still goes
            // through the mix at its target. writeOutputs() keeps the same order so that the batch
            // path matches this output to the bit.
            if (finished)
            {
                f.glideDelta = 0.0f;
                f.gliding = false;
            }

            w.xl += w.s0;
            w.xr += w.s1;
            w.cutoff += w.s2;
            w.resonance += w.s3;
        }
    }

    // Writing back the channels and the advanced output cursors lets a later call continue where
    // this one stopped.
    for (int g = 0; g < Count; ++g)
    {
        auto& f = *filters[g];
        f.left = work[g].l;
        f.right = work[g].r;
        f.outLeft = work[g].outL;
        f.outRight = work[g].outR;
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
using namespace satfilter;

/** The lanes' chunk, on the heap rather than on the audio thread's stack: the filters run in
    the batch use the first one's. */
struct StereoSatFilter::Scratch
{
    WideChunk chunk;
};

void StereoSatFilter::prepareInputs (WideChunk& chunk, WidePreparation& preparation, SimdLevel level, int g,
                                     const float** port, float& previous, int n) noexcept
{
    // Only the default pitch function goes through the vectorised tangent routines. Any other
    // function is converted sample by sample below, which overwrites the coefficient row.
    const bool tangents = toFrequency == &::pitchToFrequency;
    if (level >= SimdLevel::avx512)
    {
        // The recursion gathers the inputs and computes the tangents itself.
        for (int k = 0; k < 4; ++k)
        {
            preparation.port[g][k] = port[k];
            preparation.stride[g][k] = stride[k];
        }
        preparation.tangents[g] = tangents;
        preparation.highest[g] = 0.499f * sampleRate;
        preparation.piOverRate[g] = piOverRate;
        preparation.cachedCutoff[g] = &cachedCutoff;
        preparation.previous[g] = &previous;
    }
    else
    {
        // Row 2g holds the left input and 2g + 1 the right; the resonance and coefficient rows are
        // indexed by the filter alone.
        gatherPortSse (port[0], stride[0], chunk.xRows[2 * g], n);
        gatherPortSse (port[1], stride[1], chunk.xRows[2 * g + 1], n);
        gatherPortSse (port[3], stride[3], chunk.tRows[g], n);
        const float highest = 0.499f * sampleRate;
        if (tangents && level >= SimdLevel::avx2)
            chunkCoefficientsAvx2 (port[2], stride[2], n, highest, piOverRate, cachedCutoff, previous, chunk.eRows[g]);
        else if (tangents)
            chunkCoefficients<Lanes4> (port[2], stride[2], n, highest, piOverRate, cachedCutoff, previous,
                                       chunk.eRows[g]);
    }
    if (! tangents)
        for (int i = 0; i < n; ++i)
            chunk.eRows[g][i] = previous = coefficientFor (port[2][i * stride[2]], previous);
    // Ports advance past the chunk so that the next chunk's gather starts at the following sample.
    for (int k = 0; k < 4; ++k)
        port[k] += stride[k] * n;
}

bool StereoSatFilter::aimOutputs (float** pair, float* spare, int n) noexcept
{
    if (gliding)
    {
        // The cursors are not advanced here, because writeOutputs() advances them once it has
        // written through the glide.
        pair[0] = pair[1] = spare;
        return true;
    }
    pair[0] = outLeft;
    pair[1] = outRight;
    outLeft += n;
    outRight += n;
    return false;
}

// Per chunk: each filter's inputs and coefficients as rows (vector work across samples), the
// rows transposed to lanes, the recursion, and the outputs transposed back. The recursion is a
// long chain of dependent steps per sample that leaves most of the processor idle: with
// AVX-512 the gathers, coefficients and transposes of the next block of samples and the
// transposes of the previous one run inside it, and a chunk is as long as the engine's usual
// block, as every chunk starts with work the chain cannot hide.
void StereoSatFilter::runInChunks (StereoSatFilter* const* filters, int count, int n) noexcept
{
    WideState st;
    WideChunk& chunk = filters[0]->scratch->chunk;
    const SimdLevel level = activeSimdLevel();

    // Unused lanes run on copies of the last filter's right channel, and read its rows.
    for (int lane = 0; lane < wideLanes; ++lane)
    {
        // Lane 2g carries filter g's left channel and 2g + 1 its right. With count 3, lanes 4 and
        // 5 carry filter 2, and lanes 6 and up run copies of filter 2's right channel.
        const int g = std::min (lane / 2, count - 1);
        toLanes (st, lane, lane % 2 == 0 && lane / 2 < count ? filters[g]->left : filters[g]->right);
    }
    const float* channelRows[wideLanes];
    const float* resonanceRows[wideLanes];
    const float* coefficientRows[wideLanes];
    for (int lane = 0; lane < wideLanes; ++lane)
    {
        const auto k = static_cast<size_t> (lane);
        channelRows[k] = chunk.xRows[std::min (lane, 2 * count - 1)];
        resonanceRows[k] = chunk.tRows[std::min (lane / 2, count - 1)];
        coefficientRows[k] = chunk.eRows[std::min (lane / 2, count - 1)];
    }

    constexpr int most = wideLanes / 2;
    const float* ports[most][4];
    float previous[most];
    for (int g = 0; g < count; ++g)
    {
        auto& f = *filters[g];
        std::copy (f.in, f.in + 4, ports[g]);
        // The chunk coefficient routines start from the left channel's previous coefficient, as in
        // the scalar path.
        previous[g] = f.left.gPrev;
        // Bits 2g and 2g + 1 mark the filter's two lanes; for g = 2 this is 0x30. A band-pass
        // filter sets neither mask.
        const auto pair = static_cast<__mmask16> (3u << (2 * g));
        if (f.selected == Output::lowPass)
            st.lowPass = static_cast<__mmask16> (st.lowPass | pair);
        else if (f.selected == Output::highPass)
            st.highPass = static_cast<__mmask16> (st.highPass | pair);
    }

    // Where a gliding filter's lanes go instead of its outputs.
    alignas (64) float spare[wideChunk];
    WidePreparation preparation;
    preparation.count = count;
    for (int done = 0; done < n; done += wideChunk)
    {
        const int size = std::min (wideChunk, n - done);
        float* outputs[wideLanes];
        bool anyGliding = false;
        for (int g = 0; g < count; ++g)
        {
            filters[g]->prepareInputs (chunk, preparation, level, g, ports[g], previous[g], size);
            // aimOutputs() comes first in the expression, so every filter gets its outputs aimed
            // even after another filter is already found gliding.
            anyGliding = filters[g]->aimOutputs (outputs + 2 * g, spare, size) || anyGliding;
        }

        if (level >= SimdLevel::avx512)
        {
            // The transposes run inside the recursion.
            recurseWide (st, chunk,
                         { channelRows, resonanceRows, coefficientRows, outputs, 2 * count, &preparation, anyGliding },
                         size);
        }
        else
        {
            transposeRowsSse (channelRows, &chunk.x[0][0], size);
            transposeRowsSse (resonanceRows, &chunk.t[0][0], size);
            transposeRowsSse (coefficientRows, &chunk.e[0][0], size);
            if (level >= SimdLevel::avx2)
                recurseAvx2 (st, chunk, (count + 3) / 4, anyGliding, size);
            else
                recurseSse (st, chunk, (count + 1) / 2, anyGliding, size);
            transposeToRowsSse (&chunk.chosen[0][0], outputs, 2 * count, size);
        }
        // Gliding filters take their samples from the full lp/bp/hp arrays, which also advances
        // their glide. This happens only after the recursion has filled those arrays.
        for (int g = 0; g < count; ++g)
            if (filters[g]->gliding)
                filters[g]->writeOutputs (&chunk.lp[0][0], &chunk.bp[0][0], &chunk.hp[0][0], 2 * g, wideLanes, size);
    }

    // Lane states go back into the channels, so that a later process() or batch call continues
    // from them.
    for (int g = 0; g < count; ++g)
    {
        fromLanes (st, 2 * g, filters[g]->left);
        fromLanes (st, 2 * g + 1, filters[g]->right);
    }
}
#else
struct StereoSatFilter::Scratch
{};
#endif

void StereoSatFilter::writeOutputs (const float* lp, const float* bp, const float* hp, int lane, int laneStride,
                                    int n) noexcept
{
    float* l = outLeft;
    float* r = outRight;
    // Sample i of lane L sits at L + i × laneStride, and the right channel sits one lane further
    // on.
    auto k = static_cast<size_t> (lane);
    const auto step = static_cast<size_t> (laneStride);
    int i = 0;
    // While the glide lasts, each sample mixes the three outputs. Once it ends, the rest of the
    // chunk is copied straight from the selected array.
    for (; i < n && gliding; ++i, k += step)
    {
        glidePos += glideDelta;
        const bool finished = glideDelta > 0.0f ? glidePos >= glideTarget : glidePos <= glideTarget;
        if (finished)
            glidePos = glideTarget;
        *l++ = outputFrom (lp[k], bp[k], hp[k]);
        *r++ = outputFrom (lp[k + 1], bp[k + 1], hp[k + 1]);
        if (finished)
        {
            glideDelta = 0.0f;
            gliding = false;
        }
    }
    const float* chosen = selected == Output::lowPass ? lp : (selected == Output::highPass ? hp : bp);
    for (; i < n; ++i, k += step)
    {
        *l++ = chosen[k];
        *r++ = chosen[k + 1];
    }
    outLeft = l;
    outRight = r;
}

void StereoSatFilter::process (int n) noexcept
{
    StereoSatFilter* self = this;
    // A single filter goes through the same per-sample loop as the scalar batch path, so both give
    // the same output.
    runTogether<1> (&self, n);
}

int StereoSatFilter::getBatchKey() const noexcept { return productModule::stereoSatFilter; }

void StereoSatFilter::processBatch (Module* const* modules, int count, int n) noexcept
{
    constexpr int most = 6;
    StereoSatFilter* filters[most];
    // Filters are taken in groups of at most six. A lone filter, or a build below SSE2, runs each
    // filter through the scalar loop.
    for (int first = 0; first < count; first += most)
    {
        const int size = std::min (most, count - first);
        for (int g = 0; g < size; ++g)
            filters[g] = static_cast<StereoSatFilter*> (modules[first + g]);
#if defined(__GNUC__) && defined(__x86_64__)
        if (size > 1 && activeSimdLevel() >= SimdLevel::sse2)
        {
            runInChunks (filters, size, n);
            continue;
        }
#endif
        for (int g = 0; g < size; ++g)
            runTogether<1> (filters + g, n);
    }
}

// The scratch chunk is allocated here so that the audio thread never allocates.
StereoSatFilter::StereoSatFilter() : scratch (new Scratch)
{
    numInputs = 4;
    numOutputs = 2;
    wantsSampleRate = true;
}

StereoSatFilter::~StereoSatFilter() = default;
