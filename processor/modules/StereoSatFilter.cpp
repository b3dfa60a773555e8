#include "processor/modules/StereoSatFilter.h"

#include "engine/graph/AudioEngine.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/FastRoot.h"
#include "processor/modules/ProductModules.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif

void StereoSatFilter::bindPorts()
{
    for (int i = 0; i < 4; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, outLeft);
    outputs.bind (1, outRight);
}

bool StereoSatFilter::configure() noexcept
{
    for (int i = 0; i < 4; ++i)
        stride[i] = inputs.stride (i);
    if (engine != nullptr)
        toFrequency = engine->getPitchFunction();
    return true;
}

void StereoSatFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    piOverRate = 3.14159265f / rate;
    clearState();
}

void StereoSatFilter::reset() noexcept { clearState(); }

void StereoSatFilter::clearState() noexcept
{
    left = Channel {};
    right = Channel {};
    gliding = false;
    glidePos = glideTarget;
    glideDelta = 0.0f;
    cachedCutoff = -100.0f;
}

void StereoSatFilter::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type != EngineEvent::filterType)
        return;

    switch (event.getFilterType())
    {
        case 0:
            selected = Output::lowPass;
            glideTarget = 0.0f;
            glideDelta = -glideStep;
            break;
        case 1:
            selected = Output::highPass;
            glideTarget = 2.0f;
            glideDelta = glideStep;
            break;
        case 2:
            selected = Output::bandPass;
            glideTarget = 1.0f;
            glideDelta = glidePos <= 1.0f ? glideStep : -glideStep;
            break;
        default:
            return;
    }
    gliding = true;
}

float StereoSatFilter::coefficientFor (float cutoff, float previous) noexcept
{
    if (std::fabs (cutoff - cachedCutoff) <= 0.00004f)
        return previous;

    cachedCutoff = cutoff;
    float f = toFrequency (cutoff);
    if (f < 10.0f)
        f = 10.0f;
    const float fMax = 0.499f * sampleRate;
    if (f > fMax)
        f = fMax;

    // The first terms of tan y: close enough below the clamp at 0.499 of the rate, and far
    // cheaper than the library call when the cutoff is modulated.
    const float y = f * piOverRate;
    const float y2 = y * y;
    const float y3 = y2 * y;
    const float y5 = y3 * y2;
    return y + y3 * 0.333333343f + y5 * 0.13333334f;
}

inline void StereoSatFilter::Channel::tick (float x, float t, float e, float hShared) noexcept
{
    const float a = gPrev;
    const float h = hShared;
    const float l = h * (s1 + a * (x - s2));
    const float m = l > 0.0f ? 1.0f : -1.0f;

    const float o = -2.0f * a * h;
    const float u = 1.0f - t;
    const float v = 1.84089005f - 2.0f * t;

    const float w = o * m * u - m - l * (o * v - 1.0f);
    const float A = o * (o * v - 2.0f);
    const float C = l * (l * v - 2.0f * m * u);

    // r = m sqrt(q) through the fast power of two. q has no negative values in the filter's
    // working range, but a state driven far outside it must not turn into NaN: a root that does
    // not exist is replaced by the vertex of the parabola.
    const float q = w * w - A * C;
    const float r = q > 1.0e-30f ? m * fastRoot (q) : 0.0f;

    // The two forms of the same root; each avoids the cancellation the other suffers.
    const float d = m * w > 0.0f ? (r + w) / A : C / (w - r);

    hp = h * ((x - s2) - a * s1 - 2.0f * d);
    const float z1New = z1 + e * hp;
    bp = d + t * (z1 + z1New);
    const float z2New = z2 + e * (z1 + z1New);
    lp = z2 + z2New;

    z1 = z1New + 1.0e-8f;
    z2 = z2New + 1.0e-8f;
    s1 = 2.0f * z1;
    s2 = 2.0f * z2;
    gPrev = e;
}

float StereoSatFilter::outputOf (const Channel& c) noexcept { return outputFrom (c.lp, c.bp, c.hp); }

float StereoSatFilter::outputFrom (float lp, float bp, float hp) noexcept
{
    if (! gliding)
        return selected == Output::lowPass ? lp : (selected == Output::highPass ? hp : bp);

    const float p = glidePos;
    return p <= 1.0f ? lp + p * (bp - lp) : bp + (p - 1.0f) * (hp - bp);
}

template <int Count>
void StereoSatFilter::runTogether (StereoSatFilter* const* filters, int n) noexcept
{
    // Cursors and channel states as locals: the output stores cannot touch them, so they need
    // not be reloaded after every sample.
    struct Work
    {
        const float* xl;
        const float* xr;
        const float* cutoff;
        const float* resonance;
        int s0, s1, s2, s3;
        float* outL;
        float* outR;
        Channel l, r;
    };
    Work work[static_cast<size_t> (Count)];
    for (int g = 0; g < Count; ++g)
    {
        auto& f = *filters[g];
        work[g] = { f.in[0],     f.in[1],     f.in[2],   f.in[3],    f.stride[0], f.stride[1],
                    f.stride[2], f.stride[3], f.outLeft, f.outRight, f.left,      f.right };
    }

    for (int i = 0; i < n; ++i)
    {
        for (int g = 0; g < Count; ++g)
        {
            auto& f = *filters[g];
            auto& w = work[g];
            const float e = f.coefficientFor (*w.cutoff, w.l.gPrev);
            const float t = *w.resonance;
            // Both channels always carry the same previous coefficient.
            const float h = 1.0f / (1.0f + w.l.gPrev * w.l.gPrev);
            w.l.tick (*w.xl, t, e, h);
            w.r.tick (*w.xr, t, e, h);

            bool finished = false;
            if (f.gliding)
            {
                f.glidePos += f.glideDelta;
                finished = f.glideDelta > 0.0f ? f.glidePos >= f.glideTarget : f.glidePos <= f.glideTarget;
                if (finished)
                    f.glidePos = f.glideTarget;
            }

            *w.outL++ = f.outputOf (w.l);
            *w.outR++ = f.outputOf (w.r);

            if (finished)
            {
                f.glideDelta = 0.0f;
                f.gliding = false;
            }

            w.xl += w.s0;
            w.xr += w.s1;
            w.cutoff += w.s2;
            w.resonance += w.s3;
        }
    }

    for (int g = 0; g < Count; ++g)
    {
        auto& f = *filters[g];
        f.left = work[g].l;
        f.right = work[g].r;
        f.outLeft = work[g].outL;
        f.outRight = work[g].outR;
    }
}

#if defined(__SSE2__)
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

inline __m128 selectLanes (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

/** pitchToFrequency() of four values, lane for lane the same floats. */
inline __m128 pitchToFrequencyLanes (__m128 x) noexcept
{
    const __m128 a = _mm_sub_ps (_mm_mul_ps (x, _mm_set1_ps (5.3333335f)), _mm_set1_ps (0.41666666f));
    const __m128 rounded = _mm_add_ps (_mm_sub_ps (a, _mm_set1_ps (0.5f)), _mm_set1_ps (12582912.0f));
    const __m128i n = _mm_sub_epi32 (_mm_and_si128 (_mm_castps_si128 (rounded), _mm_set1_epi32 (0x7fffff)),
                                     _mm_set1_epi32 (0x400000));
    const __m128 f = _mm_sub_ps (a, _mm_cvtepi32_ps (n));
    const __m128 p = _mm_add_ps (
        _mm_set1_ps (1.0f),
        _mm_mul_ps (
            f,
            _mm_add_ps (
                _mm_set1_ps (0.69606566f),
                _mm_mul_ps (f, _mm_add_ps (_mm_set1_ps (0.22449434f), _mm_mul_ps (f, _mm_set1_ps (0.079440236f)))))));
    const __m128i scaled = _mm_add_epi32 (_mm_castps_si128 (p), _mm_slli_epi32 (n, 23));
    return _mm_mul_ps (_mm_set1_ps (440.0f), _mm_castsi128_ps (scaled));
}
} // namespace
#endif

#if defined(__GNUC__) && defined(__x86_64__)
namespace
{
constexpr int wideLanes = 16;
constexpr int wideChunk = 128;

/** The channels' state in sixteen lanes between chunks, and the output each lane gives while
    its filter does not glide. */
struct WideState
{
    __mmask16 lowPass = 0, highPass = 0;
    alignas (64) float hp[wideLanes];
    alignas (64) float lp[wideLanes];
    alignas (64) float bp[wideLanes];
    alignas (64) float gPrev[wideLanes];
    alignas (64) float s1[wideLanes];
    alignas (64) float s2[wideLanes];
    alignas (64) float z1[wideLanes];
    alignas (64) float z2[wideLanes];
};

/** One chunk's inputs as gathered, channel by channel (x) or filter by filter (t, e); the same
    sample by sample for the recursion; and its outputs, sample by sample. */
struct WideChunk
{
    alignas (64) float xRows[wideLanes][wideChunk];
    alignas (64) float tRows[wideLanes / 2][wideChunk];
    alignas (64) float eRows[wideLanes / 2][wideChunk];
    alignas (64) float x[wideChunk][wideLanes];
    alignas (64) float t[wideChunk][wideLanes];
    alignas (64) float e[wideChunk][wideLanes];
    alignas (64) float chosen[wideChunk][wideLanes];
    alignas (64) float lp[wideChunk][wideLanes];
    alignas (64) float bp[wideChunk][wideLanes];
    alignas (64) float hp[wideChunk][wideLanes];
};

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

/** pitchToFrequency() of sixteen values, lane for lane the same floats. */
__attribute__ ((target ("avx512f"))) inline __m512 pitchToFrequencyLanes16 (__m512 x) noexcept
{
    const __m512 a = _mm512_sub_ps (_mm512_mul_ps (x, _mm512_set1_ps (5.3333335f)), _mm512_set1_ps (0.41666666f));
    const __m512 rounded = _mm512_add_ps (_mm512_sub_ps (a, _mm512_set1_ps (0.5f)), _mm512_set1_ps (12582912.0f));
    const __m512i n = _mm512_sub_epi32 (_mm512_and_si512 (_mm512_castps_si512 (rounded), _mm512_set1_epi32 (0x7fffff)),
                                        _mm512_set1_epi32 (0x400000));
    const __m512 f = _mm512_sub_ps (a, _mm512_cvtepi32_ps (n));
    const __m512 p = _mm512_add_ps (
        _mm512_set1_ps (1.0f),
        _mm512_mul_ps (
            f,
            _mm512_add_ps (_mm512_set1_ps (0.69606566f),
                           _mm512_mul_ps (f,
                                          _mm512_add_ps (_mm512_set1_ps (0.22449434f),
                                                         _mm512_mul_ps (f, _mm512_set1_ps (0.079440236f)))))));
    const __m512i scaled = _mm512_add_epi32 (_mm512_castps_si512 (p), _mm512_slli_epi32 (n, 23));
    return _mm512_mul_ps (_mm512_set1_ps (440.0f), _mm512_castsi512_ps (scaled));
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

/** coefficientFor() of n samples of one filter with the engine's pitch function: the tangents
    of all samples at once, then the cache's choice of which samples take theirs. */
__attribute__ ((target ("avx512f"))) inline void coefficientsWide (const float* cutoff, int stride, int n,
                                                                   float highest, float piOverRate, float& cachedCutoff,
                                                                   float& previous, float* out) noexcept
{
    alignas (64) float cut[wideChunk], tangents[wideChunk];
    gatherPort (cutoff, stride, cut, n);

    // A cutoff that stays within the cache's tolerance of the cached one keeps the previous
    // coefficient throughout, with no tangent to compute.
    const __m512 tolerance = _mm512_set1_ps (0.00004f);
    const __m512i absolute = _mm512_set1_epi32 (0x7fffffff);
    const __m512 cached = _mm512_set1_ps (cachedCutoff);
    bool allKept = true;
    for (int i = 0; i < (stride == 0 ? 1 : n) && allKept; i += 16)
    {
        const auto valid = static_cast<__mmask16> (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1u);
        const __mmask16 kept =
            _mm512_cmp_ps_mask (_mm512_castsi512_ps (_mm512_and_si512 (
                                    _mm512_castps_si512 (_mm512_sub_ps (_mm512_load_ps (cut + i), cached)), absolute)),
                                tolerance, _CMP_LE_OQ);
        allKept = (kept & valid) == valid;
    }
    if (allKept)
    {
        const __m512 value = _mm512_set1_ps (previous);
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, value);
        return;
    }

    const int blocks = stride == 0 ? 1 : n;
    for (int i = 0; i < blocks; i += 16)
    {
        __m512 f = pitchToFrequencyLanes16 (_mm512_load_ps (cut + i));
        const __m512 ten = _mm512_set1_ps (10.0f);
        f = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (f, ten, _CMP_LT_OS), f, ten);
        const __m512 fMax = _mm512_set1_ps (highest);
        f = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (f, fMax, _CMP_GT_OS), f, fMax);
        const __m512 y = _mm512_mul_ps (f, _mm512_set1_ps (piOverRate));
        const __m512 y2 = _mm512_mul_ps (y, y);
        const __m512 y3 = _mm512_mul_ps (y2, y);
        const __m512 y5 = _mm512_mul_ps (y3, y2);
        _mm512_store_ps (tangents + i,
                         _mm512_add_ps (_mm512_add_ps (y, _mm512_mul_ps (y3, _mm512_set1_ps (0.333333343f))),
                                        _mm512_mul_ps (y5, _mm512_set1_ps (0.13333334f))));
    }

    if (stride == 0)
    {
        // After the first sample the cached cutoff is the constant's (or was already close to it).
        if (! (std::fabs (cut[0] - cachedCutoff) <= 0.00004f))
        {
            cachedCutoff = cut[0];
            previous = tangents[0];
        }
        const __m512 value = _mm512_set1_ps (previous);
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, value);
        return;
    }

    // A cutoff that moves by more than the cache's tolerance from sample to sample converts every
    // sample; otherwise the cache is followed sample by sample.
    __m512 before = _mm512_set1_ps (cachedCutoff);
    bool everySample = true;
    for (int i = 0; i < n && everySample; i += 16)
    {
        const __m512 now = _mm512_load_ps (cut + i);
        const __m512 earlier =
            _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (now), _mm512_castps_si512 (before), 15));
        const __mmask16 kept = _mm512_cmp_ps_mask (
            _mm512_castsi512_ps (_mm512_and_si512 (_mm512_castps_si512 (_mm512_sub_ps (now, earlier)), absolute)),
            tolerance, _CMP_LE_OQ);
        const auto valid = static_cast<__mmask16> (n - i >= 16 ? 0xffff : (1u << (n - i)) - 1u);
        everySample = (kept & valid) == 0;
        before = now;
    }
    if (everySample)
    {
        for (int i = 0; i < n; i += 16)
            _mm512_store_ps (out + i, _mm512_load_ps (tangents + i));
        cachedCutoff = cut[n - 1];
        previous = tangents[n - 1];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        if (! (std::fabs (cut[i] - cachedCutoff) <= 0.00004f))
        {
            cachedCutoff = cut[i];
            previous = tangents[i];
        }
        out[i] = previous;
    }
}

/** How recurseWide() fills a chunk's rows from the filters' inputs itself, a block of sixteen
    samples ahead of the recursion: filter g reads its left and right inputs, resonance and
    cutoff from port[g][0 to 3] (at the chunk's start) with the given strides. Filters with a
    pitch function of the host's own (tangents false) have their coefficients before the chunk. */
struct WidePreparation
{
    int count;
    const float* port[wideLanes / 2][4];
    int stride[wideLanes / 2][4];
    bool tangents[wideLanes / 2];
    float highest[wideLanes / 2];
    float piOverRate[wideLanes / 2];
    float* cachedCutoff[wideLanes / 2];
    float* previous[wideLanes / 2];
};

/** Where recurseWide() finds a chunk's inputs as rows and puts its chosen outputs. */
struct WideRows
{
    const float* const* x;
    const float* const* t;
    const float* const* e;
    float* const* out;
    int outLanes;
    const WidePreparation* preparation;
    bool everyOutput; // a gliding filter wants the three outputs as well as the chosen one
};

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

// The same chunks on any x86-64 processor: four-lane vectors, as many as the filters need.

/** gatherPort() without AVX-512. */
inline void gatherPortSse (const float* in, int stride, float* out, int n) noexcept
{
    if (stride == 0)
        std::fill (out, out + n, *in);
    else
        std::copy (in, in + n, out);
}

/** coefficientsWide() without AVX-512: the tangents four samples at a time, then the cache. */
void coefficientsSse (const float* cutoff, int stride, int n, float highest, float piOverRate, float& cachedCutoff,
                      float& previous, float* out) noexcept
{
    alignas (16) float cut[wideChunk], tangents[wideChunk];
    gatherPortSse (cutoff, stride, cut, n);
    const int converted = stride == 0 ? 1 : n;
    for (int i = 0; i < converted; i += 4)
    {
        __m128 f = pitchToFrequencyLanes (_mm_load_ps (cut + i));
        const __m128 ten = _mm_set1_ps (10.0f);
        f = selectLanes (_mm_cmplt_ps (f, ten), ten, f);
        const __m128 fMax = _mm_set1_ps (highest);
        f = selectLanes (_mm_cmpgt_ps (f, fMax), fMax, f);
        const __m128 y = _mm_mul_ps (f, _mm_set1_ps (piOverRate));
        const __m128 y2 = _mm_mul_ps (y, y);
        const __m128 y3 = _mm_mul_ps (y2, y);
        const __m128 y5 = _mm_mul_ps (y3, y2);
        _mm_store_ps (tangents + i,
                      _mm_add_ps (_mm_add_ps (y, _mm_mul_ps (y3, _mm_set1_ps (0.333333343f))),
                                  _mm_mul_ps (y5, _mm_set1_ps (0.13333334f))));
    }
    for (int i = 0; i < n; ++i)
    {
        const int k = stride == 0 ? 0 : i;
        if (! (std::fabs (cut[k] - cachedCutoff) <= 0.00004f))
        {
            cachedCutoff = cut[k];
            previous = tangents[k];
        }
        out[i] = previous;
    }
}

/** transposeRows() without AVX-512, four lanes by four samples at a time. */
void transposeRowsSse (const float* const* rows, float* out, int n) noexcept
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
void transposeToRowsSse (const float* in, float* const* rows, int lanes, int n) noexcept
{
    for (int lane = 0; lane < lanes; ++lane)
    {
        float* row = rows[lane];
        for (int i = 0; i < n; ++i)
            row[i] = in[16 * i + lane];
    }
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
} // namespace

/** The lanes' chunk, on the heap rather than on the audio thread's stack: the filters run in
    the batch use the first one's. */
struct StereoSatFilter::Scratch
{
    WideChunk chunk;
};

// Per chunk: each filter's inputs and coefficients as rows (vector work across samples), the
// rows transposed to lanes, the recursion, and the outputs transposed back. The recursion is a
// long chain of dependent steps per sample that leaves most of the processor idle: with
// AVX-512 the gathers, coefficients and transposes of the next block of samples and the
// transposes of the previous one run inside it, and a chunk is as long as the engine's usual
// block, as every chunk starts with work the chain cannot hide.
void StereoSatFilter::runInChunks (StereoSatFilter* const* filters, int count, int n) noexcept
{
    WideState st;
    WideChunk& chunk = filters[0]->scratch->chunk;
    const bool avx512 = activeSimdLevel() >= SimdLevel::avx512;

    // Unused lanes run on copies of the last filter's right channel.
    const int last = count - 1;
    for (int lane = 0; lane < wideLanes; ++lane)
    {
        const int g = std::min (lane / 2, last);
        const Channel& c = lane % 2 == 0 && lane / 2 < count ? filters[g]->left : filters[g]->right;
        const auto k = static_cast<size_t> (lane);
        st.hp[k] = c.hp;
        st.lp[k] = c.lp;
        st.bp[k] = c.bp;
        st.gPrev[k] = c.gPrev;
        st.s1[k] = c.s1;
        st.s2[k] = c.s2;
        st.z1[k] = c.z1;
        st.z2[k] = c.z2;
    }

    for (int g = 0; g < count; ++g)
    {
        const auto pair = static_cast<__mmask16> (3u << (2 * g));
        if (filters[g]->selected == Output::lowPass)
            st.lowPass = static_cast<__mmask16> (st.lowPass | pair);
        else if (filters[g]->selected == Output::highPass)
            st.highPass = static_cast<__mmask16> (st.highPass | pair);
    }
    // Where a gliding filter's lanes go instead of its outputs.
    alignas (64) float spare[wideChunk];

    constexpr int most = wideLanes / 2;
    const float* ports[most][4];
    float previous[most];
    for (int g = 0; g < count; ++g)
    {
        for (int k = 0; k < 4; ++k)
            ports[g][k] = filters[g]->in[k];
        previous[g] = filters[g]->left.gPrev;
    }

    // Unused lanes read the last filter's right channel.
    const float* channelRows[wideLanes];
    const float* resonanceRows[wideLanes];
    const float* coefficientRows[wideLanes];
    for (int lane = 0; lane < wideLanes; ++lane)
    {
        const auto k = static_cast<size_t> (lane);
        channelRows[k] = chunk.xRows[std::min (lane, 2 * count - 1)];
        resonanceRows[k] = chunk.tRows[std::min (lane / 2, count - 1)];
        coefficientRows[k] = chunk.eRows[std::min (lane / 2, count - 1)];
    }

    WidePreparation preparation;
    preparation.count = count;
    for (int done = 0; done < n; done += wideChunk)
    {
        const int size = std::min (wideChunk, n - done);
        for (int g = 0; g < count; ++g)
        {
            auto& f = *filters[g];
            auto& port = ports[g];
            const bool tangents = f.toFrequency == &pitchToFrequency;
            if (avx512)
            {
                // The recursion gathers the inputs and computes the tangents itself.
                for (int k = 0; k < 4; ++k)
                {
                    preparation.port[g][k] = port[k];
                    preparation.stride[g][k] = f.stride[k];
                }
                preparation.tangents[g] = tangents;
                preparation.highest[g] = 0.499f * f.sampleRate;
                preparation.piOverRate[g] = f.piOverRate;
                preparation.cachedCutoff[g] = &f.cachedCutoff;
                preparation.previous[g] = &previous[g];
            }
            else
            {
                gatherPortSse (port[0], f.stride[0], chunk.xRows[2 * g], size);
                gatherPortSse (port[1], f.stride[1], chunk.xRows[2 * g + 1], size);
                gatherPortSse (port[3], f.stride[3], chunk.tRows[g], size);
                if (tangents)
                    coefficientsSse (port[2], f.stride[2], size, 0.499f * f.sampleRate, f.piOverRate, f.cachedCutoff,
                                     previous[g], chunk.eRows[g]);
            }
            if (! tangents)
                for (int i = 0; i < size; ++i)
                    chunk.eRows[g][i] = previous[g] = f.coefficientFor (port[2][i * f.stride[2]], previous[g]);
            for (int k = 0; k < 4; ++k)
                port[k] += f.stride[k] * size;
        }

        float* outputs[wideLanes];
        bool anyGliding = false;
        for (int g = 0; g < count; ++g)
        {
            auto& f = *filters[g];
            anyGliding = anyGliding || f.gliding;
            if (f.gliding)
                outputs[2 * g] = outputs[2 * g + 1] = spare;
            else
            {
                outputs[2 * g] = f.outLeft;
                outputs[2 * g + 1] = f.outRight;
                f.outLeft += size;
                f.outRight += size;
            }
        }
        if (avx512)
        {
            // The transposes run inside the recursion.
            recurseWide (st, chunk,
                         { channelRows, resonanceRows, coefficientRows, outputs, 2 * count, &preparation, anyGliding },
                         size);
            for (int g = 0; g < count; ++g)
                if (filters[g]->gliding)
                    filters[g]->writeOutputs (&chunk.lp[0][0], &chunk.bp[0][0], &chunk.hp[0][0], 2 * g, wideLanes,
                                              size);
            continue;
        }

        transposeRowsSse (channelRows, &chunk.x[0][0], size);
        transposeRowsSse (resonanceRows, &chunk.t[0][0], size);
        transposeRowsSse (coefficientRows, &chunk.e[0][0], size);
        if (count <= 2)
            recurseSse<1> (st, chunk, size);
        else if (count <= 4)
            recurseSse<2> (st, chunk, size);
        else if (count <= 6)
            recurseSse<3> (st, chunk, size);
        else
            recurseSse<4> (st, chunk, size);

        for (int g = 0; g < count; ++g)
            if (filters[g]->gliding)
                filters[g]->writeOutputs (&chunk.lp[0][0], &chunk.bp[0][0], &chunk.hp[0][0], 2 * g, wideLanes, size);
        transposeToRowsSse (&chunk.chosen[0][0], outputs, 2 * count, size);
    }

    for (int g = 0; g < count; ++g)
    {
        auto& f = *filters[g];
        for (int side = 0; side < 2; ++side)
        {
            const auto k = static_cast<size_t> (2 * g + side);
            auto& c = side == 0 ? f.left : f.right;
            c.hp = st.hp[k];
            c.lp = st.lp[k];
            c.bp = st.bp[k];
            c.gPrev = st.gPrev[k];
            c.s1 = st.s1[k];
            c.s2 = st.s2[k];
            c.z1 = st.z1[k];
            c.z2 = st.z2[k];
        }
    }
}
#else
struct StereoSatFilter::Scratch
{};
#endif

void StereoSatFilter::writeOutputs (const float* lp, const float* bp, const float* hp, int lane, int laneStride,
                                    int n) noexcept
{
    float* l = outLeft;
    float* r = outRight;
    auto k = static_cast<size_t> (lane);
    const auto step = static_cast<size_t> (laneStride);
    int i = 0;
    for (; i < n && gliding; ++i, k += step)
    {
        glidePos += glideDelta;
        const bool finished = glideDelta > 0.0f ? glidePos >= glideTarget : glidePos <= glideTarget;
        if (finished)
            glidePos = glideTarget;
        *l++ = outputFrom (lp[k], bp[k], hp[k]);
        *r++ = outputFrom (lp[k + 1], bp[k + 1], hp[k + 1]);
        if (finished)
        {
            glideDelta = 0.0f;
            gliding = false;
        }
    }
    const float* chosen = selected == Output::lowPass ? lp : (selected == Output::highPass ? hp : bp);
    for (; i < n; ++i, k += step)
    {
        *l++ = chosen[k];
        *r++ = chosen[k + 1];
    }
    outLeft = l;
    outRight = r;
}

void StereoSatFilter::process (int n) noexcept
{
    StereoSatFilter* self = this;
    runTogether<1> (&self, n);
}

int StereoSatFilter::getBatchKey() const noexcept { return productModule::stereoSatFilter; }

void StereoSatFilter::processBatch (Module* const* modules, int count, int n) noexcept
{
    constexpr int most = 6;
    StereoSatFilter* filters[most];
    for (int first = 0; first < count; first += most)
    {
        const int size = std::min (most, count - first);
        for (int g = 0; g < size; ++g)
            filters[g] = static_cast<StereoSatFilter*> (modules[first + g]);
#if defined(__GNUC__) && defined(__x86_64__)
        if (size > 1 && activeSimdLevel() >= SimdLevel::sse2)
        {
            runInChunks (filters, size, n);
            continue;
        }
#endif
        for (int g = 0; g < size; ++g)
            runTogether<1> (filters + g, n);
    }
}

StereoSatFilter::StereoSatFilter() : scratch (new Scratch)
{
    numInputs = 4;
    numOutputs = 2;
    wantsSampleRate = true;
}

StereoSatFilter::~StereoSatFilter() = default;
