#pragma once

#if defined(__SSE2__)
# include <immintrin.h>
#endif

/**
    The value types the shift module's rules are written over: a plain float, and four floats in
    the lanes of an SSE register (in the spirit of juce::dsp::SIMDRegister) for the routes that
    run several grains, samples or read positions side by side.

    Exactness: each operator is one IEEE single-precision operation lane by lane (addps, subps,
    mulps, or a comparison and a bitwise selection), and the build keeps -ffp-contract=off, so a
    rule written once as a template over the value type gives in every lane the bits the float
    form gives, as long as the template fixes the order of the operations. No rule may use an
    operation whose scalar and packed forms round differently (none of the rsqrt/rcp estimates).

    The helpers select(), anyLane() and onlyWhere() have float overloads with bool masks, so
    that a template's comparisons read the same in both forms.
*/
namespace shiftKernels
{
#if defined(__GNUC__)
# define SHIFT_LANES_INLINE __attribute__ ((always_inline)) inline
#else
# define SHIFT_LANES_INLINE inline
#endif

SHIFT_LANES_INLINE bool anyLane (bool mask) noexcept { return mask; }
SHIFT_LANES_INLINE float select (bool mask, float ifSet, float ifClear) noexcept { return mask ? ifSet : ifClear; }
SHIFT_LANES_INLINE float onlyWhere (bool mask, float x) noexcept { return mask ? x : 0.0f; }

#if defined(__SSE2__)
/** A comparison's result in four lanes: all bits set where it holds, clear elsewhere. */
struct Mask4
{
    __m128 bits;
};

/** Four floats in the lanes of an SSE register. */
struct Lanes4
{
    __m128 v;

    Lanes4() noexcept = default;
    SHIFT_LANES_INLINE Lanes4 (__m128 x) noexcept : v (x) {}
    /** The value in every lane. */
    SHIFT_LANES_INLINE explicit Lanes4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    SHIFT_LANES_INLINE operator __m128() const noexcept { return v; }

    SHIFT_LANES_INLINE friend Lanes4 operator+ (Lanes4 a, Lanes4 b) noexcept { return _mm_add_ps (a.v, b.v); }
    SHIFT_LANES_INLINE friend Lanes4 operator- (Lanes4 a, Lanes4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
    SHIFT_LANES_INLINE friend Lanes4 operator* (Lanes4 a, Lanes4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
    SHIFT_LANES_INLINE friend Mask4 operator>= (Lanes4 a, Lanes4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
    SHIFT_LANES_INLINE friend Mask4 operator<(Lanes4 a, Lanes4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
};

SHIFT_LANES_INLINE bool anyLane (Mask4 mask) noexcept { return _mm_movemask_ps (mask.bits) != 0; }
SHIFT_LANES_INLINE Lanes4 select (Mask4 mask, Lanes4 ifSet, Lanes4 ifClear) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask.bits, ifSet.v), _mm_andnot_ps (mask.bits, ifClear.v));
}
/** x where the mask is set, +0 elsewhere. */
SHIFT_LANES_INLINE Lanes4 onlyWhere (Mask4 mask, Lanes4 x) noexcept { return _mm_and_ps (mask.bits, x.v); }
#endif

#undef SHIFT_LANES_INLINE
} // namespace shiftKernels
