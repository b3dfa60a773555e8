#include "processor/modules/satfilter/ChunkRecursion.h"
#include "engine/graph/Pitch.h"
#include "processor/modules/satfilter/Coefficients.h"
#include "processor/modules/satfilter/RecursionStep.h"
#include "tests/processor/modules/satfilter/LaneTesting.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace satfilter;
using namespace satfilter_testing;

namespace
{
constexpr int most = 6;

float wave (int k, int i, float speed)
{
    return std::sin (speed * static_cast<float> (i + 1) + 0.7f * static_cast<float> (k));
}

/** Up to six filters' ports over a chunk: the inputs of filter g saturate for g = 3, sit in
    the denormal range for g = 5 and turn infinite now and then for g = 1; the cutoff is
    constant for odd g, runs below 10 Hz and above 0.499 of the rate for g = 2; the resonance is
    held for every g but 4 and stays at 0.98 for g = 2. */
struct Ports
{
    alignas (64) float in[most][4][wideChunk];
    int stride[most][4];

    Ports()
    {
        for (int g = 0; g < most; ++g)
        {
            const float loudness = g == 3 ? 1.0e8f : (g == 5 ? 1.0e-39f : 1.0f + static_cast<float> (g));
            for (int i = 0; i < wideChunk; ++i)
            {
                const auto s = static_cast<size_t> (i);
                auto& p = in[g];
                p[0][s] = loudness * wave (g, i, 0.37f);
                p[1][s] =
                    g == 1 && i % 19 == 4 ? std::numeric_limits<float>::infinity() : loudness * wave (g, i, 0.21f);
                p[2][s] = g == 2 ? 3.0f * wave (g, i, 0.1f) : 0.1f + 0.3f * wave (g, i, 0.05f);
                p[3][s] = g == 2 ? 0.98f : 0.49f + 0.49f * wave (g, i, 0.02f);
            }
            stride[g][0] = stride[g][1] = 1;
            stride[g][2] = g % 2 == 1 ? 0 : 1;
            stride[g][3] = g == 4 ? 1 : 0;
        }
    }
};

/** Each filter's state at the chunk's start: channels settled to different values, lane pairs
    of one filter sharing the previous coefficient; the outputs each filter chooses. */
struct Start
{
    WideState lanes;
    float cachedCutoff[most], previous[most];

    explicit Start (int count)
    {
        for (int k = 0; k < wideLanes; ++k)
        {
            const auto lane = static_cast<size_t> (k);
            const int g = std::min (k / 2, count - 1);
            lanes.hp[lane] = lanes.lp[lane] = lanes.bp[lane] = 0.1f * static_cast<float> (k);
            lanes.gPrev[lane] = tangentOf (200.0f + 300.0f * static_cast<float> (g), highest, piOverRate);
            lanes.z1[lane] = 0.01f * static_cast<float> (k);
            lanes.z2[lane] = -0.02f * static_cast<float> (k);
            lanes.s1[lane] = lanes.z1[lane] + lanes.z1[lane];
            lanes.s2[lane] = lanes.z2[lane] + lanes.z2[lane];
        }
        for (int g = 0; g < most; ++g)
        {
            // Filter 0 starts as after a reset; the others converted a nearby cutoff last.
            cachedCutoff[g] = g == 0 ? -100.0f : 0.1f;
            previous[g] = lanes.gPrev[static_cast<size_t> (2 * g)];
            const auto pair = static_cast<__mmask16> (3u << (2 * g));
            if (g % 3 == 0)
                lanes.lowPass = static_cast<__mmask16> (lanes.lowPass | pair);
            else if (g % 3 == 1)
                lanes.highPass = static_cast<__mmask16> (lanes.highPass | pair);
        }
    }
};

/** A chunk's outputs: the chosen one per lane, sample by sample, and the three while gliding. */
struct Outputs
{
    alignas (64) float chosen[wideLanes][wideChunk];
    alignas (64) float all[3][wideChunk][wideLanes];
    WideState state;
    float cachedCutoff[most], previous[most];
};

/** The reference: filter by filter, channel by channel, sample by sample in floats. */
void runScalar (const Ports& p, const Start& start, int count, int n, Outputs& out)
{
    out.state = start.lanes;
    for (int g = 0; g < count; ++g)
    {
        float cached = start.cachedCutoff[g], previous = start.previous[g];
        float e[wideChunk];
        for (int i = 0; i < n; ++i)
        {
            const float cutoff = p.in[g][2][static_cast<size_t> (i * p.stride[g][2])];
            if (! (std::fabs (cutoff - cached) <= cutoffTolerance))
            {
                cached = cutoff;
                previous = tangentOf (pitchToFrequency (cutoff), highest, piOverRate);
            }
            e[i] = previous;
        }
        out.cachedCutoff[g] = cached;
        out.previous[g] = previous;
        for (int side = 0; side < 2; ++side)
        {
            const int k = 2 * g + side;
            const auto lane = static_cast<size_t> (k);
            auto& s = out.state;
            ChannelState<float> c;
            fromLanes (s, k, c);
            for (int i = 0; i < n; ++i)
            {
                const float t = p.in[g][3][static_cast<size_t> (i * p.stride[g][3])];
                channelStep (c, sharedTerms (c.gPrev, t), p.in[g][side][static_cast<size_t> (i)], t, e[i]);
                const auto at = static_cast<size_t> (i);
                const bool low = (s.lowPass >> k) & 1, high = (s.highPass >> k) & 1;
                out.chosen[lane][at] = low ? c.lp : (high ? c.hp : c.bp);
                out.all[0][at][lane] = c.lp;
                out.all[1][at][lane] = c.bp;
                out.all[2][at][lane] = c.hp;
            }
            toLanes (s, k, c);
        }
    }
}

/** The lanes' run: the level's recursion over one chunk, its inputs prepared as the filter
    prepares them (gathered, with coefficients, and transposed before the four- and eight-lane
    recursions; described for the sixteen-lane one, which gathers them itself). */
void runLanes (const Ports& p, const Start& start, int count, int n, int width, Outputs& out)
{
    auto chunk = std::make_unique<WideChunk>();
    out.state = start.lanes;
    std::copy (start.cachedCutoff, start.cachedCutoff + most, out.cachedCutoff);
    std::copy (start.previous, start.previous + most, out.previous);
    for (auto& row : out.chosen)
        std::fill (row, row + wideChunk, untouched);

    const float* channelRows[wideLanes];
    const float* resonanceRows[wideLanes];
    const float* coefficientRows[wideLanes];
    float* outputs[wideLanes];
    for (int lane = 0; lane < wideLanes; ++lane)
    {
        const auto k = static_cast<size_t> (lane);
        channelRows[k] = chunk->xRows[std::min (lane, 2 * count - 1)];
        resonanceRows[k] = chunk->tRows[std::min (lane / 2, count - 1)];
        coefficientRows[k] = chunk->eRows[std::min (lane / 2, count - 1)];
        outputs[k] = out.chosen[k];
    }
    WidePreparation preparation {};
    preparation.count = count;
    for (int g = 0; g < count; ++g)
    {
        for (int k = 0; k < 4; ++k)
        {
            preparation.port[g][k] = p.in[g][k];
            preparation.stride[g][k] = p.stride[g][k];
        }
        preparation.tangents[g] = true;
        preparation.highest[g] = highest;
        preparation.piOverRate[g] = piOverRate;
        preparation.cachedCutoff[g] = &out.cachedCutoff[g];
        preparation.previous[g] = &out.previous[g];
        if (width < 16)
        {
            gatherPortSse (p.in[g][0], p.stride[g][0], chunk->xRows[2 * g], n);
            gatherPortSse (p.in[g][1], p.stride[g][1], chunk->xRows[2 * g + 1], n);
            gatherPortSse (p.in[g][3], p.stride[g][3], chunk->tRows[g], n);
            (width == 8 ? &chunkCoefficientsAvx2 : &chunkCoefficients<Lanes4>) (p.in[g][2], p.stride[g][2], n, highest,
                                                                                piOverRate, out.cachedCutoff[g],
                                                                                out.previous[g], chunk->eRows[g]);
        }
    }

    if (width == 16)
        recurseWide (out.state, *chunk,
                     { channelRows, resonanceRows, coefficientRows, outputs, 2 * count, &preparation, true }, n);
    else
    {
        transposeRowsSse (channelRows, &chunk->x[0][0], n);
        transposeRowsSse (resonanceRows, &chunk->t[0][0], n);
        transposeRowsSse (coefficientRows, &chunk->e[0][0], n);
        if (width == 8)
            recurseAvx2 (out.state, *chunk, (count + 3) / 4, true, n);
        else
            recurseSse (out.state, *chunk, (count + 1) / 2, true, n);
        transposeToRowsSse (&chunk->chosen[0][0], outputs, 2 * count, n);
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < wideLanes; ++k)
        {
            const auto at = static_cast<size_t> (i);
            const auto lane = static_cast<size_t> (k);
            out.all[0][at][lane] = chunk->lp[at][lane];
            out.all[1][at][lane] = chunk->bp[at][lane];
            out.all[2][at][lane] = chunk->hp[at][lane];
        }
}

class ChunkRecursionTest : public EveryLevel
{
protected:
    void SetUp() override
    {
        EveryLevel::SetUp();
        if (width() == 1)
            GTEST_SKIP() << "the scalar filter runs each filter on its own";
    }
};
SATFILTER_EVERY_LEVEL (ChunkRecursionTest);
} // namespace

TEST_P (ChunkRecursionTest, EveryFiltersLanesGiveItsScalarRun)
{
    // One to six filters, as many as a batch runs together (with unused lanes, and in one to
    // three four-lane vectors); chunks ending inside a vector and inside a block of sixteen
    // samples.
    const auto ports = std::make_unique<Ports>();
    for (int count : { 1, 2, 3, 4, 5, 6 })
        for (int n : { 1, 3, 5, 16, 17, 33, 100, 127, 128 })
        {
            SCOPED_TRACE (testing::Message() << count << " filters, " << n << " samples");
            const Start start (count);
            const auto expected = std::make_unique<Outputs>();
            const auto result = std::make_unique<Outputs>();
            runScalar (*ports, start, count, n, *expected);
            runLanes (*ports, start, count, n, width(), *result);

            for (int k = 0; k < 2 * count; ++k)
            {
                SCOPED_TRACE (testing::Message() << "lane " << k);
                const auto lane = static_cast<size_t> (k);
                for (size_t i = 0; i < static_cast<size_t> (n); ++i)
                {
                    ASSERT_TRUE (sameBits (result->chosen[lane][i], expected->chosen[lane][i]))
                        << "sample " << i << ": " << result->chosen[lane][i] << " against "
                        << expected->chosen[lane][i];
                    for (size_t o = 0; o < 3; ++o)
                        ASSERT_TRUE (sameBits (result->all[o][i][lane], expected->all[o][i][lane]))
                            << "sample " << i << ", output " << o;
                }
                ASSERT_EQ (result->chosen[lane][static_cast<size_t> (n) % wideChunk],
                           n == wideChunk ? result->chosen[lane][0] : untouched)
                    << "written past the chunk";
                EXPECT_TRUE (sameBits (result->state.z1[lane], expected->state.z1[lane]));
                EXPECT_TRUE (sameBits (result->state.z2[lane], expected->state.z2[lane]));
                EXPECT_TRUE (sameBits (result->state.gPrev[lane], expected->state.gPrev[lane]));
            }
            for (int g = 0; g < count; ++g)
            {
                EXPECT_TRUE (sameBits (result->cachedCutoff[g], expected->cachedCutoff[g])) << "filter " << g;
                EXPECT_TRUE (sameBits (result->previous[g], expected->previous[g])) << "filter " << g;
            }
        }
}
