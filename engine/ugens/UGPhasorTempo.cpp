#include "engine/ugens/UGPhasorTempo.h"

#include "engine/graph/AudioEngine.h"
#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define UGPHASORTEMPO_WIDE_RUNS 1
// GCC 12 reports the deliberately undefined pass-through operand of some AVX-512 intrinsics.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
namespace
{
// run[k] = float (p + double (k) * delta) for k below count, eight at a time: the same
// operations on the same operands for every sample (k is exact in a double).
__attribute__ ((target ("avx512f"))) void fillRunAvx512 (float* run, double p, double delta, int count) noexcept
{
    const __m512d start = _mm512_set1_pd (p), step = _mm512_set1_pd (delta), eight = _mm512_set1_pd (8.0);
    __m512d k = _mm512_setr_pd (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        _mm256_storeu_ps (run + i, _mm512_cvtpd_ps (_mm512_add_pd (start, _mm512_mul_pd (k, step))));
        k = _mm512_add_pd (k, eight);
    }
    for (; i < count; ++i)
        run[i] = static_cast<float> (p + static_cast<double> (i) * delta);
}
} // namespace
# pragma GCC diagnostic pop
#endif

UGPhasorTempo::UGPhasorTempo() noexcept
{
    numOutputs = 2;
    wantsBlockHooks = true;
    wantsSampleRate = true;
}

void UGPhasorTempo::bindPorts()
{
    outputs.bind (0, out0);
    outputs.bind (1, out1);
}

int UGPhasorTempo::beginBlock() noexcept
{
    if (resyncMode == 1 && engine->getTransport().playing)
        resyncRequested = true;
    sampleOffset = 0;
    return 1;
}

bool UGPhasorTempo::configure() noexcept
{
    const auto& transport = engine->getTransport();
    const double sampleRate = engine->getSampleRate();

    // A note length of zero (or a negative one) has no cycle: the phase holds until a valid
    // length arrives, and the resync that the change requested waits for it.
    if (numerator <= 0 || denominator <= 0)
    {
        increment = 0.0;
        if (transport.playing && ! previousPlaying)
            resyncRequested = true;
    }
    else
    {
        const double cycleQuarters = static_cast<double> (numerator) * 4.0 / static_cast<double> (denominator);
        increment = std::min (1.0 / (cycleQuarters * (sampleRate * 60.0 / static_cast<double> (transport.bpm))), 0.5);

        if (resyncRequested || (transport.playing && ! previousPlaying))
        {
            // The offset is scaled by the increment in cycles, not in quarter notes.
            const double position = transport.ppqPosition + increment * static_cast<double> (sampleOffset);
            const int32_t k = truncateOrIndefinite (static_cast<float> (position / cycleQuarters));
            const double within = std::clamp (position - static_cast<double> (k) * cycleQuarters, 0.0, cycleQuarters);
            const double targetPhase = within / cycleQuarters;
            const bool drifted = std::fabs (phase - targetPhase) >= 0.03125;
            if (resyncMode == 1 ? drifted : (drifted || resyncRequested))
                phase = targetPhase;
            resyncRequested = false;
        }
    }

    previousPlaying = transport.playing;
    outputs.setChanging (0);
    outputs.setConstant (1);
    sampleOffset += engine->getSubBlockLength();
    return true;
}

void UGPhasorTempo::process (int n) noexcept
{
    outputs.writeConstant (1, static_cast<float> (increment));
    phase = advance (phase, increment, out0, n);
    out0 += n;
}

// Within the binade [2^e, 2^(e+1)) of a positive p, every double lies on a grid of spacing
// u = ulp (p), so p + inc rounds to p plus the multiple of u nearest inc: the same step delta for
// every p of the binade, unless inc lies exactly halfway between two multiples (then the rounding
// to even depends on p). So while p + delta stays below 2^(e+1) (at most 1, so no wrap either)
// the sums are p + k * delta, all exact. The step that leaves the binade is taken as an addition.
double UGPhasorTempo::advance (double p, double inc, float* o, int n) noexcept
{
    const auto powerOfTwo = [] (int e) {
        const uint64_t b = static_cast<uint64_t> (e + 1023) << 52;
        double d;
        std::memcpy (&d, &b, sizeof d);
        return d;
    };
#if UGPHASORTEMPO_WIDE_RUNS
    const bool wideRuns = activeSimdLevel() >= SimdLevel::avx512;
#endif
    int i = 0;
    while (i < n)
    {
        uint64_t bits;
        std::memcpy (&bits, &p, sizeof bits);
        const auto exponent = static_cast<int> (bits >> 52); // the sign bit too: a negative p takes the plain steps
        bool runs = exponent >= 53 && exponent <= 1022 && inc >= 0.0 && inc <= 1.0;
        int64_t length = 0; // further samples of the run after p
        double delta = 0.0;
        if (runs)
        {
            const double ulp = powerOfTwo (exponent - 1075);
            const double twiceSteps = 2.0 * inc / ulp; // exact; from 2^53 on even
            const auto whole = static_cast<int64_t> (std::min (twiceSteps, 9007199254740992.0));
            runs = ! (static_cast<double> (whole) == twiceSteps && (whole & 1) != 0);
            if (runs)
            {
                delta = (p + inc) - p;
                const auto gridToTop = static_cast<int64_t> ((powerOfTwo (exponent - 1022) - p) / ulp);
                const auto gridStep = static_cast<int64_t> (delta / ulp);
                length = gridStep == 0 ? n : (gridToTop - 1) / gridStep;
            }
        }

        if (! runs || length == 0)
        {
            o[i++] = static_cast<float> (p);
            p += inc;
            if (p >= 1.0)
                p -= 1.0;
            continue;
        }

        const int count = static_cast<int> (std::min<int64_t> (length + 1, n - i));
        float* run = o + i;
#if UGPHASORTEMPO_WIDE_RUNS
        if (wideRuns)
            fillRunAvx512 (run, p, delta, count);
        else
#endif
            for (int k = 0; k < count; ++k)
                run[k] = static_cast<float> (p + static_cast<double> (k) * delta);
        p = (p + static_cast<double> (count - 1) * delta) + inc;
        if (p >= 1.0)
            p -= 1.0;
        i += count;
    }
    return p;
}

void UGPhasorTempo::handleEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case EngineEvent::syncNumerator:
            if (event.getSyncNumerator() != numerator)
                resyncRequested = true;
            numerator = event.getSyncNumerator();
            break;
        case EngineEvent::syncDenominator:
            if (event.getSyncDenominator() != denominator)
                resyncRequested = true;
            denominator = event.getSyncDenominator();
            break;
        case EngineEvent::resyncMode:
            if (resyncMode != 1 && event.getResyncMode() == 1)
                resyncRequested = true;
            resyncMode = event.getResyncMode();
            break;
        default:
            break;
    }
}
