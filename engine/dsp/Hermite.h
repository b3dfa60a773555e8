#pragma once

/**
    [audio thread] The 4-point, third-order Hermite polynomial at fraction t between y0 and y1,
    with ym1 before and y2 after them: the interpolation of Interpolator4 and of every delay line
    read built on it.

    Written once for a float and for vectors of floats (__m128, __m256, __m512). With GCC's vector
    arithmetic each operator is one IEEE operation lane by lane and a float operand stands for
    itself in every lane; the order of the operations is fixed here, so every lane of every form
    gives the float's bits (with -ffp-contract=off nothing is fused). Values go by reference: a
    wide vector passed by value to a function compiled without the wide instruction set would
    change the calling convention.
*/
template <typename V>
#if defined(__GNUC__)
__attribute__ ((always_inline))
#endif
inline void
hermiteInto (V& out, const V& t, const V& ym1, const V& y0, const V& y1, const V& y2) noexcept
{
    const V c1 = 0.5f * (y1 - ym1);
    const V c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    const V c2 = (ym1 - y0) + c1 - c3;
    out = y0 + t * (c1 + t * (c2 + t * c3));
}
