#pragma once

/**
    The value types that kernels are written once for: float, the reference, and on x86-64
    Lanes4 (SSE2), Lanes8 (AVX2) and Lanes16 (AVX-512), each a vector of floats with the same
    operators (in the spirit of juce::dsp::SIMDRegister). The helpers (select(), greater(),
    anyLane(), ...) have float overloads taking bool masks, so that a kernel's comparisons read
    the same in every form.

    A kernel written once over the value type gives the same floats in every lane as the scalar
    form: +, -, * and / are single IEEE operations packed or not, -x only flips the sign, a
    comparison is the same ordered (or unordered) test, and select() chooses without arithmetic.
    -ffp-contract=off keeps the compiler from fusing a product into a sum in one form and not
    in another. No kernel may use an operation whose scalar and packed forms round differently
    (none of the rsqrt/rcp estimates), and a kernel fixes its order of operations.

    The AVX2 and AVX-512 forms carry the avx2 or avx512f target; a kernel over Lanes8 or Lanes16
    is instantiated only from a function with that target, which inlines it whole (flatten).
    The four-lane forms are always inlined, so that a kernel's values stay in registers in the
    loops that call it.
*/
namespace simd
{
/** A comparison's result as the scalar kernels take it. */
inline bool greater (float a, float b) noexcept { return a > b; }
inline bool less (float a, float b) noexcept { return a < b; }
/** Not a > b: true where either is NaN. */
inline bool notGreater (float a, float b) noexcept { return ! (a > b); }
inline float select (bool mask, float a, float b) noexcept { return mask ? a : b; }
/** value with its sign flipped where mask holds. */
inline float negatedWhere (bool mask, float value) noexcept { return mask ? -value : value; }
inline bool anyLane (bool mask) noexcept { return mask; }
/** x where mask holds, +0 elsewhere. */
inline float onlyWhere (bool mask, float x) noexcept { return mask ? x : 0.0f; }
} // namespace simd

#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12 reports the undefined vectors inside some AVX-512 intrinsics as used uninitialized
// once they are inlined into a caller; the intrinsics themselves are sound.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
# include <immintrin.h>
# pragma GCC diagnostic pop

# define PELLIN_LANES4 __attribute__ ((always_inline)) inline

namespace simd
{
/** Four floats in an SSE2 register. */
struct Lanes4
{
    static constexpr int width = 4;
    __m128 v;

    Lanes4() noexcept = default;
    PELLIN_LANES4 Lanes4 (__m128 value) noexcept : v (value) {}
    /** The value in every lane. */
    PELLIN_LANES4 explicit Lanes4 (float value) noexcept : v (_mm_set1_ps (value)) {}
    PELLIN_LANES4 operator __m128() const noexcept { return v; }

    PELLIN_LANES4 static Lanes4 load (const float* p) noexcept { return _mm_load_ps (p); }
    PELLIN_LANES4 void store (float* p) const noexcept { _mm_store_ps (p, v); }
};

/** Lanes of Lanes4 where a comparison held: all bits set, or none. */
struct Mask4
{
    __m128 m;

    /** The mask of four bits of bits from first (bit k is lane k). */
    static Mask4 fromBits (unsigned bits, int first) noexcept
    {
        const auto lane = [&] (int k) { return -static_cast<int> ((bits >> (first + k)) & 1); };
        return { _mm_castsi128_ps (_mm_set_epi32 (lane (3), lane (2), lane (1), lane (0))) };
    }
};

PELLIN_LANES4 Lanes4 operator+ (Lanes4 a, Lanes4 b) noexcept { return _mm_add_ps (a.v, b.v); }
PELLIN_LANES4 Lanes4 operator- (Lanes4 a, Lanes4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
PELLIN_LANES4 Lanes4 operator* (Lanes4 a, Lanes4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
PELLIN_LANES4 Lanes4 operator/ (Lanes4 a, Lanes4 b) noexcept { return _mm_div_ps (a.v, b.v); }
PELLIN_LANES4 Mask4 greater (Lanes4 a, Lanes4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
PELLIN_LANES4 Mask4 less (Lanes4 a, Lanes4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
PELLIN_LANES4 Mask4 operator>= (Lanes4 a, Lanes4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
PELLIN_LANES4 Mask4 operator<(Lanes4 a, Lanes4 b) noexcept { return less (a, b); }
PELLIN_LANES4 Mask4 notGreater (Lanes4 a, Lanes4 b) noexcept { return { _mm_cmpngt_ps (a.v, b.v) }; }
PELLIN_LANES4 Lanes4 select (Mask4 mask, Lanes4 a, Lanes4 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask.m, a.v), _mm_andnot_ps (mask.m, b.v));
}
PELLIN_LANES4 Lanes4 negatedWhere (Mask4 mask, Lanes4 value) noexcept
{
    return _mm_xor_ps (value.v, _mm_and_ps (mask.m, _mm_set1_ps (-0.0f)));
}
PELLIN_LANES4 Lanes4 operator- (Lanes4 a) noexcept { return _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)); }
PELLIN_LANES4 Mask4 lessOrEqual (Lanes4 a, Lanes4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
PELLIN_LANES4 Lanes4 abs (Lanes4 a) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v); }
/** Bit k set where lane k of the mask holds. */
PELLIN_LANES4 unsigned bitsOf (Mask4 mask) noexcept { return static_cast<unsigned> (_mm_movemask_ps (mask.m)); }
PELLIN_LANES4 bool anyLane (Mask4 mask) noexcept { return bitsOf (mask) != 0; }
/** x where the mask holds, +0 elsewhere. */
PELLIN_LANES4 Lanes4 onlyWhere (Mask4 mask, Lanes4 x) noexcept { return _mm_and_ps (mask.m, x.v); }
/** The lanes of now moved up by one, the last lane of before in the first. */
PELLIN_LANES4 Lanes4 shiftedIn (Lanes4 now, Lanes4 before) noexcept
{
    const __m128 edge = _mm_shuffle_ps (before.v, now.v, _MM_SHUFFLE (0, 0, 3, 3)); // b3 b3 n0 n0
    return _mm_shuffle_ps (edge, now.v, _MM_SHUFFLE (2, 1, 2, 0));                  // b3 n0 n1 n2
}

/** Eight floats in an AVX register; usable only where the processor has AVX2. */
struct Lanes8
{
    static constexpr int width = 8;
    __m256 v;

    Lanes8() noexcept = default;
    __attribute__ ((target ("avx2"))) Lanes8 (__m256 value) noexcept : v (value) {}
    __attribute__ ((target ("avx2"))) explicit Lanes8 (float value) noexcept : v (_mm256_set1_ps (value)) {}

    __attribute__ ((target ("avx2"))) static Lanes8 load (const float* p) noexcept { return _mm256_load_ps (p); }
    __attribute__ ((target ("avx2"))) void store (float* p) const noexcept { _mm256_store_ps (p, v); }
};

# define PELLIN_LANES8 __attribute__ ((target ("avx2"))) inline

/** Lanes of Lanes8 where a comparison held: all bits set, or none. */
struct Mask8
{
    __m256 m;

    PELLIN_LANES8 static Mask8 fromBits (unsigned bits, int first) noexcept
    {
        const __m256i lane = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i mine = _mm256_and_si256 (_mm256_set1_epi32 (static_cast<int> ((bits >> first) & 0xffu)), lane);
        return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (mine, lane)) };
    }
};

PELLIN_LANES8 Lanes8 operator+ (Lanes8 a, Lanes8 b) noexcept { return _mm256_add_ps (a.v, b.v); }
PELLIN_LANES8 Lanes8 operator- (Lanes8 a, Lanes8 b) noexcept { return _mm256_sub_ps (a.v, b.v); }
PELLIN_LANES8 Lanes8 operator* (Lanes8 a, Lanes8 b) noexcept { return _mm256_mul_ps (a.v, b.v); }
PELLIN_LANES8 Lanes8 operator/ (Lanes8 a, Lanes8 b) noexcept { return _mm256_div_ps (a.v, b.v); }
PELLIN_LANES8 Mask8 greater (Lanes8 a, Lanes8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
PELLIN_LANES8 Mask8 less (Lanes8 a, Lanes8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OS) }; }
PELLIN_LANES8 Mask8 notGreater (Lanes8 a, Lanes8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_NGT_UQ) }; }
PELLIN_LANES8 Mask8 lessOrEqual (Lanes8 a, Lanes8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ) }; }
PELLIN_LANES8 Lanes8 select (Mask8 mask, Lanes8 a, Lanes8 b) noexcept { return _mm256_blendv_ps (b.v, a.v, mask.m); }
PELLIN_LANES8 Lanes8 negatedWhere (Mask8 mask, Lanes8 value) noexcept
{
    return _mm256_xor_ps (value.v, _mm256_and_ps (mask.m, _mm256_set1_ps (-0.0f)));
}
PELLIN_LANES8 Lanes8 operator- (Lanes8 a) noexcept { return _mm256_xor_ps (a.v, _mm256_set1_ps (-0.0f)); }
PELLIN_LANES8 Lanes8 abs (Lanes8 a) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v); }
PELLIN_LANES8 unsigned bitsOf (Mask8 mask) noexcept { return static_cast<unsigned> (_mm256_movemask_ps (mask.m)); }
PELLIN_LANES8 Lanes8 shiftedIn (Lanes8 now, Lanes8 before) noexcept
{
    const __m256i up = _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6);
    return _mm256_blend_ps (_mm256_permutevar8x32_ps (now.v, up), _mm256_permutevar8x32_ps (before.v, up), 1);
}

/** Sixteen floats in an AVX-512 register; usable only where the processor has AVX-512. */
struct Lanes16
{
    static constexpr int width = 16;
    __m512 v;

    Lanes16() noexcept = default;
    __attribute__ ((target ("avx512f"))) Lanes16 (__m512 value) noexcept : v (value) {}
    __attribute__ ((target ("avx512f"))) explicit Lanes16 (float value) noexcept : v (_mm512_set1_ps (value)) {}

    __attribute__ ((target ("avx512f"))) static Lanes16 load (const float* p) noexcept { return _mm512_load_ps (p); }
    __attribute__ ((target ("avx512f"))) void store (float* p) const noexcept { _mm512_store_ps (p, v); }
};

/** Lanes of Lanes16 where a comparison held, one bit each. */
struct Mask16
{
    __mmask16 m;

    static Mask16 fromBits (unsigned bits, int first) noexcept { return { static_cast<__mmask16> (bits >> first) }; }
};

# define PELLIN_LANES16 __attribute__ ((target ("avx512f"))) inline
PELLIN_LANES16 Lanes16 operator+ (Lanes16 a, Lanes16 b) noexcept { return _mm512_add_ps (a.v, b.v); }
PELLIN_LANES16 Lanes16 operator- (Lanes16 a, Lanes16 b) noexcept { return _mm512_sub_ps (a.v, b.v); }
PELLIN_LANES16 Lanes16 operator* (Lanes16 a, Lanes16 b) noexcept { return _mm512_mul_ps (a.v, b.v); }
PELLIN_LANES16 Lanes16 operator/ (Lanes16 a, Lanes16 b) noexcept { return _mm512_div_ps (a.v, b.v); }
PELLIN_LANES16 Mask16 greater (Lanes16 a, Lanes16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GT_OQ) }; }
PELLIN_LANES16 Mask16 less (Lanes16 a, Lanes16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LT_OS) }; }
PELLIN_LANES16 Mask16 notGreater (Lanes16 a, Lanes16 b) noexcept
{
    return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_NGT_UQ) };
}
PELLIN_LANES16 Lanes16 select (Mask16 mask, Lanes16 a, Lanes16 b) noexcept
{
    return _mm512_mask_blend_ps (mask.m, b.v, a.v);
}
PELLIN_LANES16 Lanes16 negatedWhere (Mask16 mask, Lanes16 value) noexcept
{
    const __m512i bits = _mm512_castps_si512 (value.v);
    return _mm512_castsi512_ps (
        _mm512_mask_xor_epi32 (bits, mask.m, bits, _mm512_set1_epi32 (static_cast<int> (0x80000000u))));
}
PELLIN_LANES16 Lanes16 operator- (Lanes16 a) noexcept { return negatedWhere ({ 0xffff }, a); }
PELLIN_LANES16 Mask16 lessOrEqual (Lanes16 a, Lanes16 b) noexcept
{
    return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LE_OQ) };
}
PELLIN_LANES16 Lanes16 abs (Lanes16 a) noexcept
{
    return _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (a.v), _mm512_set1_epi32 (0x7fffffff)));
}
inline unsigned bitsOf (Mask16 mask) noexcept { return mask.m; }
PELLIN_LANES16 Lanes16 shiftedIn (Lanes16 now, Lanes16 before) noexcept
{
    return _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (now.v), _mm512_castps_si512 (before.v), 15));
}

/** The bits of the lanes of V that hold one of the remaining samples. */
template <typename V>
inline unsigned validBits (int remaining) noexcept
{
    return remaining >= V::width ? (1u << V::width) - 1u : (1u << remaining) - 1u;
}
} // namespace simd
#endif
