#include "engine/ugens/UGSmoother.h"

#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
#endif

UGSmoother::UGSmoother() noexcept
{
    numInputs = 1;
    numOutputs = 1;
}

void UGSmoother::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool UGSmoother::configure() noexcept
{
    stride = inputs.stride (0);
    silent = inputs.isZero (0) && std::fabs (lastOutput) <= 0.00004f;
    if (silent)
        outputs.setZero (0);
    else if (inputs.isChanging (0))
        outputs.setChanging (0);
    return true;
}

void UGSmoother::process (int n) noexcept
{
    // A zero output keeps the state: the filter resumes from it when the input returns.
    if (silent)
    {
        outputs.skip (0);
        return;
    }

    float s = state;
    const float c = coefficient;
    const float* x = in;
    float* o = out;
    if (stride == 0)
    {
        // A constant input: once a step leaves the state as it was (to the bit, so that the
        // two zeros and NaNs count as different), every later step does too, so the rest of
        // the block is that value.
        const float v = *x;
        int i = 0;
        while (i < n)
        {
            const float next = s + (v - s) * c + tickOffset;
            o[i++] = next;
            const bool settled = std::memcmp (&next, &s, sizeof next) == 0;
            s = next;
            if (settled)
                break;
        }
        std::fill (o + i, o + n, s);
    }
    else
    {
        for (int i = 0; i < n; ++i, x += stride)
        {
            s = s + (*x - s) * c + tickOffset;
            o[i] = s;
        }
    }
    state = s;
    lastOutput = s;
    in = x;
    out = o + n;
}

template <int Count>
void UGSmoother::runTogether (UGSmoother* const* smoothers, int n) noexcept
{
    constexpr auto size = static_cast<size_t> (Count);
    const float* x[size];
    float* o[size];
    float s[size], c[size];
    for (int g = 0; g < Count; ++g)
    {
        x[g] = smoothers[g]->in;
        o[g] = smoothers[g]->out;
        s[g] = smoothers[g]->state;
        c[g] = smoothers[g]->coefficient;
    }
    for (int i = 0; i < n; ++i)
        for (int g = 0; g < Count; ++g)
        {
            s[g] = s[g] + (x[g][i] - s[g]) * c[g] + tickOffset;
            o[g][i] = s[g];
        }
    for (int g = 0; g < Count; ++g)
    {
        auto& m = *smoothers[g];
        m.state = s[g];
        m.lastOutput = s[g];
        m.in = x[g] + n;
        m.out = o[g] + n;
    }
}

#if defined(__SSE2__)
namespace
{
// The recursions of 4 * Vectors smoothers side by side, four to a vector, so that they overlap.
// Each lane goes through the operations of process() in the same order, so each lane is the
// scalar result to the bit. s holds the states on entry and on return.
template <int Vectors>
inline __attribute__ ((always_inline)) void lanesBody (const float* const* x, float* const* o, float* s0,
                                                       const float* c0, int n) noexcept
{
    __m128 s[static_cast<size_t> (Vectors)], c[static_cast<size_t> (Vectors)];
    for (int v = 0; v < Vectors; ++v)
    {
        s[v] = _mm_load_ps (s0 + 4 * v);
        c[v] = _mm_load_ps (c0 + 4 * v);
    }
    const __m128 offset = _mm_set1_ps (tickOffset);

    // Whole tiles of four samples go through 4 x 4 transposes: one load and one store per lane
    // and tile instead of one per lane and sample.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 t[static_cast<size_t> (Vectors)][4];
        for (int v = 0; v < Vectors; ++v)
        {
            const int g = 4 * v;
            __m128 r0 = _mm_loadu_ps (x[g] + i), r1 = _mm_loadu_ps (x[g + 1] + i);
            __m128 r2 = _mm_loadu_ps (x[g + 2] + i), r3 = _mm_loadu_ps (x[g + 3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            t[v][0] = r0;
            t[v][1] = r1;
            t[v][2] = r2;
            t[v][3] = r3;
        }
        for (int k = 0; k < 4; ++k)
            for (int v = 0; v < Vectors; ++v)
            {
                s[v] = _mm_add_ps (_mm_add_ps (s[v], _mm_mul_ps (_mm_sub_ps (t[v][k], s[v]), c[v])), offset);
                t[v][k] = s[v];
            }
        for (int v = 0; v < Vectors; ++v)
        {
            const int g = 4 * v;
            __m128 r0 = t[v][0], r1 = t[v][1], r2 = t[v][2], r3 = t[v][3];
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (o[g] + i, r0);
            _mm_storeu_ps (o[g + 1] + i, r1);
            _mm_storeu_ps (o[g + 2] + i, r2);
            _mm_storeu_ps (o[g + 3] + i, r3);
        }
    }

    for (; i < n; ++i)
    {
        for (int v = 0; v < Vectors; ++v)
        {
            const int g = 4 * v;
            const __m128 in = _mm_setr_ps (x[g][i], x[g + 1][i], x[g + 2][i], x[g + 3][i]);
            s[v] = _mm_add_ps (_mm_add_ps (s[v], _mm_mul_ps (_mm_sub_ps (in, s[v]), c[v])), offset);
            _mm_store_ss (o[g] + i, s[v]);
            _mm_store_ss (o[g + 1] + i, _mm_shuffle_ps (s[v], s[v], _MM_SHUFFLE (1, 1, 1, 1)));
            _mm_store_ss (o[g + 2] + i, _mm_shuffle_ps (s[v], s[v], _MM_SHUFFLE (2, 2, 2, 2)));
            _mm_store_ss (o[g + 3] + i, _mm_shuffle_ps (s[v], s[v], _MM_SHUFFLE (3, 3, 3, 3)));
        }
    }

    for (int v = 0; v < Vectors; ++v)
        _mm_store_ps (s0 + 4 * v, s[v]);
}

template <int Vectors>
void lanesSse2 (const float* const* x, float* const* o, float* s, const float* c, int n) noexcept
{
    lanesBody<Vectors> (x, o, s, c, n);
}

# if defined(__x86_64__) || defined(__i386__)
#  define UGSMOOTHER_WIDE_LANES 1
// GCC 12 reports the deliberately undefined upper half of some AVX-512 casts.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#  pragma GCC diagnostic ignored "-Wuninitialized"
#  define UGSMOOTHER_WIDE_TARGET __attribute__ ((target ("avx2,avx512f,avx512vl")))

// Four 4 x 4 transposes at once, one in each 128-bit lane of the four vectors.
UGSMOOTHER_WIDE_TARGET inline void transposeInLanes (__m512& r0, __m512& r1, __m512& r2, __m512& r3) noexcept
{
    const __m512 t0 = _mm512_unpacklo_ps (r0, r1), t1 = _mm512_unpackhi_ps (r0, r1);
    const __m512 t2 = _mm512_unpacklo_ps (r2, r3), t3 = _mm512_unpackhi_ps (r2, r3);
    r0 = _mm512_shuffle_ps (t0, t2, 0x44);
    r1 = _mm512_shuffle_ps (t0, t2, 0xee);
    r2 = _mm512_shuffle_ps (t1, t3, 0x44);
    r3 = _mm512_shuffle_ps (t1, t3, 0xee);
}

// A vector lane q holds the smoother of row laneRow (q) of its group of sixteen: the tile
// transposes below leave the rows in that order (the middle two quarters swapped), which is
// cheaper than restoring the natural one.
constexpr int laneRow (int q) noexcept { return q < 4 || q >= 12 ? q : (q < 8 ? q + 4 : q - 4); }

// Samples i to i + 7 of the rows of group v (sixteen rows of eight samples) as eight vectors of
// one sample each, through in-lane 4 x 4 transposes and quarter shuffles: about half a shuffle
// per value.
template <int lanes>
UGSMOOTHER_WIDE_TARGET inline void tileIn (const float* const* x, int v, int i, __m512* t) noexcept
{
    // Row p and row p + 8 share a vector: their halves of each sample land in the same quarter
    // after the in-lane transposes.
    __m512 z[8];
    for (int p = 0; p < 8; ++p)
    {
        const int g = 16 * v + p;
        const __m256 low = g < lanes ? _mm256_loadu_ps (x[g] + i) : _mm256_setzero_ps();
        const __m256 high = g + 8 < lanes ? _mm256_loadu_ps (x[g + 8] + i) : _mm256_setzero_ps();
        z[p] = _mm512_castpd_ps (
            _mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (low)), _mm256_castps_pd (high), 1));
    }
    transposeInLanes (z[0], z[1], z[2], z[3]);
    transposeInLanes (z[4], z[5], z[6], z[7]);
    for (int k = 0; k < 4; ++k)
    {
        t[k] = _mm512_shuffle_f32x4 (z[k], z[k + 4], 0x88);
        t[k + 4] = _mm512_shuffle_f32x4 (z[k], z[k + 4], 0xdd);
    }
}

// The way back: eight vectors of one sample each to samples i to i + 7 of the rows of group v.
// In-lane transposes leave each quarter of a vector holding four samples of one row; one
// two-source permute then puts a row's first and last four side by side, for two rows at a
// time. That takes one cross-lane shuffle per two rows fewer than joining and reordering the
// quarters in separate steps, and on processors whose cross-lane shuffles share few pipes those
// are what competes with the recursion.
template <int lanes>
UGSMOOTHER_WIDE_TARGET inline void tileOut (const __m512* t, int v, int i, float* const* o) noexcept
{
    // Quarters m and m + 1 of the first vector, each followed by the same quarter of the second.
    const __m512i firstPair = _mm512_setr_epi32 (0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
    const __m512i secondPair = _mm512_setr_epi32 (8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
    __m512 u[8];
    for (int k = 0; k < 8; ++k)
        u[k] = t[k];
    transposeInLanes (u[0], u[1], u[2], u[3]);
    transposeInLanes (u[4], u[5], u[6], u[7]);
    // Quarter m of u[e] now holds samples i to i + 3 of the row in lane 4 m + e, and quarter m of
    // u[e + 4] the next four.
    for (int e = 0; e < 4; ++e)
        for (int pair = 0; pair < 2; ++pair)
        {
            const int first = 16 * v + laneRow (8 * pair + e);
            const int second = 16 * v + laneRow (8 * pair + 4 + e);
            if (first >= lanes && second >= lanes)
                continue;
            const __m512 rows = _mm512_permutex2var_ps (u[e], pair == 0 ? firstPair : secondPair, u[e + 4]);
            if (first < lanes)
                _mm256_storeu_ps (o[first] + i, _mm512_castps512_ps256 (rows));
            if (second < lanes)
                _mm256_storeu_ps (o[second] + i, _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (rows), 1)));
        }
}

// The lanes sixteen to a vector, in tiles of eight samples (see tileIn() and tileOut()). The
// samples after the last whole tile run lane by lane. Every lane goes through the operations of
// lanesBody() in the same order.
//
// The steps of a tile are a chain of dependent operations and its transposes plenty of
// independent ones; the next tile's input transposes come right after the steps in the code, so
// that the processor takes them up while the chain runs instead of after the output transposes,
// which wait for the chain.
template <int Vectors>
UGSMOOTHER_WIDE_TARGET void lanesAvx512 (const float* const* x, float* const* o, float* s0, const float* c0,
                                         int n) noexcept
{
    constexpr int lanes = 4 * Vectors;
    constexpr int groups = (lanes + 15) / 16;
    constexpr auto size = static_cast<size_t> (groups);
    __m512 s[size], c[size];
    for (int v = 0; v < groups; ++v)
    {
        alignas (64) float sl[16], cl[16];
        for (int q = 0; q < 16; ++q)
        {
            const int g = 16 * v + laneRow (q);
            sl[q] = g < lanes ? s0[g] : 0.0f;
            cl[q] = g < lanes ? c0[g] : 0.0f;
        }
        s[v] = _mm512_load_ps (sl);
        c[v] = _mm512_load_ps (cl);
    }
    const __m512 offset = _mm512_set1_ps (tickOffset);

    const int tiles = n / 8;
    __m512 t[size][8];
    if (tiles > 0)
        for (int v = 0; v < groups; ++v)
            tileIn<lanes> (x, v, 0, t[v]);
    for (int tile = 0; tile < tiles; ++tile)
    {
        const int i = 8 * tile;
        for (int k = 0; k < 8; ++k)
            for (int v = 0; v < groups; ++v)
            {
                s[v] =
                    _mm512_add_ps (_mm512_add_ps (s[v], _mm512_mul_ps (_mm512_sub_ps (t[v][k], s[v]), c[v])), offset);
                t[v][k] = s[v];
            }
        __m512 next[size][8];
        if (tile + 1 < tiles)
            for (int v = 0; v < groups; ++v)
                tileIn<lanes> (x, v, i + 8, next[v]);
        for (int v = 0; v < groups; ++v)
            tileOut<lanes> (t[v], v, i, o);
        for (int v = 0; v < groups; ++v)
            for (int k = 0; k < 8; ++k)
                t[v][k] = next[v][k];
    }
    const int i = 8 * tiles;

    for (int v = 0; v < groups; ++v)
    {
        alignas (64) float sl[16];
        _mm512_store_ps (sl, s[v]);
        for (int q = 0; q < 16; ++q)
        {
            const int g = 16 * v + laneRow (q);
            if (g < lanes)
                s0[g] = sl[q];
        }
    }
    for (int g = 0; g < lanes; ++g)
    {
        float v = s0[g];
        const float k = c0[g];
        for (int j = i; j < n; ++j)
        {
            v = v + (x[g][j] - v) * k + tickOffset;
            o[g][j] = v;
        }
        s0[g] = v;
    }
}
#  pragma GCC diagnostic pop
# endif
} // namespace

template <int Vectors>
void UGSmoother::runInLanes (UGSmoother* const* smoothers, int count, int n) noexcept
{
    // Unused lanes read silence and write to a scratch buffer.
    constexpr int lanes = 4 * Vectors;
    constexpr auto size = static_cast<size_t> (lanes);
    alignas (16) static const float silence[portBufferSize] {};
    alignas (16) float scratch[portBufferSize];
    const float* x[size];
    float* o[size];
    alignas (16) float s0[size], c0[size];
    for (int g = 0; g < lanes; ++g)
    {
        const bool used = g < count;
        x[g] = used ? smoothers[g]->in : silence;
        o[g] = used ? smoothers[g]->out : scratch;
        s0[g] = used ? smoothers[g]->state : 0.0f;
        c0[g] = used ? smoothers[g]->coefficient : 0.0f;
    }

# if UGSMOOTHER_WIDE_LANES
    if (activeSimdLevel() >= SimdLevel::avx512)
        lanesAvx512<Vectors> (x, o, s0, c0, n);
    else
# endif
        lanesSse2<Vectors> (x, o, s0, c0, n);

    for (int g = 0; g < count; ++g)
    {
        auto& m = *smoothers[g];
        m.state = s0[g];
        m.lastOutput = s0[g];
        m.in = x[g] + n;
        m.out = o[g] + n;
    }
}
#endif

void UGSmoother::runGroup (UGSmoother* const* smoothers, int count, int n) noexcept
{
#if defined(__SSE2__)
    if (activeSimdLevel() >= SimdLevel::sse2)
    {
        switch ((count + 3) / 4)
        {
            case 0:
                break;
            case 1:
                count == 1 ? smoothers[0]->process (n) : runInLanes<1> (smoothers, count, n);
                break;
            case 2:
                runInLanes<2> (smoothers, count, n);
                break;
            case 3:
                runInLanes<3> (smoothers, count, n);
                break;
            case 4:
                runInLanes<4> (smoothers, count, n);
                break;
            case 5:
                runInLanes<5> (smoothers, count, n);
                break;
            case 6:
                runInLanes<6> (smoothers, count, n);
                break;
            case 7:
                runInLanes<7> (smoothers, count, n);
                break;
            default:
                runInLanes<8> (smoothers, count, n);
                break;
        }
        return;
    }
#endif
    for (int first = 0; first < count; first += 8)
    {
        switch (std::min (8, count - first))
        {
            case 1:
                smoothers[first]->process (n);
                break;
            case 2:
                runTogether<2> (smoothers + first, n);
                break;
            case 3:
                runTogether<3> (smoothers + first, n);
                break;
            case 4:
                runTogether<4> (smoothers + first, n);
                break;
            case 5:
                runTogether<5> (smoothers + first, n);
                break;
            case 6:
                runTogether<6> (smoothers + first, n);
                break;
            case 7:
                runTogether<7> (smoothers + first, n);
                break;
            default:
                runTogether<8> (smoothers + first, n);
                break;
        }
    }
}

void UGSmoother::processBatch (Module* const* modules, int count, int n) noexcept
{
    // Only per-sample inputs gain from company; silent outputs and constant inputs take their
    // own shortcuts.
    UGSmoother* group[maxLanes];
    int size = 0;
    for (int k = 0; k < count; ++k)
    {
        auto* m = static_cast<UGSmoother*> (modules[k]);
        if (m->silent || m->stride == 0)
        {
            m->process (n);
            continue;
        }
        group[size++] = m;
        if (size == maxLanes)
        {
            runGroup (group, size, n);
            size = 0;
        }
    }
    runGroup (group, size, n);
}

void UGSmoother::tick() noexcept
{
    state = state + (*in - state) * coefficient + tickOffset;
    lastOutput = state;
    *out++ = state;
    in += stride;
}

void UGSmoother::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::smoothing)
        coefficient = event.getSmoothing();
}

void UGSmoother::reset() noexcept
{
    state = 0.0f;
    lastOutput = 0.0f;
}
