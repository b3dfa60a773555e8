#include "engine/dsp/PitchTracker.h"

#include "engine/graph/Buffers.h"
#include "engine/simd/SimdLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define PITCH_TRACKER_WIDE_KERNELS 1
#endif

namespace
{
#if PITCH_TRACKER_WIDE_KERNELS
// The difference x - y as -(y * 1) + x: the product is exact, so the one rounding gives the
// same float as a subtraction (window values are finite, so no NaN ever meets it). This form runs
// on the multiply-add pipes, a subtraction on the add pipes; the kernels below take half their
// lanes' differences one way and half the other, so that both kinds of pipe share the work (each
// difference costs a subtraction, a multiply and an add).
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 fusedDifference8 (__m256 x, __m256 y) noexcept
{
    return _mm256_fnmadd_ps (y, _mm256_set1_ps (1.0f), x);
}

__attribute__ ((target ("avx512f,fma"), always_inline)) inline __m512 fusedDifference16 (__m512 x, __m512 y) noexcept
{
    return _mm512_fnmadd_ps (y, _mm512_set1_ps (1.0f), x);
}

// The difference function of 8 * groups consecutive lags from lag, one lag in each lane: lane
// sums l = 0..3 of a lag take the products of j = l, l + 4, ... in the order difference() adds
// them (the tail to lane 0) and are joined as it joins them, so every float is the same. Reads
// window[0 .. half - 1 + lag + 8 * groups - 1]. The odd lane sums take their differences on the
// multiply-add pipes (fusedDifference8()).
template <size_t groups>
__attribute__ ((target ("avx2,fma"))) void differencesAvx2 (const float* a, int half, int lag, float* out) noexcept
{
    __m256 acc[4][groups];
    for (auto& lane : acc)
        for (auto& v : lane)
            v = _mm256_setzero_ps();

    const float* b = a + lag;
    const int whole = half - half % 4;
    int j = 0;
    for (; j < whole; j += 4)
    {
        const float* xa = a + j;
        const float* xb = b + j;
        // Unrolled, so that the lane sums stay in registers.
# pragma GCC unroll 4
        for (size_t l = 0; l < 4; ++l)
        {
            const __m256 x = _mm256_broadcast_ss (xa + l);
            for (size_t g = 0; g < groups; ++g)
            {
                const __m256 y = _mm256_loadu_ps (xb + l + 8 * g);
                const __m256 d = (l % 2 == 1) ? fusedDifference8 (x, y) : _mm256_sub_ps (x, y);
                acc[l][g] = _mm256_add_ps (acc[l][g], _mm256_mul_ps (d, d));
            }
        }
    }
    for (; j < half; ++j)
    {
        const __m256 x = _mm256_broadcast_ss (a + j);
        for (size_t g = 0; g < groups; ++g)
        {
            const __m256 d = _mm256_sub_ps (x, _mm256_loadu_ps (b + j + 8 * g));
            acc[0][g] = _mm256_add_ps (acc[0][g], _mm256_mul_ps (d, d));
        }
    }
    for (size_t g = 0; g < groups; ++g)
        _mm256_storeu_ps (out + 8 * g,
                          _mm256_add_ps (_mm256_add_ps (acc[0][g], acc[1][g]), _mm256_add_ps (acc[2][g], acc[3][g])));
}

// GCC 12 reports the deliberately undefined pass-through operand of the unmasked alignment.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"

// Floats shift .. shift + 15 of the 32 in low then high.
template <int shift>
__attribute__ ((target ("avx512f,fma"), always_inline)) inline __m512 slice16 (__m512 low, __m512 high) noexcept
{
    if constexpr (shift == 0)
        return low;
    else
        return _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (high), _mm512_castps_si512 (low), shift));
}

// Sample j + u of a tile of differencesAvx512Aligned(): the lagged vectors are cut from the
// aligned ones the tile loaded, where lag % 16 == offset, or loaded from xb + u where unaligned.
// The cuts take the shuffle unit and the loads the load units, so a tile shares its lagged
// vectors between the two: with two groups or more the last group loads, with one group every
// other sample does.
template <size_t groups, int offset, int u>
__attribute__ ((target ("avx512f,fma"), always_inline)) inline void
alignedStep (const float* xa, const float* xb, const __m512* v, __m512 (&acc)[4][groups]) noexcept
{
    constexpr size_t l = static_cast<size_t> (u % 4);
    constexpr size_t first = static_cast<size_t> ((offset + u) / 16);
    const __m512 x = _mm512_set1_ps (xa[u]);
    for (size_t g = 0; g < groups; ++g)
    {
        const bool loaded = groups > 1 ? g + 1 == groups : u % 2 == 1;
        const __m512 y =
            loaded ? _mm512_loadu_ps (xb + u + 16 * g) : slice16<(offset + u) % 16> (v[first + g], v[first + g + 1]);
        const __m512 d = (l % 2 == 1) ? fusedDifference16 (x, y) : _mm512_sub_ps (x, y);
        acc[l][g] = _mm512_add_ps (acc[l][g], _mm512_mul_ps (d, d));
    }
}

template <size_t groups, int offset, int... u>
__attribute__ ((target ("avx512f,fma"), always_inline)) inline void
alignedTile (const float* xa, const float* xb, const __m512* v, __m512 (&acc)[4][groups],
             std::integer_sequence<int, u...>) noexcept
{
    (alignedStep<groups, offset, u> (xa, xb, v, acc), ...);
}

// The four lane sums of difference() for one more lag, whose operands b come from
// window + that lag, over samples j to j + 3.
__attribute__ ((target ("avx512f,fma"), always_inline)) inline __m128 extraStep (const float* a, const float* b, int j,
                                                                                 __m128 sums) noexcept
{
    const __m128 d = _mm_sub_ps (_mm_loadu_ps (a + j), _mm_loadu_ps (b + j));
    return _mm_add_ps (sums, _mm_mul_ps (d, d));
}

// differencesAvx2() with 16 lanes, for lag % 16 == offset. Loads of the lagged window would
// mostly straddle two cache lines, which costs more than the rest of a step, so tiles of sixteen
// samples load aligned vectors and cut most lagged ones from them (see alignedStep()). The window
// is 64-byte aligned and padded: the last tile's aligned loads may reach up to 17 floats past
// its end.
//
// With extra, one more lag (lag + 16 * groups) is computed in four-float lanes alongside, as
// difference() computes it, and stored after the others. Its sums are a chain of dependent
// additions that would take about a fifth of a 32-lag run on their own; here they overlap the
// wide work. The window must then hold that lag's reads too.
template <size_t groups, bool extra, int offset>
__attribute__ ((target ("avx512f,fma"))) void differencesAvx512Aligned (const float* a, int half, int lag,
                                                                        float* out) noexcept
{
    __m512 acc[4][groups];
    for (auto& lane : acc)
        for (auto& v : lane)
            v = _mm512_setzero_ps();
    __m128 extraSums = _mm_setzero_ps();
    const float* e = a + lag + 16 * static_cast<int> (groups);

    const float* b = a + lag;
    const float* lined = a + (lag - offset);
    const int whole = half - half % 4;
    const int tiled = half - half % 16;
    int j = 0;
    for (; j < tiled; j += 16)
    {
        __m512 v[groups + 2];
        for (size_t k = 0; k < groups + 2; ++k)
            v[k] = _mm512_load_ps (lined + j + 16 * k);
        alignedTile<groups, offset> (a + j, b + j, v, acc, std::make_integer_sequence<int, 16>());
        if constexpr (extra)
            for (int q = 0; q < 16; q += 4)
                extraSums = extraStep (a, e, j + q, extraSums);
    }
    for (; j < whole; j += 4)
    {
        if constexpr (extra)
            extraSums = extraStep (a, e, j, extraSums);
        const float* xa = a + j;
        const float* xb = b + j;
        // Unrolled, so that the lane sums stay in registers.
# pragma GCC unroll 4
        for (size_t l = 0; l < 4; ++l)
        {
            const __m512 x = _mm512_set1_ps (xa[l]);
            for (size_t g = 0; g < groups; ++g)
            {
                const __m512 y = _mm512_loadu_ps (xb + l + 16 * g);
                const __m512 d = (l % 2 == 1) ? fusedDifference16 (x, y) : _mm512_sub_ps (x, y);
                acc[l][g] = _mm512_add_ps (acc[l][g], _mm512_mul_ps (d, d));
            }
        }
    }
    for (; j < half; ++j)
    {
        const __m512 x = _mm512_set1_ps (a[j]);
        for (size_t g = 0; g < groups; ++g)
        {
            const __m512 d = _mm512_sub_ps (x, _mm512_loadu_ps (b + j + 16 * g));
            acc[0][g] = _mm512_add_ps (acc[0][g], _mm512_mul_ps (d, d));
        }
        if constexpr (extra)
        {
            // The tail goes to lane 0, as in difference().
            const __m128 d = _mm_sub_ss (_mm_load_ss (a + j), _mm_load_ss (e + j));
            extraSums = _mm_add_ss (extraSums, _mm_mul_ss (d, d));
        }
    }
    for (size_t g = 0; g < groups; ++g)
        _mm512_storeu_ps (out + 16 * g,
                          _mm512_add_ps (_mm512_add_ps (acc[0][g], acc[1][g]), _mm512_add_ps (acc[2][g], acc[3][g])));
    if constexpr (extra)
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, extraSums);
        out[16 * groups] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
}

using DifferencesKernel = void (*) (const float*, int, int, float*) noexcept;

template <size_t groups, bool extra, int... offset>
constexpr std::array<DifferencesKernel, 16> alignedKernels (std::integer_sequence<int, offset...>) noexcept
{
    return { &differencesAvx512Aligned<groups, extra, offset>... };
}

// differencesAvx512Aligned() of the lag's offset.
template <size_t groups, bool extra = false>
void differencesAvx512Lined (const float* a, int half, int lag, float* out) noexcept
{
    static constexpr auto kernels = alignedKernels<groups, extra> (std::make_integer_sequence<int, 16>());
    kernels[static_cast<size_t> (lag % 16)](a, half, lag, out);
}
# pragma GCC diagnostic pop
#endif

constexpr size_t avx2Groups = 2;
constexpr int avx2Run = 8 * static_cast<int> (avx2Groups);
constexpr size_t avx512Groups = 2;
constexpr int avx512Run = 16 * static_cast<int> (avx512Groups);
constexpr int windowPadding = 32;
// Floats of storage beyond the window and its padding that the window slides over before its
// kept samples are moved back to the start.
constexpr int slideRoom = 2048;
static_assert (avx2Run <= PitchTracker::maxRun && avx512Run <= PitchTracker::maxRun);
static_assert (avx512Run + 1 <= PitchTracker::maxRun);
static_assert (PitchTracker::maxRun <= 64, "the search keeps a run's candidates in 64 bits");

#if PITCH_TRACKER_WIDE_KERNELS
// Takes the lags from lag on that wide runs can compute, leaving lag, count and out at what is
// left. A wide run may compute lags past the last one asked for, but never reads past the window.
// Short requests take the narrowest run that covers them, which costs about the same per lag as
// the widest, except that with AVX-512 five to eight lags take a 16-lane run too: its aligned
// loads make it quicker than the 8-lane one. Up to four lags are left to differences(), whose
// four-float lanes do far fewer operations for them in about the same time.
void wideRuns (const float* window, int windowSize, bool avx512, int& lag, int& count, float*& out) noexcept
{
    const int half = windowSize / 2;
    const int lastReadableLag = windowSize - half;
    const auto take = [&count, &lag, &out] (const float* run, int length) {
        const int taken = std::min (count, length);
        std::copy (run, run + taken, out);
        lag += taken;
        count -= taken;
        out += taken;
    };
    if (avx512)
    {
        if (count == avx512Run + 1 && lag + avx512Run <= lastReadableLag)
        {
            alignas (64) float run[avx512Run + 1];
            differencesAvx512Lined<avx512Groups, true> (window, half, lag, run);
            take (run, avx512Run + 1);
        }
        while (count > avx512Run / 2 && lag + avx512Run - 1 <= lastReadableLag)
        {
            alignas (64) float run[avx512Run];
            differencesAvx512Lined<avx512Groups> (window, half, lag, run);
            take (run, avx512Run);
        }
        while (count > 4 && lag + 15 <= lastReadableLag)
        {
            alignas (64) float run[16];
            differencesAvx512Lined<1> (window, half, lag, run);
            take (run, 16);
        }
    }
    while (count > 8 && lag + avx2Run - 1 <= lastReadableLag)
    {
        alignas (32) float run[avx2Run];
        differencesAvx2<avx2Groups> (window, half, lag, run);
        take (run, avx2Run);
    }
    while (count > 4 && lag + 7 <= lastReadableLag)
    {
        alignas (32) float run[8];
        differencesAvx2<1> (window, half, lag, run);
        take (run, 8);
    }
}
#endif
} // namespace

namespace
{
PitchTracker::Kernel kernelOfActiveLevel() noexcept
{
    switch (activeSimdLevel())
    {
#if PITCH_TRACKER_WIDE_KERNELS
        case SimdLevel::avx512:
            return PitchTracker::Kernel::avx512;
        case SimdLevel::avx2:
            return PitchTracker::Kernel::avx2;
#else
        case SimdLevel::avx512:
        case SimdLevel::avx2:
#endif
        case SimdLevel::sse2:
#if defined(__SSE2__)
            return PitchTracker::Kernel::sse2;
#endif
        case SimdLevel::scalar:
            break;
    }
    return PitchTracker::Kernel::scalar;
}
} // namespace

int PitchTracker::runLength() const noexcept
{
    switch (kernel)
    {
        case Kernel::avx512:
            return avx512Run;
        case Kernel::avx2:
            return avx2Run;
        default:
            return 4;
    }
}

PitchTracker::PitchTracker (float rate, int size, int hop, int numHistory)
    : kernel (kernelOfActiveLevel()),
      sampleRate (rate),
      windowSize (std::max (size, 0)),
      hopSize (std::clamp (hop, 1, std::max (windowSize, 1))),
      historyLength (std::clamp (numHistory, 1, maxHistoryLength))
{
    if (windowSize > 0)
    {
        // The padding is for the aligned wide loads, which may reach past the window's end
        // (what they read there is never used).
        storageSize = windowSize + windowPadding + slideRoom;
        const auto allocated = static_cast<size_t> (storageSize);
        storage = static_cast<float*> (allocAligned (allocated * sizeof (float)));
        if (storage == nullptr)
            throw std::bad_alloc();
        std::memset (storage, 0, allocated * sizeof (float));
        window = storage;
    }
}

PitchTracker::~PitchTracker() { freeAligned (storage); }

void PitchTracker::clearWindow() noexcept
{
    if (! windowClear && window != nullptr)
        std::memset (window, 0, static_cast<size_t> (windowSize) * sizeof (float));
    windowClear = true;
}

void PitchTracker::emptyHistory() noexcept
{
    history.fill (0.0f);
    numHeld = 0;
}

void PitchTracker::reset() noexcept
{
    emptyHistory();
    clearWindow();
}

void PitchTracker::setHistoryLength (int n) noexcept
{
    emptyHistory();
    historyLength = std::clamp (n, 1, maxHistoryLength);
}

float PitchTracker::process (int numSamples, const float* samples) noexcept
{
    bool audible = false;
    for (int i = 0; i < numSamples && ! audible; ++i)
        audible = samples[i] > silenceThreshold || samples[i] < -silenceThreshold;

    if (! audible || windowSize == 0)
    {
        clearWindow();
        emptyHistory();
        return 0.0f;
    }

    windowClear = false;
    for (int start = 0; start < numSamples; start += hopSize)
    {
        const int length = std::min (hopSize, numSamples - start);
        const int kept = windowSize - length;
        // The window moves on by the samples entered, as long as its start stays on a 64-byte
        // line for the wide kernels and it stays inside the storage; only then are the kept
        // samples moved, back to the start of the storage.
        const bool slides = length % 16 == 0;
        if (slides && (window - storage) + length + windowSize + windowPadding <= storageSize)
        {
            window += length;
        }
        else if (slides)
        {
            std::memmove (storage, window + length, static_cast<size_t> (kept) * sizeof (float));
            window = storage;
        }
        else
        {
            std::memmove (window, window + length, static_cast<size_t> (kept) * sizeof (float));
        }
        for (int i = 0; i < length; ++i)
        {
            const float x = samples[start + i];
            window[kept + i] = std::isfinite (x) ? x : 0.0f;
        }

        // A chunk without a pitch (0, or a negative period from the refinement) is not held: a
        // mean over pitches and such zeros lies between them and picks neither, so the first
        // pitch after them would go unanswered.
        if (const float f = estimate(); f > 0.0f)
            return choose (f);
    }
    return 0.0f;
}

// The choice is the held estimate nearest the mean of the last historyLength estimates, the new
// one included. A long history rides over a single stray estimate (an octave jump, a noisy
// window) but needs about half its length to follow a real change of note; a history of one
// answers every estimate at once.
float PitchTracker::choose (float f) noexcept
{
    if (numHeld >= historyLength)
    {
        std::memmove (history.data(), history.data() + 1, static_cast<size_t> (numHeld - 1) * sizeof (float));
        --numHeld;
    }
    history[static_cast<size_t> (numHeld)] = f;
    ++numHeld;

    float mean = 0.0f;
    for (int i = 0; i < numHeld; ++i)
        mean += history[static_cast<size_t> (i)];
    mean /= static_cast<float> (numHeld);

    int best = 0;
    float bestDistance = (history[0] - mean) * (history[0] - mean);
    for (int i = 1; i < numHeld; ++i)
    {
        const float d = (history[static_cast<size_t> (i)] - mean) * (history[static_cast<size_t> (i)] - mean);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return history[static_cast<size_t> (best)];
}

// Four interleaved partial sums, as a four-wide vector unit would keep them; the aligned window
// start and the lagged copy are read in the same loop.
float PitchTracker::difference (int lag) const noexcept
{
    const int half = windowSize / 2;
    const float* a = window;
    const float* b = window + lag;
    float lanes[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int j = 0;
    for (; j + 4 <= half; j += 4)
        for (int l = 0; l < 4; ++l)
        {
            const float d = a[j + l] - b[j + l];
            lanes[l] += d * d;
        }
    for (; j < half; ++j)
    {
        const float d = a[j] - b[j];
        lanes[0] += d * d;
    }
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

#if defined(__SSE2__)
namespace
{
// The lanes of difference(), count (1 to 4) lags at a time, each lag's sums in the same order.
// A lag's sums form one chain of additions, so a few lags take about as long as one: this is
// for the short requests that a wider kernel would spend most of its lanes on.
template <int count>
void differencesSse2 (const float* a, int half, int lag, float* out) noexcept
{
    const float* b = a + lag;
    __m128 sums[static_cast<size_t> (count)];
    for (auto& s : sums)
        s = _mm_setzero_ps();
    for (int j = 0; j < half; j += 4)
    {
        const __m128 x = _mm_loadu_ps (a + j);
        for (int k = 0; k < count; ++k)
        {
            const __m128 d = _mm_sub_ps (x, _mm_loadu_ps (b + j + k));
            sums[static_cast<size_t> (k)] = _mm_add_ps (sums[static_cast<size_t> (k)], _mm_mul_ps (d, d));
        }
    }
    for (int k = 0; k < count; ++k)
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, sums[static_cast<size_t> (k)]);
        out[k] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
}
} // namespace
#endif

void PitchTracker::differences (int lag, int count, float* out) const noexcept
{
#if defined(__SSE2__)
    const int half = windowSize / 2;
    if (half % 4 == 0)
    {
        switch (count)
        {
            case 1:
                differencesSse2<1> (window, half, lag, out);
                return;
            case 2:
                differencesSse2<2> (window, half, lag, out);
                return;
            case 3:
                differencesSse2<3> (window, half, lag, out);
                return;
            case 4:
                differencesSse2<4> (window, half, lag, out);
                return;
            default:
                break;
        }
    }
#endif
    for (int k = 0; k < count; ++k)
        out[k] = difference (lag + k);
}

void PitchTracker::differenceRun (int lag, int count, float* out) const noexcept
{
#if PITCH_TRACKER_WIDE_KERNELS
    if (kernel == Kernel::avx512 || kernel == Kernel::avx2)
        wideRuns (window, windowSize, kernel == Kernel::avx512, lag, count, out);
#endif
    if (kernel == Kernel::scalar)
    {
        for (int k = 0; k < count; ++k)
            out[k] = difference (lag + k);
        return;
    }
    for (int k = 0; k < count; k += 4)
        differences (lag + k, std::min (4, count - k), out + k);
}

namespace
{
// The lags of the next run from `from` on: runLength of them, or fewer at the end; a run that
// would hold the lag of the last early answer (hint) ends there, so that a steady pitch answers
// without computing the rest of that run.
int plannedRun (int from, int half, int runLength, int hint) noexcept
{
    int count = std::min (runLength, half - from);
    if (hint >= from && hint < from + count - 1)
        count = hint - from + 1;
    else if (hint == from + count && hint < half && count < PitchTracker::maxRun)
        ++count; // rather than a run of that one lag next
    return count;
}

// Normalises a run: norms[2 + k] = diffs[2 + k] / (sum / lag) for lag from + k, sum running over
// the differences lag by lag. diffs[0..1] and norms[0..1] are the two lags before the run. The
// running sum is a chain, but the divisions are independent, so they are done in vector lanes
// (the same correctly rounded quotients). Returns bit k set where lag from + k - 1 is a local
// minimum (an equality counts), found by vector compares rather than by a branch per lag.
uint64_t normaliseRun (const float* diffs, float* norms, int from, int count, float& sum) noexcept
{
    const float* ahead = diffs + 2;
    float* normalised = norms + 2;
    uint64_t candidates = 0;
    int k = 0;
#if defined(__SSE2__)
    // The two values before each group of four come from the group before it, held in a
    // register: reading them back from the stores just made would stall the loads.
    __m128 previous = _mm_setr_ps (0.0f, 0.0f, norms[0], norms[1]);
    for (; k + 4 <= count; k += 4)
    {
        const __m128 lags = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (from + k), _mm_set_epi32 (3, 2, 1, 0)));
        // The running sum, lag by lag as the scalar loop adds it, gathered in a register.
        const float s0 = sum + ahead[k];
        const float s1 = s0 + ahead[k + 1];
        const float s2 = s1 + ahead[k + 2];
        sum = s2 + ahead[k + 3];
        const __m128 sums4 = _mm_setr_ps (s0, s1, s2, sum);
        const __m128 n = _mm_div_ps (_mm_loadu_ps (ahead + k), _mm_div_ps (sums4, lags));
        _mm_storeu_ps (normalised + k, n);
        const __m128 before = _mm_shuffle_ps (previous, n, _MM_SHUFFLE (1, 0, 3, 2));
        const __m128 middle =
            _mm_shuffle_ps (_mm_shuffle_ps (previous, n, _MM_SHUFFLE (0, 0, 3, 3)), n, _MM_SHUFFLE (2, 1, 2, 0));
        previous = n;
        const int minima = _mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (before, middle), _mm_cmpge_ps (n, middle)));
        candidates |= static_cast<uint64_t> (minima) << k;
    }
#endif
    for (; k < count; ++k)
    {
        sum += ahead[k];
        normalised[k] = ahead[k] / (sum / static_cast<float> (from + k));
        if (norms[k] >= norms[k + 1] && normalised[k] >= norms[k + 1])
            candidates |= uint64_t { 1 } << k;
    }
    if (from < 3)
        candidates &= ~((uint64_t { 1 } << (3 - from)) - 1u); // no minimum before the third lag
    return candidates;
}

// The best refined minimum so far: its period (lag plus the parabolic offset) and value.
struct BestMinimum
{
    float period = 1.0f;
    float value = 1e8f;
};

// Visits the run's candidate minima in lag order, refining each with a parabola through its
// neighbours: the value on the normalised function, the position on the raw one. Returns the lag
// after the first minimum whose refined value is below 0.125 (the answer, in best), or 0.
int visitMinima (uint64_t candidates, const float* diffs, const float* norms, int from, BestMinimum& best) noexcept
{
    for (; candidates != 0; candidates &= candidates - 1u)
    {
        const int k = __builtin_ctzll (candidates);
        const int tau = from + k;
        const float n2k = norms[k], n1k = norms[k + 1], n = norms[k + 2];
        const float d2k = diffs[k], d1k = diffs[k + 1], d = diffs[k + 2];
        const float curvature = n2k - 2.0f * n1k + n;
        const float value = (n2k == n1k && n1k == n) ? n1k : n1k - (n - n2k) * (n - n2k) / (8.0f * curvature);
        if (value < best.value)
        {
            const float delta = (d2k == d1k && d1k == d) ? 0.0f : (d2k - d) / (2.0f * (d2k + d - 2.0f * d1k));
            best.period = static_cast<float> (tau - 1) + delta;
            if (value < 0.125f)
                return tau;
            best.value = value;
        }
    }
    return 0;
}
} // namespace

float PitchTracker::estimate() const noexcept
{
    const int half = windowSize / 2;
    if (half < 2)
        return 0.0f;

    // Lags are computed a run at a time; an early answer wastes the rest of its run. Each array
    // starts with the two lags before the run.
    float sum = 0.0f;
    BestMinimum best;
    float diffs[maxRun + 2] = {};
    float norms[maxRun + 2] = {};
    const int runLength = this->runLength();
    const int hint = runHints ? lastAnswerLag : 0;
    int count = 0;
    for (int from = 1; from < half; from += count)
    {
        count = plannedRun (from, half, runLength, hint);
        differenceRun (from, count, diffs + 2);
        const uint64_t candidates = normaliseRun (diffs, norms, from, count, sum);
        if (const int tau = visitMinima (candidates, diffs, norms, from, best); tau != 0)
        {
            lastAnswerLag = tau;
            return sampleRate / best.period;
        }
        // The run's last two lags come before the next run.
        diffs[0] = diffs[count];
        diffs[1] = diffs[count + 1];
        norms[0] = norms[count];
        norms[1] = norms[count + 1];
    }

    lastAnswerLag = 0;
    if (best.period > 1.0f && best.value < 0.4f)
        return sampleRate / best.period;
    return 0.0f;
}
