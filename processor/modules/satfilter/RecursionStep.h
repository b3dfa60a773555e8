#pragma once

#include "processor/modules/satfilter/Lanes.h"
#include "processor/modules/satfilter/RootLanes.h"

/**
    One sample of the voice filter's channel: a two-integrator state-variable filter in
    trapezoidal form whose resonance path is solved in closed form through a quadratic. Written
    once over the value type (float, Lanes4, Lanes8, Lanes16; see Lanes.h): float is the reference, and
    the vector forms run the same operations in the same order, so every lane gives the float
    the reference gives for its channel.

    The step is written for a short chain of dependent operations, through rewrites that are
    exact in IEEE arithmetic: m = +-1 enters only through sign flips, so the terms for both
    signs are formed before the comparison that picks m is in, as (o m) u - m is o u - 1 for
    m = 1 and 1 - o u for m = -1, and (2 m) u is +-2 u; the root comes with its sign (see
    signedRoot()), and the integrators' doubles are sums of a value with itself.
*/
namespace satfilter
{
/** One channel's state between samples: the three outputs of the last sample, the coefficient
    it used (the next sample's solve takes it) and the integrators, each also doubled. */
template <typename V>
struct ChannelState
{
    V hp {}, lp {}, bp {};
    V gPrev {};     // the coefficient of the previous sample, used by this sample's solve
    V s1 {}, s2 {}; // twice z1 and z2
    V z1 {}, z2 {};
};

/** The terms of a sample that depend only on the previous coefficient a and the resonance t,
    which both channels of a filter share. */
template <typename V>
struct SharedTerms
{
    V h, o, v, p, A, k, minusK, twoU, minusTwoU;
};

/** [audio thread] The terms of a sample with previous coefficient a and resonance t. */
template <typename V>
inline SharedTerms<V> sharedTerms (V a, V t) noexcept
{
    const V one (1.0f), two (2.0f);
    SharedTerms<V> s;
    s.h = one / (one + a * a);
    s.o = (V (-2.0f) * a) * s.h;
    const V u = one - t;
    s.v = V (1.84089005f) - two * t;
    const V ov = s.o * s.v;
    s.p = ov - one;
    s.A = s.o * (ov - two);
    const V ou = s.o * u;
    s.k = ou - one;      // (o m) u - m for m = 1
    s.minusK = one - ou; // for m = -1: (-o) u + 1, the same sum
    s.twoU = two * u;
    s.minusTwoU = -s.twoU;
    return s;
}

/** [audio thread] d = (r + w) / A where sameSign, else C / (w - r): the two forms of the same
    root, each avoiding the cancellation the other suffers; and 2 d. */
template <typename V, typename Mask>
inline void solveQuotient (Mask sameSign, V r, V w, V C, V A, V& d, V& twoD) noexcept
{
    d = select (sameSign, r + w, C) / select (sameSign, A, w - r);
    twoD = d + d;
}

#if defined(__GNUC__) && defined(__x86_64__)
/** The lanes whose value is not 0 and lies below 2^-125, where halving it rounds. */
PELLIN_LANES16 unsigned roundsWhenHalved (__m512 value) noexcept
{
    const __m512i bits = _mm512_and_si512 (_mm512_castps_si512 (value), _mm512_set1_epi32 (0x7fffffff));
    return _mm512_mask_cmplt_epu32_mask (_mm512_test_epi32_mask (bits, bits), bits, _mm512_set1_epi32 (0x01000000));
}

/** [audio thread] solveQuotient() in sixteen lanes, to the bit, with the chain going on from
    the doubled quotient: a doubled numerator or a halved denominator, the quotient its half.
    Both are what the plain division and d + d give while the doubled quotient is 0 or lies
    between 2^-124 and the largest float and the halved denominator is exact; other lanes (far
    outside the filter's working range, if ever) take the plain division. The test is off the
    chain: the branch is predicted. */
PELLIN_LANES16 void solveQuotient (Mask16 sameSign, Lanes16 r, Lanes16 w, Lanes16 C, Lanes16 A, Lanes16& d,
                                   Lanes16& twoD) noexcept
{
    const __mmask16 otherSign = _mm512_knot (sameSign.m);
    const __m512 half = _mm512_set1_ps (0.5f);
    const __m512 halfA = _mm512_mul_ps (A.v, half);
    __m512 doubled = _mm512_div_ps (_mm512_mask_add_ps (_mm512_add_ps (C.v, C.v), sameSign.m, r.v, w.v),
                                    _mm512_mask_sub_ps (halfA, otherSign, w.v, r.v));
    __m512 plain = _mm512_mul_ps (doubled, half);
    const __m512i magnitude = _mm512_and_si512 (_mm512_castps_si512 (doubled), _mm512_set1_epi32 (0x7fffffff));
    const __mmask16 awkward = _mm512_mask_cmpge_epu32_mask (
        _mm512_test_epi32_mask (magnitude, magnitude), _mm512_sub_epi32 (magnitude, _mm512_set1_epi32 (0x01800000)),
        _mm512_set1_epi32 (0x7f800000 - 0x01800000));
    if (__builtin_expect ((awkward | roundsWhenHalved (A.v)) != 0, 0))
    {
        plain = _mm512_div_ps (_mm512_mask_add_ps (C.v, sameSign.m, r.v, w.v),
                               _mm512_mask_sub_ps (A.v, otherSign, w.v, r.v));
        doubled = _mm512_add_ps (plain, plain);
    }
    d = plain;
    twoD = doubled;
}
#endif

/** The largest input the filter takes, 60 dB over full scale, which no real signal reaches. The
    damping of the resonance path saturates, so it takes out a bounded amount per sample: from
    integrators some 1e4 times full scale it needs seconds to bring them back to rest, and from
    about 1e11 on its steps are lost in the integrators' rounding and the output holds a
    constant for good. Inputs within this limit leave the filter at rest within a fraction of a
    second at every cutoff and resonance of the graph. */
inline constexpr float inputLimit = 1000.0f;

/** [audio thread] x clamped to +-inputLimit (a NaN stays a NaN). */
template <typename V>
inline V limitedInput (V x) noexcept
{
    const V high (inputLimit), low (-inputLimit);
    return select (greater (x, high), high, select (less (x, low), low, x));
}

/** [audio thread] One sample of a channel: input x (limited, see inputLimit), resonance t, this
    sample's coefficient e (used by the integrators; the solve uses the previous one, s's).
    Updates the three outputs. */
template <typename V>
inline void channelStep (ChannelState<V>& c, const SharedTerms<V>& s, V x, V t, V e) noexcept
{
    const V a = c.gPrev;
    const V xs = limitedInput (x) - c.s2;
    const V l = s.h * (c.s1 + a * xs);
    const V b = xs - a * c.s1;
    const auto negative = notGreater (l, V (0.0f)); // m = -1 (also for a NaN l)

    const V lTimesP = l * s.p;
    const V wPlus = s.k - lTimesP;
    const V wMinus = s.minusK - lTimesP;
    const V lv = l * s.v;
    const V cPlus = l * (lv - s.twoU);
    const V cMinus = l * (lv - s.minusTwoU);
    const V qPlus = wPlus * wPlus - s.A * cPlus;
    const V qMinus = wMinus * wMinus - s.A * cMinus;
    const V w = select (negative, wMinus, wPlus);
    const V C = select (negative, cMinus, cPlus);
    const V q = select (negative, qMinus, qPlus);
    const V r = signedRoot (q, negative);

    V d, twoD;
    solveQuotient (greater (negatedWhere (negative, w), V (0.0f)), r, w, C, s.A, d, twoD);

    c.hp = s.h * (b - twoD);
    const V z1New = c.z1 + e * c.hp;
    const V sum = c.z1 + z1New;
    c.bp = d + t * sum;
    const V z2New = c.z2 + e * sum;
    c.lp = c.z2 + z2New;

    c.z1 = z1New + V (1.0e-8f);
    c.z2 = z2New + V (1.0e-8f);
    c.s1 = c.z1 + c.z1;
    c.s2 = c.z2 + c.z2;
    c.gPrev = e;
}
} // namespace satfilter
