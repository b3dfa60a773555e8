#include "processor/modules/satfilter/ChunkRecursion.h"

#include "processor/modules/satfilter/Coefficients.h"
#include "processor/modules/satfilter/LaneTransposes.h"
#include "processor/modules/satfilter/RecursionStep.h"

#include <cstddef>

#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
namespace
{
/** The recursion over a chunk of n samples in Vectors vectors of V: channelStep() lane for lane
    on the inputs in c.x, c.t and c.e, the chosen outputs into c.chosen (and the three outputs
    into c.lp, c.bp and c.hp when everyOutput). shadow (i) runs after sample i: work the
    out-of-order core can do beside the recursion's chain. */
template <typename V, size_t Vectors, typename Shadow>
inline void recurseLanes (WideState& s, WideChunk& c, bool everyOutput, int n, Shadow& shadow) noexcept
{
    using Mask = decltype (greater (V {}, V {}));
    constexpr int width = V::width;
    ChannelState<V> st[Vectors];
    // Copies of what the loop's stores could otherwise oblige it to read again every sample.
    Mask lowPass[Vectors], highPass[Vectors];
    for (size_t v = 0; v < Vectors; ++v)
    {
        const int first = width * static_cast<int> (v);
        st[v] = { V::load (s.hp + first), V::load (s.lp + first), V::load (s.bp + first), V::load (s.gPrev + first),
                  V::load (s.s1 + first), V::load (s.s2 + first), V::load (s.z1 + first), V::load (s.z2 + first) };
        lowPass[v] = Mask::fromBits (s.lowPass, first);
        highPass[v] = Mask::fromBits (s.highPass, first);
    }

    for (int i = 0; i < n; ++i)
    {
        for (size_t v = 0; v < Vectors; ++v)
        {
            auto& channel = st[v];
            const int first = width * static_cast<int> (v);
            const V t = V::load (c.t[i] + first);
            channelStep (channel, sharedTerms (channel.gPrev, t), V::load (c.x[i] + first), t,
                         V::load (c.e[i] + first));
            select (lowPass[v], channel.lp, select (highPass[v], channel.hp, channel.bp)).store (c.chosen[i] + first);
            if (everyOutput)
            {
                channel.lp.store (c.lp[i] + first);
                channel.bp.store (c.bp[i] + first);
                channel.hp.store (c.hp[i] + first);
            }
        }
        shadow (i);
    }

    for (size_t v = 0; v < Vectors; ++v)
    {
        const int first = width * static_cast<int> (v);
        st[v].hp.store (s.hp + first);
        st[v].lp.store (s.lp + first);
        st[v].bp.store (s.bp + first);
        st[v].gPrev.store (s.gPrev + first);
        st[v].s1.store (s.s1 + first);
        st[v].s2.store (s.s2 + first);
        st[v].z1.store (s.z1 + first);
        st[v].z2.store (s.z2 + first);
    }
}

/** The inputs of samples first to first + 15 (or to the end of the chunk's n) into the rows;
    part 0 the channels, 1 the resonances, 2 + g the coefficients of filter g. */
__attribute__ ((target ("avx512f"))) inline void prepareRows (const WidePreparation& p, WideChunk& c, int part,
                                                              int first, int n) noexcept
{
    const int size = std::min (16, n - first);
    if (part == 0)
    {
        for (int g = 0; g < p.count; ++g)
            for (int side = 0; side < 2; ++side)
                gatherPort (p.port[g][side] + first * p.stride[g][side], p.stride[g][side],
                            c.xRows[2 * g + side] + first, size);
    }
    else if (part == 1)
    {
        for (int g = 0; g < p.count; ++g)
            gatherPort (p.port[g][3] + first * p.stride[g][3], p.stride[g][3], c.tRows[g] + first, size);
    }
    else
    {
        const int g = part - 2;
        if (g < p.count && p.tangents[g])
            chunkCoefficients<Lanes16> (p.port[g][2] + first * p.stride[g][2], p.stride[g][2], size, p.highest[g],
                                        p.piOverRate[g], *p.cachedCutoff[g], *p.previous[g], c.eRows[g] + first);
    }
}

/** The work recurseWide() does beside the recursion: the inputs of each block of sixteen
    samples gathered, their coefficients computed and transposed a block ahead (the channels'
    rows at sample 3 of the block before, the resonances' at 7, the coefficients' at 11), and
    the chosen outputs transposed back to rows a block behind. */
struct WideShadow
{
    const WidePreparation& preparation;
    const WideRows& rows;
    WideChunk& c;
    int n;
    int outputsDone = 0;

    /** Before the recursion: the first block's inputs. */
    __attribute__ ((target ("avx512f"))) void start() noexcept
    {
        for (int part = 0; part < 2 + preparation.count; ++part)
            prepareRows (preparation, c, part, 0, n);
        transposeBlock (rows.x, c.x, 0);
        transposeBlock (rows.t, c.t, 0);
        transposeBlock (rows.e, c.e, 0);
    }

    __attribute__ ((target ("avx512f"))) void operator() (int i) noexcept
    {
        static constexpr int partAt[16] = { 0, 2, 3, -1, 1, 4, 5, -1, 6, 7, -1, -1, -1, -1, -1, -1 };
        const int part = partAt[i & 15];
        if (part >= 0 && (i & ~15) + 16 < n)
            prepareRows (preparation, c, part, (i & ~15) + 16, n);

        // Every fourth sample one transpose: the next block's inputs, then the previous block's
        // outputs.
        if ((i & 3) == 3)
        {
            const int job = (i >> 2) & 3;
            const int block = i & ~15;
            if (job < 3)
            {
                if (block + 16 < n)
                    transposeBlock (job == 0 ? rows.x : (job == 1 ? rows.t : rows.e),
                                    job == 0 ? c.x : (job == 1 ? c.t : c.e), block + 16);
            }
            else if (block > 0)
            {
                transposeBlockToRows (c.chosen, rows.out, rows.outLanes, block - 16, n);
                outputsDone = block;
            }
        }
    }

    /** After the recursion: the outputs not yet transposed. */
    __attribute__ ((target ("avx512f"))) void finish() noexcept
    {
        for (; outputsDone < n; outputsDone += 16)
            transposeBlockToRows (c.chosen, rows.out, rows.outLanes, outputsDone, n);
    }
};

/** Nothing beside the four-lane recursion: its inputs are ready before it and its outputs
    are taken after it. */
struct NoShadow
{
    void operator() (int) noexcept {}
};
} // namespace

// The recursion is a long chain of dependent steps per sample that leaves most of the
// processor idle; each step of the shadow is small enough for the out-of-order core to do
// beside it. flatten inlines the recursion's templates, whose operations carry the avx512f
// target, into this function, as a call to any of them would cost more than its work.
__attribute__ ((target ("avx512f"), flatten)) void recurseWide (WideState& s, WideChunk& c, const WideRows& rows,
                                                                int n) noexcept
{
    WideShadow shadow { *rows.preparation, rows, c, n };
    shadow.start();
    recurseLanes<Lanes16, 1> (s, c, rows.everyOutput, n, shadow);
    shadow.finish();
}

void recurseSse (WideState& s, WideChunk& c, int vectors, bool everyOutput, int n) noexcept
{
    NoShadow none;
    if (vectors <= 1)
        recurseLanes<Lanes4, 1> (s, c, everyOutput, n, none);
    else if (vectors == 2)
        recurseLanes<Lanes4, 2> (s, c, everyOutput, n, none);
    else if (vectors == 3)
        recurseLanes<Lanes4, 3> (s, c, everyOutput, n, none);
    else
        recurseLanes<Lanes4, 4> (s, c, everyOutput, n, none);
}

__attribute__ ((target ("avx2"), flatten)) void recurseAvx2 (WideState& s, WideChunk& c, int vectors, bool everyOutput,
                                                             int n) noexcept
{
    NoShadow none;
    if (vectors <= 1)
        recurseLanes<Lanes8, 1> (s, c, everyOutput, n, none);
    else
        recurseLanes<Lanes8, 2> (s, c, everyOutput, n, none);
}

__attribute__ ((target ("avx2"), flatten)) void chunkCoefficientsAvx2 (const float* cutoff, int stride, int n,
                                                                       float highest, float piOverRate,
                                                                       float& cachedCutoff, float& previous,
                                                                       float* out) noexcept
{
    chunkCoefficients<Lanes8> (cutoff, stride, n, highest, piOverRate, cachedCutoff, previous, out);
}

void rootsOutsideTable (const float* q, float* roots, unsigned lanes, unsigned negative, int width) noexcept
{
    for (int lane = 0; lane < width; ++lane)
        if ((lanes >> lane) & 1)
        {
            const float root = fastRoot (q[lane]);
            roots[lane] = ((negative >> lane) & 1) != 0 ? -root : root;
        }
}
} // namespace satfilter
#endif
