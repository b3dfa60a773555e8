#pragma once

#include "processor/modules/satfilter/Chunk.h"

#include <algorithm>

#if defined(__GNUC__) && defined(__x86_64__)
# include <emmintrin.h>

namespace satfilter
{
/** Transposes sixteen vectors of sixteen floats in place: pairs of rows interleaved, then quads
    (each 128-bit lane then holds four rows' values of one column), then the 128-bit lanes
    brought together. */
__attribute__ ((target ("avx512f"))) inline void transpose16 (__m512* r) noexcept
{
    __m512 t[16], u[16], v[16];
    for (int k = 0; k < 8; ++k)
    {
        t[2 * k] = _mm512_unpacklo_ps (r[2 * k], r[2 * k + 1]);
        t[2 * k + 1] = _mm512_unpackhi_ps (r[2 * k], r[2 * k + 1]);
    }
    for (int k = 0; k < 4; ++k)
    {
        const __m512d a = _mm512_castps_pd (t[4 * k]);
        const __m512d b = _mm512_castps_pd (t[4 * k + 1]);
        const __m512d c = _mm512_castps_pd (t[4 * k + 2]);
        const __m512d d = _mm512_castps_pd (t[4 * k + 3]);
        u[4 * k] = _mm512_castpd_ps (_mm512_unpacklo_pd (a, c));
        u[4 * k + 1] = _mm512_castpd_ps (_mm512_unpackhi_pd (a, c));
        u[4 * k + 2] = _mm512_castpd_ps (_mm512_unpacklo_pd (b, d));
        u[4 * k + 3] = _mm512_castpd_ps (_mm512_unpackhi_pd (b, d));
    }
    for (int j = 0; j < 4; ++j)
    {
        v[j] = _mm512_shuffle_f32x4 (u[j], u[4 + j], 0x88);
        v[4 + j] = _mm512_shuffle_f32x4 (u[j], u[4 + j], 0xdd);
        v[8 + j] = _mm512_shuffle_f32x4 (u[8 + j], u[12 + j], 0x88);
        v[12 + j] = _mm512_shuffle_f32x4 (u[8 + j], u[12 + j], 0xdd);
    }
    for (int j = 0; j < 4; ++j)
    {
        r[j] = _mm512_shuffle_f32x4 (v[j], v[8 + j], 0x88);
        r[8 + j] = _mm512_shuffle_f32x4 (v[j], v[8 + j], 0xdd);
        r[4 + j] = _mm512_shuffle_f32x4 (v[4 + j], v[12 + j], 0x88);
        r[12 + j] = _mm512_shuffle_f32x4 (v[4 + j], v[12 + j], 0xdd);
    }
}

/** One block of sixteen samples from first of sixteen rows (rows[lane] + i) into vectors of
    sixteen lanes (out + 16 i). */
__attribute__ ((target ("avx512f"))) inline void transposeBlock (const float* const* rows, float (*out)[wideLanes],
                                                                 int first) noexcept
{
    __m512 r[16];
    for (int k = 0; k < 16; ++k)
        r[k] = _mm512_load_ps (rows[k] + first);
    transpose16 (r);
    for (int k = 0; k < 16; ++k)
        _mm512_store_ps (out[first + k], r[k]);
}

/** The other way, one block of sixteen samples from first, the rows ending after n samples. */
__attribute__ ((target ("avx512f"))) inline void transposeBlockToRows (const float (*in)[wideLanes], float* const* rows,
                                                                       int lanes, int first, int n) noexcept
{
    __m512 r[16];
    for (int k = 0; k < 16; ++k)
        r[k] = _mm512_load_ps (in[first + k]);
    transpose16 (r);
    // Whole blocks take plain stores: a masked store costs the processor more even when every
    // lane is written.
    if (n - first >= 16)
    {
        for (int k = 0; k < lanes; ++k)
            _mm512_storeu_ps (rows[k] + first, r[k]);
        return;
    }
    const auto valid = static_cast<__mmask16> ((1u << (n - first)) - 1u);
    for (int k = 0; k < lanes; ++k)
        _mm512_mask_storeu_ps (rows[k] + first, valid, r[k]);
}

/** n samples from a port read with the given stride (0 for a constant) into out. */
__attribute__ ((target ("avx512f"))) inline void gatherPort (const float* in, int stride, float* out, int n) noexcept
{
    if (stride == 0)
    {
        const __m512 value = _mm512_set1_ps (*in);
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, value);
        return;
    }
    for (int i = 0; i < n; i += 16)
    {
        const auto mask = static_cast<__mmask16> (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1u);
        _mm512_store_ps (out + i, _mm512_maskz_loadu_ps (mask, in + i));
    }
}

/** gatherPort() without AVX-512. */
inline void gatherPortSse (const float* in, int stride, float* out, int n) noexcept
{
    if (stride == 0)
        std::fill (out, out + n, *in);
    else
        std::copy (in, in + n, out);
}

/** transposeRows() without AVX-512, four lanes by four samples at a time. */
inline void transposeRowsSse (const float* const* rows, float* out, int n) noexcept
{
    for (int first = 0; first < n; first += 4)
        for (int lane = 0; lane < wideLanes; lane += 4)
        {
            __m128 a = _mm_load_ps (rows[lane] + first);
            __m128 b = _mm_load_ps (rows[lane + 1] + first);
            __m128 c = _mm_load_ps (rows[lane + 2] + first);
            __m128 d = _mm_load_ps (rows[lane + 3] + first);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            float* o = out + 16 * first + lane;
            _mm_store_ps (o, a);
            _mm_store_ps (o + 16, b);
            _mm_store_ps (o + 32, c);
            _mm_store_ps (o + 48, d);
        }
}

/** transposeToRows() without AVX-512. */
inline void transposeToRowsSse (const float* in, float* const* rows, int lanes, int n) noexcept
{
    for (int lane = 0; lane < lanes; ++lane)
    {
        float* row = rows[lane];
        for (int i = 0; i < n; ++i)
            row[i] = in[16 * i + lane];
    }
}
} // namespace satfilter
#endif
