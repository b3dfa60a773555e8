/*
 * Carries out the five element-wise loops of blockKernels at up to three widths and sends each
 * call to one of them by the active SIMD level. A macro writes the plain loops once with no target
 * attribute and, when building for x86-64 with a compiler that defines __GNUC__, once more with
 * the avx2 target. The AVX-512 forms are written out with intrinsics, and each ends with a masked
 * tail. Constexpr tables of function pointers group each width, and a level-indexed array maps
 * each level to the widest table that was built and that the level allows. The only state shared
 * between calls is the atomic level, which is read on every call.
 */
#include "engine/ugens/BlockKernels.h"

#include "engine/simd/SimdLevel.h"

#if defined(__x86_64__) && defined(__GNUC__)
# include <immintrin.h>
#endif

namespace blockKernels
{
namespace
{
// The loops are written once and compiled for each target; the compiler widens them.
#define PELLIN_BLOCK_KERNELS(suffix, attributes)                                                                       \
 attributes void add##suffix (float* dst, const float* a, const float* b, int n) noexcept                              \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] + b[i];                                                                                               \
 }                                                                                                                     \
 attributes void addConstant##suffix (float* dst, const float* a, float c, int n) noexcept                             \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] + c;                                                                                                  \
 }                                                                                                                     \
 attributes void multiply##suffix (float* dst, const float* a, const float* b, int n) noexcept                         \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] * b[i];                                                                                               \
 }                                                                                                                     \
 attributes void scale##suffix (float* dst, const float* a, float g, int n) noexcept                                   \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
   dst[i] = a[i] * g;                                                                                                  \
 }                                                                                                                     \
 attributes void clamp##suffix (float* dst, const float* a, float lower, float upper, int n) noexcept                  \
 {                                                                                                                     \
  for (int i = 0; i < n; ++i)                                                                                          \
  {                                                                                                                    \
   const float x = a[i];                                                                                               \
   dst[i] = x > lower ? (upper > x ? x : upper) : lower;                                                               \
  }                                                                                                                    \
 }

// Empty attributes: these loops are built for the build's baseline target and fill the scalar and
// sse2 entries of the level table.
PELLIN_BLOCK_KERNELS (Plain, )
#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 without FMA: products and sums stay separate operations.
PELLIN_BLOCK_KERNELS (Avx2, __attribute__ ((target ("avx2"))))
# define PELLIN_HAS_AVX2_KERNELS 1
#endif
#undef PELLIN_BLOCK_KERNELS

#if defined(PELLIN_HAS_AVX2_KERNELS)
// Sixteen lanes at a time; the last partial group goes through masked loads and stores, which
// neither read nor write past n. Each lane is the one IEEE operation of the plain loop.
# define PELLIN_AVX512 __attribute__ ((target ("avx512f")))

PELLIN_AVX512 inline __mmask16 tailMask (int remaining) noexcept
{
    // Callers reach this only when 0 < remaining < 16, so the shift stays below 32. For example,
    // with n = 20 the loop covers lanes 0 to 15, remaining is 4, and the mask 0b1111 selects
    // elements 16 to 19.
    return static_cast<__mmask16> ((1u << remaining) - 1u);
}

// With n at or below 0 the loop and the tail are both skipped and nothing is read or written. With
// n = 16 one full group runs and there is no tail.
PELLIN_AVX512 void addAvx512 (float* dst, const float* a, const float* b, int n) noexcept
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps (dst + i, _mm512_add_ps (_mm512_loadu_ps (a + i), _mm512_loadu_ps (b + i)));
    if (i < n)
    {
        // The zero-masked loads set the unselected lanes to 0 without touching their memory, and
        // the masked store writes only the selected lanes, so the elements past n are left as they
        // were.
        const auto m = tailMask (n - i);
        _mm512_mask_storeu_ps (dst + i, m,
                               _mm512_add_ps (_mm512_maskz_loadu_ps (m, a + i), _mm512_maskz_loadu_ps (m, b + i)));
    }
}

PELLIN_AVX512 void addConstantAvx512 (float* dst, const float* a, float c, int n) noexcept
{
    // The constant is broadcast once, outside the loop, so each group costs one load, one add and
    // one store.
    const auto cv = _mm512_set1_ps (c);
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps (dst + i, _mm512_add_ps (_mm512_loadu_ps (a + i), cv));
    if (i < n)
    {
        const auto m = tailMask (n - i);
        _mm512_mask_storeu_ps (dst + i, m, _mm512_add_ps (_mm512_maskz_loadu_ps (m, a + i), cv));
    }
}

// Same layout as addAvx512, with the one IEEE product per lane.
PELLIN_AVX512 void multiplyAvx512 (float* dst, const float* a, const float* b, int n) noexcept
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps (dst + i, _mm512_mul_ps (_mm512_loadu_ps (a + i), _mm512_loadu_ps (b + i)));
    if (i < n)
    {
        const auto m = tailMask (n - i);
        _mm512_mask_storeu_ps (dst + i, m,
                               _mm512_mul_ps (_mm512_maskz_loadu_ps (m, a + i), _mm512_maskz_loadu_ps (m, b + i)));
    }
}

PELLIN_AVX512 void scaleAvx512 (float* dst, const float* a, float g, int n) noexcept
{
    // The gain is broadcast once. Each lane is a[i] * g, as in the plain loop.
    const auto gv = _mm512_set1_ps (g);
    int i = 0;
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps (dst + i, _mm512_mul_ps (_mm512_loadu_ps (a + i), gv));
    if (i < n)
    {
        const auto m = tailMask (n - i);
        _mm512_mask_storeu_ps (dst + i, m, _mm512_mul_ps (_mm512_maskz_loadu_ps (m, a + i), gv));
    }
}

// x > lower ? (upper > x ? x : upper) : lower, with ordered comparisons: a NaN x gives lower,
// a NaN bound fails its comparison just as in the plain loop.
PELLIN_AVX512 inline __m512 clampLanes (__m512 x, __m512 lower, __m512 upper) noexcept
{
    // _CMP_GT_OQ is an ordered, quiet comparison: its mask bit is 0 whenever either operand is
    // NaN, which gives the same false result as the plain loop's > operator.
    const auto belowUpper = _mm512_cmp_ps_mask (upper, x, _CMP_GT_OQ);
    const auto aboveLower = _mm512_cmp_ps_mask (x, lower, _CMP_GT_OQ);
    // The blend takes its third operand in lanes whose mask bit is set. So inner is x where upper
    // > x and upper elsewhere.
    const auto inner = _mm512_mask_blend_ps (belowUpper, upper, x);
    // Lanes where x > lower keep inner; every other lane, a NaN x included, gets lower.
    return _mm512_mask_blend_ps (aboveLower, lower, inner);
}

// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
// With lower < upper (neither NaN) the same clamp is max (x, lower) then min (., upper): the
// instructions return their second operand unless the first compares greater (less), so a NaN x
// still gives lower, and an x at or below lower gives lower, which min keeps.
PELLIN_AVX512 inline __m512 clampOrderedLanes (__m512 x, __m512 lower, __m512 upper) noexcept
{
    return _mm512_min_ps (_mm512_max_ps (x, lower), upper);
}

PELLIN_AVX512 void clampAvx512 (float* dst, const float* a, float lower, float upper, int n) noexcept
{
    const auto lv = _mm512_set1_ps (lower);
    const auto uv = _mm512_set1_ps (upper);
    int i = 0;
    // The max/min shortcut only matches the plain loop for strictly ordered, non-NaN bounds. With
    // lower = 1 and upper = 0, the plain loop turns x = 0.5 into 1, but min (max (0.5, 1), 0)
    // gives 0.
    if (lower < upper)
    {
        for (; i + 16 <= n; i += 16)
            _mm512_storeu_ps (dst + i, clampOrderedLanes (_mm512_loadu_ps (a + i), lv, uv));
        if (i < n)
        {
            const auto m = tailMask (n - i);
            _mm512_mask_storeu_ps (dst + i, m, clampOrderedLanes (_mm512_maskz_loadu_ps (m, a + i), lv, uv));
        }
        return;
    }
    // Here lower >= upper or a bound is NaN, so each lane runs the comparisons and blends of the
    // plain expression.
    for (; i + 16 <= n; i += 16)
        _mm512_storeu_ps (dst + i, clampLanes (_mm512_loadu_ps (a + i), lv, uv));
    if (i < n)
    {
        const auto m = tailMask (n - i);
        _mm512_mask_storeu_ps (dst + i, m, clampLanes (_mm512_maskz_loadu_ps (m, a + i), lv, uv));
    }
}
# pragma GCC diagnostic pop
# undef PELLIN_AVX512
# define PELLIN_HAS_AVX512_KERNELS 1
#endif

// One pointer per kernel, each with the signature of the public function that calls through it.
struct Table
{
    void (*add) (float*, const float*, const float*, int) noexcept;
    void (*addConstant) (float*, const float*, float, int) noexcept;
    void (*multiply) (float*, const float*, const float*, int) noexcept;
    void (*scale) (float*, const float*, float, int) noexcept;
    void (*clamp) (float*, const float*, float, float, int) noexcept;
};

constexpr Table plain { &addPlain, &addConstantPlain, &multiplyPlain, &scalePlain, &clampPlain };
#if defined(PELLIN_HAS_AVX2_KERNELS)
constexpr Table avx2 { &addAvx2, &addConstantAvx2, &multiplyAvx2, &scaleAvx2, &clampAvx2 };
#endif
#if defined(PELLIN_HAS_AVX512_KERNELS)
constexpr Table avx512 { &addAvx512, &addConstantAvx512, &multiplyAvx512, &scaleAvx512, &clampAvx512 };
#endif

// By level: the plain loops up to SSE2, where the compiler already widens them to SSE2 on
// x86-64; then the widest table built that the level allows.
#if defined(PELLIN_HAS_AVX2_KERNELS)
constexpr const Table* avx2OrNarrower = &avx2;
#else
constexpr const Table* avx2OrNarrower = &plain;
#endif
#if defined(PELLIN_HAS_AVX512_KERNELS)
constexpr const Table* avx512OrNarrower = &avx512;
#else
constexpr const Table* avx512OrNarrower = avx2OrNarrower;
#endif
// Indexed by the integer value of SimdLevel, so the entries must follow its order: scalar, sse2,
// avx2, avx512. If no AVX2 kernels were built, all four entries are plain.
constexpr const Table* tables[] { &plain, &plain, avx2OrNarrower, avx512OrNarrower };

// activeSimdLevel() is kept at or below the processor's level, so the chosen table only uses
// instructions this processor runs. A level change made by ScopedSimdLevel takes effect on the
// next call.
const Table& current() noexcept { return *tables[static_cast<int> (activeSimdLevel())]; }
} // namespace

// Each public kernel looks up the table afresh and forwards its arguments unchanged.
void add (float* dst, const float* a, const float* b, int n) noexcept { current().add (dst, a, b, n); }
void addConstant (float* dst, const float* a, float c, int n) noexcept { current().addConstant (dst, a, c, n); }
void multiply (float* dst, const float* a, const float* b, int n) noexcept { current().multiply (dst, a, b, n); }
void scale (float* dst, const float* a, float g, int n) noexcept { current().scale (dst, a, g, n); }
void clamp (float* dst, const float* a, float lower, float upper, int n) noexcept
{
    current().clamp (dst, a, lower, upper, n);
}

} // namespace blockKernels
