#include "engine/ugens/UGNoise.h"

#include "engine/simd/SimdLevel.h"

#include <atomic>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
# include <immintrin.h>
# define UGNOISE_WIDE 1
#endif

namespace
{
// Modules are built while the graph is built, before the engine starts; the atomic only keeps two
// engines built on different threads from handing out the same seed.
std::atomic<uint32_t> seedCounter { UGNoise::firstSeed };
} // namespace

UGNoise::UGNoise() noexcept : state (seedCounter.fetch_add (1u)) { numOutputs = 1; }

uint32_t UGNoise::peekNextSeed() noexcept { return seedCounter.load(); }

void UGNoise::setNextSeed (uint32_t seed) noexcept { seedCounter.store (seed); }

bool UGNoise::configure() noexcept
{
    if (noiseFlag)
        outputs.setChanging (0);
    return true;
}

void UGNoise::process (int n) noexcept
{
    state = generate (state, out, n);
    out += n;
}

namespace
{
#if defined(__SSE2__)
// The generator is affine modulo 2^32 except where a step lands on 0xFFFFFFFF: eight steps at
// once are state * a^8 + (a^7 + ... + a + 1).
constexpr uint32_t multiplierPower (int k) noexcept
{
    uint32_t m = 1u;
    for (int i = 0; i < k; ++i)
        m *= 69069u;
    return m;
}
constexpr uint32_t incrementSum (int k) noexcept
{
    uint32_t c = 0u;
    for (int i = 0; i < k; ++i)
        c += multiplierPower (i);
    return c;
}

// The one state whose step lands on 0xFFFFFFFF (and becomes 0): 0xFFFFFFFE / 69069 modulo 2^32.
constexpr uint32_t stateBeforeAllOnes() noexcept
{
    uint32_t inverse = 69069u; // Newton's iteration for the inverse of an odd number
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 69069u * inverse;
    return 0xfffffffeu * inverse;
}
static_assert (stateBeforeAllOnes() * 69069u + 1u == 0xffffffffu);

// Low 32 bits of each lane's product; SSE2 multiplies only the even lanes.
inline __m128i multiplyLanes (__m128i a, __m128i b) noexcept
{
    const __m128i even = _mm_mul_epu32 (a, b);
    const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32));
    return _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                               _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
}

inline void storeSamples (float* o, __m128i lo, __m128i hi) noexcept
{
    const __m128 scale = _mm_set1_ps (4.656613e-10f);
    _mm_storeu_ps (o, _mm_mul_ps (_mm_cvtepi32_ps (lo), scale));
    _mm_storeu_ps (o + 4, _mm_mul_ps (_mm_cvtepi32_ps (hi), scale));
}
#endif

#if UGNOISE_WIDE
# define UGNOISE_AVX512 __attribute__ ((target ("avx512f")))
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"

UGNOISE_AVX512 inline void storeSamples (float* o, __m512i states) noexcept
{
    _mm512_storeu_ps (o, _mm512_mul_ps (_mm512_cvtepi32_ps (states), _mm512_set1_ps (4.656613e-10f)));
}

UGNOISE_AVX512 inline uint32_t lastLane (__m512i states) noexcept
{
    return static_cast<uint32_t> (
        _mm_cvtsi128_si32 (_mm_shuffle_epi32 (_mm512_extracti32x4_epi32 (states, 3), _MM_SHUFFLE (3, 3, 3, 3))));
}

// As the eight-lane loop of generate(), sixteen consecutive states to a vector, each jumping
// sixteen steps; n is at least 32. Returns the last state written, at index *done - 1.
UGNOISE_AVX512 uint32_t generateAvx512 (uint32_t s, float* o, int n, int* done) noexcept
{
    alignas (64) uint32_t steps[16];
    const auto stepByStep = [&s, &steps] {
        for (auto& step : steps)
        {
            s = UGNoise::nextState (s);
            step = s;
        }
    };

    stepByStep();
    __m512i v = _mm512_load_si512 (steps);
    storeSamples (o, v);
    const __m512i a16 = _mm512_set1_epi32 (static_cast<int> (multiplierPower (16)));
    const __m512i c16 = _mm512_set1_epi32 (static_cast<int> (incrementSum (16)));
    const __m512i special = _mm512_set1_epi32 (static_cast<int> (stateBeforeAllOnes()));
    int i = 16;
    for (; i + 16 <= n; i += 16)
    {
        __m512i next = _mm512_add_epi32 (_mm512_mullo_epi32 (v, a16), c16);
        if ((_mm512_cmpeq_epi32_mask (v, special) | _mm512_cmpeq_epi32_mask (next, special)) != 0)
        {
            s = lastLane (v);
            stepByStep();
            next = _mm512_load_si512 (steps);
        }
        v = next;
        storeSamples (o + i, v);
    }
    *done = i;
    return lastLane (v);
}
# pragma GCC diagnostic pop
#endif
} // namespace

uint32_t UGNoise::generate (uint32_t s, float* o, int n) noexcept
{
    int i = 0;
    const auto level = activeSimdLevel();
#if UGNOISE_WIDE
    if (n >= 32 && level >= SimdLevel::avx512)
        s = generateAvx512 (s, o, n, &i);
#endif
#if defined(__SSE2__)
    if (i == 0 && n >= 16 && level >= SimdLevel::sse2)
    {
        // Eight consecutive states in two vectors, each jumping eight steps. A jump is only the
        // generator's own steps when none of the states it steps from (the eight it starts from
        // and the first seven it makes) is the one whose step becomes 0; otherwise the eight are
        // made again step by step from the last state before them.
        alignas (16) uint32_t steps[8];
        const auto stepByStep = [&s, &steps] {
            for (auto& step : steps)
            {
                s = nextState (s);
                step = s;
            }
        };
        stepByStep();
        __m128i lo = _mm_load_si128 (reinterpret_cast<const __m128i*> (steps));
        __m128i hi = _mm_load_si128 (reinterpret_cast<const __m128i*> (steps + 4));
        storeSamples (o, lo, hi);

        const __m128i a8 = _mm_set1_epi32 (static_cast<int> (multiplierPower (8)));
        const __m128i c8 = _mm_set1_epi32 (static_cast<int> (incrementSum (8)));
        const __m128i special = _mm_set1_epi32 (static_cast<int> (stateBeforeAllOnes()));
        for (i = 8; i + 8 <= n; i += 8)
        {
            __m128i nextLo = _mm_add_epi32 (multiplyLanes (lo, a8), c8);
            __m128i nextHi = _mm_add_epi32 (multiplyLanes (hi, a8), c8);
            const __m128i hits =
                _mm_or_si128 (_mm_or_si128 (_mm_cmpeq_epi32 (lo, special), _mm_cmpeq_epi32 (hi, special)),
                              _mm_or_si128 (_mm_cmpeq_epi32 (nextLo, special), _mm_cmpeq_epi32 (nextHi, special)));
            if (_mm_movemask_epi8 (hits) != 0)
            {
                s = static_cast<uint32_t> (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (hi, _MM_SHUFFLE (3, 3, 3, 3))));
                stepByStep();
                nextLo = _mm_load_si128 (reinterpret_cast<const __m128i*> (steps));
                nextHi = _mm_load_si128 (reinterpret_cast<const __m128i*> (steps + 4));
            }
            lo = nextLo;
            hi = nextHi;
            storeSamples (o + i, lo, hi);
        }
        s = static_cast<uint32_t> (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (hi, _MM_SHUFFLE (3, 3, 3, 3))));
    }
#endif
    for (; i < n; ++i)
    {
        s = nextState (s);
        o[i] = toSample (s);
    }
    return s;
}

void UGNoise::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::noiseFlag)
        noiseFlag = event.getNoiseFlag();
}
