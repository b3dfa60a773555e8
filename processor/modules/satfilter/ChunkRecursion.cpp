#include "processor/modules/satfilter/ChunkRecursion.h"

#include "processor/modules/satfilter/Coefficients.h"
#include "processor/modules/satfilter/LaneTransposes.h"

#if defined(__GNUC__) && defined(__x86_64__)
namespace satfilter
{
namespace
{
/** fastRoot() of four values, lane for lane the same floats, for lanes whose value lies in the
    tabulated range; the others are left to the caller (the result there is meaningless). */
inline __m128 fastRootLanes (__m128 q, __m128i& inRange) noexcept
{
    using namespace fast_root_detail;
    const __m128i bits = _mm_castps_si128 (q);
    const __m128i biased = _mm_srli_epi32 (bits, 23);
    inRange =
        _mm_and_si128 (_mm_cmpgt_epi32 (biased, _mm_set1_epi32 (94)), _mm_cmplt_epi32 (biased, _mm_set1_epi32 (159)));

    const __m128i row = _mm_and_si128 (_mm_srli_epi32 (bits, intervalShift), _mm_set1_epi32 (rows - 1));
    alignas (16) int32_t rows[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (rows), _mm_and_si128 (row, inRange));
    __m128 c0 = _mm_loadu_ps (table.coefficients[rows[0]]);
    __m128 c1 = _mm_loadu_ps (table.coefficients[rows[1]]);
    __m128 c2 = _mm_loadu_ps (table.coefficients[rows[2]]);
    __m128 c3 = _mm_loadu_ps (table.coefficients[rows[3]]);
    _MM_TRANSPOSE4_PS (c0, c1, c2, c3);

    const __m128i mBits = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000));
    const __m128i startBits = _mm_and_si128 (mBits, _mm_set1_epi32 (~((1 << intervalShift) - 1)));
    const __m128 t = _mm_sub_ps (_mm_castsi128_ps (mBits), _mm_castsi128_ps (startBits));

    const __m128i half = _mm_srai_epi32 (_mm_sub_epi32 (biased, _mm_set1_epi32 (127)), 1);
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (half, _mm_set1_epi32 (127)), 23));

    const __m128 g = _mm_add_ps (_mm_add_ps (c0, _mm_mul_ps (t, c1)),
                                 _mm_mul_ps (_mm_mul_ps (t, t), _mm_add_ps (c2, _mm_mul_ps (t, c3))));
    return _mm_mul_ps (g, scale);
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
            coefficientsWide (p.port[g][2] + first * p.stride[g][2], p.stride[g][2], size, p.highest[g],
                              p.piOverRate[g], *p.cachedCutoff[g], *p.previous[g], c.eRows[g] + first);
    }
}

/** value with the sign flipped in the given lanes. */
__attribute__ ((target ("avx512f"))) inline __m512 negated (__m512 value, __mmask16 lanes, __m512i sign) noexcept
{
    const __m512i bits = _mm512_castps_si512 (value);
    return _mm512_castsi512_ps (_mm512_mask_xor_epi32 (bits, lanes, bits, sign));
}

/** The lanes whose value is not 0 and lies below 2^-125, where halving it rounds. */
__attribute__ ((target ("avx512f"))) inline unsigned roundsWhenHalved (__m512 value) noexcept
{
    const __m512i bits = _mm512_and_si512 (_mm512_castps_si512 (value), _mm512_set1_epi32 (0x7fffffff));
    return _mm512_mask_cmplt_epu32_mask (_mm512_test_epi32_mask (bits, bits), bits, _mm512_set1_epi32 (0x01000000));
}
} // namespace

/** Channel.tick() in sixteen lanes, to the bit. What does not depend on the channel state (the
    terms of the previous coefficient and the resonance) is computed beside the recursion, and
    the recursion's own chain is shortened by exact rewrites only: a product with m = +-1 is a
    sign flip, (o m) u - m = m (o u - 1), (2 m) u = m (2 u), and the root comes from registers
    with its sign and power of two applied to its terms (see fastRootLanes16()). The chain goes on
    with the doubled quotient 2 d, which saves its doubling; the quotient for the outputs is
    formed beside it, and the rare lanes where the two could differ by the bit (values leaving
    the normal range) are caught by a test whose branch is predicted. The integrators' s1 and s2
    are doubled from z1 and z2 as in tick(): forming them from doubled terms instead saves a step
    of the chain but needs its own test against the plain values, and on processors whose
    additions take two cycles (AMD Zen 5) that test's instructions cost the loop more than the
    step.

    The recursion fills its own inputs, a block of sixteen samples ahead: the filters' ports
    gathered into rows, the coefficients computed, the rows transposed; and the chosen outputs
    leave as rows, a block behind. Each step is small enough for the out-of-order core to do
    beside the chain, which leaves most of the processor idle. */
__attribute__ ((target ("avx512f"))) void recurseWide (WideState& s, WideChunk& c, const WideRows& rows, int n) noexcept
{
    const __m512 one = _mm512_set1_ps (1.0f);
    const __m512 two = _mm512_set1_ps (2.0f);
    const __m512 minusTwo = _mm512_set1_ps (-2.0f);
    const __m512 vBase = _mm512_set1_ps (1.84089005f);
    const __m512 zero = _mm512_setzero_ps();
    const __m512 tiny = _mm512_set1_ps (1.0e-30f);
    const __m512 offset = _mm512_set1_ps (1.0e-8f);
    const __m512 half = _mm512_set1_ps (0.5f);
    const __m512i magnitudeBits = _mm512_set1_epi32 (0x7fffffff);
    const __m512i smallestPlain = _mm512_set1_epi32 (0x01800000); // 2^-124
    const __m512i plainSpan = _mm512_set1_epi32 (0x7f800000 - 0x01800000);
    const __m512i sign = _mm512_set1_epi32 (static_cast<int> (0x80000000u));
    const auto all = static_cast<__mmask16> (0xffff);

    __m512 a = _mm512_load_ps (s.gPrev);
    __m512 z1 = _mm512_load_ps (s.z1);
    __m512 z2 = _mm512_load_ps (s.z2);
    __m512 s1 = _mm512_load_ps (s.s1);
    __m512 s2 = _mm512_load_ps (s.s2);
    __m512 hp = _mm512_load_ps (s.hp);
    __m512 lp = _mm512_load_ps (s.lp);
    __m512 bp = _mm512_load_ps (s.bp);

    // The first block's inputs now, each later block's parts at these samples of the block
    // before, ahead of their transposes (the channels at 3, the resonances at 7, the
    // coefficients at 11).
    const WidePreparation& preparation = *rows.preparation;
    constexpr int partAt[16] = { 0, 2, 3, -1, 1, 4, 5, -1, 6, 7, -1, -1, -1, -1, -1, -1 };
    for (int part = 0; part < 2 + preparation.count; ++part)
        prepareRows (preparation, c, part, 0, n);
    transposeBlock (rows.x, c.x, 0);
    transposeBlock (rows.t, c.t, 0);
    transposeBlock (rows.e, c.e, 0);
    int outputsDone = 0;
    // Copies of what the loop's stores could otherwise oblige it to read again every sample.
    const __mmask16 lowPass = s.lowPass, highPass = s.highPass;
    const bool everyOutput = rows.everyOutput;

    for (int i = 0; i < n; ++i)
    {
        const __m512 x = _mm512_load_ps (c.x[i]);
        const __m512 t = _mm512_load_ps (c.t[i]);
        const __m512 e = _mm512_load_ps (c.e[i]);

        const __m512 h = _mm512_div_ps (one, _mm512_add_ps (one, _mm512_mul_ps (a, a)));
        const __m512 o = _mm512_mul_ps (_mm512_mul_ps (minusTwo, a), h);
        const __m512 u = _mm512_sub_ps (one, t);
        const __m512 v = _mm512_sub_ps (vBase, _mm512_mul_ps (two, t));
        const __m512 ov = _mm512_mul_ps (o, v);
        const __m512 p = _mm512_sub_ps (ov, one);
        const __m512 A = _mm512_mul_ps (o, _mm512_sub_ps (ov, two));
        const __m512 k = _mm512_sub_ps (_mm512_mul_ps (o, u), one);
        const __m512 twoU = _mm512_mul_ps (two, u);
        const __m512 minusK = negated (k, all, sign);
        const __m512 minusTwoU = negated (twoU, all, sign);

        const __m512 xs = _mm512_sub_ps (x, s2);
        const __m512 l = _mm512_mul_ps (h, _mm512_add_ps (s1, _mm512_mul_ps (a, xs)));
        const __m512 b = _mm512_sub_ps (xs, _mm512_mul_ps (a, s1));
        const __mmask16 negative = _mm512_cmp_ps_mask (l, zero, _CMP_NGT_UQ); // m = -1

        // Both signs of m side by side, chosen once the comparison is in.
        const __m512 lTimesP = _mm512_mul_ps (l, p);
        const __m512 wPlus = _mm512_sub_ps (k, lTimesP);
        const __m512 wMinus = _mm512_sub_ps (minusK, lTimesP);
        const __m512 lv = _mm512_mul_ps (l, v);
        const __m512 cPlus = _mm512_mul_ps (l, _mm512_sub_ps (lv, twoU));
        const __m512 cMinus = _mm512_mul_ps (l, _mm512_sub_ps (lv, minusTwoU));
        const __m512 qPlus = _mm512_sub_ps (_mm512_mul_ps (wPlus, wPlus), _mm512_mul_ps (A, cPlus));
        const __m512 qMinus = _mm512_sub_ps (_mm512_mul_ps (wMinus, wMinus), _mm512_mul_ps (A, cMinus));
        const __m512 w = _mm512_mask_blend_ps (negative, wPlus, wMinus);
        const __m512 C = _mm512_mask_blend_ps (negative, cPlus, cMinus);
        const __m512 q = _mm512_mask_blend_ps (negative, qPlus, qMinus);
        const __mmask16 positive = _mm512_cmp_ps_mask (q, tiny, _CMP_GT_OQ);

        __mmask16 inTable;
        __m512 r = fastRootLanes16 (q, negative, positive, inTable);
        const auto outside = static_cast<unsigned> (positive & _mm512_knot (inTable));
        if (outside != 0)
        {
            alignas (64) float qs[wideLanes], roots[wideLanes];
            _mm512_store_ps (qs, q);
            _mm512_store_ps (roots, r);
            for (int lane = 0; lane < wideLanes; ++lane)
                if ((outside >> lane) & 1)
                {
                    const float root = fastRoot (qs[lane]);
                    roots[lane] = ((negative >> lane) & 1) != 0 ? -root : root;
                }
            r = _mm512_load_ps (roots);
        }

        // Each lane divides only the form it uses: the same operands, so the same quotient.
        const __mmask16 sameSign = _mm512_cmp_ps_mask (negated (w, negative, sign), zero, _CMP_GT_OQ);
        const __mmask16 otherSign = _mm512_knot (sameSign);
        // The recursion goes on with the doubled quotient, from a doubled numerator or a halved
        // denominator; the quotient itself is its half. Both are what the plain division and
        // d + d give, to the bit, while the doubled quotient is 0 or lies between 2^-124 and the
        // largest float and the halved denominator is exact; other lanes (far outside the
        // filter's working range, if ever) take the plain division. The test is off the chain:
        // the branch is predicted.
        const __m512 halfA = _mm512_mul_ps (A, half);
        __m512 twoD = _mm512_div_ps (_mm512_mask_add_ps (_mm512_add_ps (C, C), sameSign, r, w),
                                     _mm512_mask_sub_ps (halfA, otherSign, w, r));
        __m512 d = _mm512_mul_ps (twoD, half);
        const __m512i magnitude = _mm512_and_si512 (_mm512_castps_si512 (twoD), magnitudeBits);
        const __mmask16 awkward = _mm512_mask_cmpge_epu32_mask (_mm512_test_epi32_mask (magnitude, magnitude),
                                                                _mm512_sub_epi32 (magnitude, smallestPlain), plainSpan);
        if (__builtin_expect ((awkward | roundsWhenHalved (A)) != 0, 0))
        {
            d = _mm512_div_ps (_mm512_mask_add_ps (C, sameSign, r, w), _mm512_mask_sub_ps (A, otherSign, w, r));
            twoD = _mm512_add_ps (d, d);
        }

        hp = _mm512_mul_ps (h, _mm512_sub_ps (b, twoD));
        const __m512 z1New = _mm512_add_ps (z1, _mm512_mul_ps (e, hp));
        const __m512 sum = _mm512_add_ps (z1, z1New);
        bp = _mm512_add_ps (d, _mm512_mul_ps (t, sum));
        const __m512 z2New = _mm512_add_ps (z2, _mm512_mul_ps (e, sum));
        lp = _mm512_add_ps (z2, z2New);
        z1 = _mm512_add_ps (z1New, offset);
        z2 = _mm512_add_ps (z2New, offset);
        s1 = _mm512_add_ps (z1, z1);
        s2 = _mm512_add_ps (z2, z2);
        a = e;

        _mm512_store_ps (c.chosen[i], _mm512_mask_blend_ps (lowPass, _mm512_mask_blend_ps (highPass, bp, hp), lp));
        if (everyOutput)
        {
            _mm512_store_ps (c.lp[i], lp);
            _mm512_store_ps (c.bp[i], bp);
            _mm512_store_ps (c.hp[i], hp);
        }

        const int part = partAt[i & 15];
        if (part >= 0 && (i & ~15) + 16 < n)
            prepareRows (preparation, c, part, (i & ~15) + 16, n);

        // Every fourth sample one transpose in the recursion's shadow: the next block's inputs,
        // then the previous block's outputs.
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
    for (; outputsDone < n; outputsDone += 16)
        transposeBlockToRows (c.chosen, rows.out, rows.outLanes, outputsDone, n);

    _mm512_store_ps (s.gPrev, a);
    _mm512_store_ps (s.z1, z1);
    _mm512_store_ps (s.z2, z2);
    _mm512_store_ps (s.s1, s1);
    _mm512_store_ps (s.s2, s2);
    _mm512_store_ps (s.hp, hp);
    _mm512_store_ps (s.lp, lp);
    _mm512_store_ps (s.bp, bp);
}

/** recurseWide() in Vectors four-lane vectors: Channel.tick() in the same operations and order
    as the scalar code, with the state-independent terms beside the recursion. */
template <int Vectors>
void recurseSse (WideState& s, WideChunk& c, int n) noexcept
{
    struct Lanes
    {
        __m128 a, z1, z2, s1, s2, hp, lp, bp, lowPass, highPass;
    };
    Lanes st[static_cast<size_t> (Vectors)];
    const auto bitsOf = [] (unsigned mask, int first) {
        return _mm_castsi128_ps (
            _mm_set_epi32 (-static_cast<int> ((mask >> (first + 3)) & 1), -static_cast<int> ((mask >> (first + 2)) & 1),
                           -static_cast<int> ((mask >> (first + 1)) & 1), -static_cast<int> ((mask >> first) & 1)));
    };
    for (int v = 0; v < Vectors; ++v)
        st[v] = { _mm_load_ps (s.gPrev + 4 * v), _mm_load_ps (s.z1 + 4 * v), _mm_load_ps (s.z2 + 4 * v),
                  _mm_load_ps (s.s1 + 4 * v),    _mm_load_ps (s.s2 + 4 * v), _mm_load_ps (s.hp + 4 * v),
                  _mm_load_ps (s.lp + 4 * v),    _mm_load_ps (s.bp + 4 * v), bitsOf (s.lowPass, 4 * v),
                  bitsOf (s.highPass, 4 * v) };

    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 minusOne = _mm_set1_ps (-1.0f);
    const __m128 two = _mm_set1_ps (2.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 tiny = _mm_set1_ps (1.0e-30f);
    const __m128 offset = _mm_set1_ps (1.0e-8f);

    for (int i = 0; i < n; ++i)
    {
        for (int v = 0; v < Vectors; ++v)
        {
            auto& l4 = st[v];
            const __m128 xv = _mm_load_ps (c.x[i] + 4 * v);
            const __m128 tv = _mm_load_ps (c.t[i] + 4 * v);
            const __m128 ev = _mm_load_ps (c.e[i] + 4 * v);
            const __m128 a = l4.a;
            const __m128 h = _mm_div_ps (one, _mm_add_ps (one, _mm_mul_ps (a, a)));

            const __m128 l = _mm_mul_ps (h, _mm_add_ps (l4.s1, _mm_mul_ps (a, _mm_sub_ps (xv, l4.s2))));
            const __m128 m = selectLanes (_mm_cmpgt_ps (l, zero), one, minusOne);
            const __m128 o = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (-2.0f), a), h);
            const __m128 u = _mm_sub_ps (one, tv);
            const __m128 vv = _mm_sub_ps (_mm_set1_ps (1.84089005f), _mm_mul_ps (two, tv));

            const __m128 w = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (o, m), u), m),
                                         _mm_mul_ps (l, _mm_sub_ps (_mm_mul_ps (o, vv), one)));
            const __m128 A = _mm_mul_ps (o, _mm_sub_ps (_mm_mul_ps (o, vv), two));
            const __m128 C = _mm_mul_ps (l, _mm_sub_ps (_mm_mul_ps (l, vv), _mm_mul_ps (_mm_mul_ps (two, m), u)));

            const __m128 q = _mm_sub_ps (_mm_mul_ps (w, w), _mm_mul_ps (A, C));
            const __m128 positive = _mm_cmpgt_ps (q, tiny);
            __m128i inRange;
            __m128 root = fastRootLanes (q, inRange);
            const int outside = _mm_movemask_ps (_mm_andnot_ps (_mm_castsi128_ps (inRange), positive));
            if (outside != 0)
            {
                alignas (16) float qs[4], roots[4];
                _mm_store_ps (qs, q);
                _mm_store_ps (roots, root);
                for (int k = 0; k < 4; ++k)
                    if ((outside >> k) & 1)
                        roots[k] = fastRoot (qs[k]);
                root = _mm_load_ps (roots);
            }
            const __m128 r = _mm_and_ps (positive, _mm_mul_ps (m, root));

            const __m128 sameSign = _mm_cmpgt_ps (_mm_mul_ps (m, w), zero);
            const __m128 d =
                _mm_div_ps (selectLanes (sameSign, _mm_add_ps (r, w), C), selectLanes (sameSign, A, _mm_sub_ps (w, r)));

            l4.hp = _mm_mul_ps (
                h, _mm_sub_ps (_mm_sub_ps (_mm_sub_ps (xv, l4.s2), _mm_mul_ps (a, l4.s1)), _mm_mul_ps (two, d)));
            const __m128 z1New = _mm_add_ps (l4.z1, _mm_mul_ps (ev, l4.hp));
            l4.bp = _mm_add_ps (d, _mm_mul_ps (tv, _mm_add_ps (l4.z1, z1New)));
            const __m128 z2New = _mm_add_ps (l4.z2, _mm_mul_ps (ev, _mm_add_ps (l4.z1, z1New)));
            l4.lp = _mm_add_ps (l4.z2, z2New);

            l4.z1 = _mm_add_ps (z1New, offset);
            l4.z2 = _mm_add_ps (z2New, offset);
            l4.s1 = _mm_mul_ps (two, l4.z1);
            l4.s2 = _mm_mul_ps (two, l4.z2);
            l4.a = ev;

            _mm_store_ps (c.chosen[i] + 4 * v,
                          selectLanes (l4.lowPass, l4.lp, selectLanes (l4.highPass, l4.hp, l4.bp)));
            _mm_store_ps (c.lp[i] + 4 * v, l4.lp);
            _mm_store_ps (c.bp[i] + 4 * v, l4.bp);
            _mm_store_ps (c.hp[i] + 4 * v, l4.hp);
        }
    }

    for (int v = 0; v < Vectors; ++v)
    {
        _mm_store_ps (s.gPrev + 4 * v, st[v].a);
        _mm_store_ps (s.z1 + 4 * v, st[v].z1);
        _mm_store_ps (s.z2 + 4 * v, st[v].z2);
        _mm_store_ps (s.s1 + 4 * v, st[v].s1);
        _mm_store_ps (s.s2 + 4 * v, st[v].s2);
        _mm_store_ps (s.hp + 4 * v, st[v].hp);
        _mm_store_ps (s.lp + 4 * v, st[v].lp);
        _mm_store_ps (s.bp + 4 * v, st[v].bp);
    }
}

void recurseSse (WideState& s, WideChunk& c, int vectors, int n) noexcept
{
    if (vectors <= 1)
        recurseSse<1> (s, c, n);
    else if (vectors == 2)
        recurseSse<2> (s, c, n);
    else if (vectors == 3)
        recurseSse<3> (s, c, n);
    else
        recurseSse<4> (s, c, n);
}
} // namespace satfilter
#endif
