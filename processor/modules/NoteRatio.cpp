#include "processor/modules/NoteRatio.h"

#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"

#include <cmath>

#if defined(__SSE2__)
# include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define NOTERATIO_WIDE_SCAN 1
namespace
{
// Writes held to o for the groups of sixteen samples of x from i on that hold no note (no
// sample above 0), up to the first group that holds one or the point where fewer than sixteen
// are left, and returns that index. Each group is read before it is written, as the four-sample
// loop reads its groups, since the output may share the input's buffer.
__attribute__ ((target ("avx512f"))) int holdUntilNoteAvx512 (const float* x, float* o, int i, int n,
                                                              float held) noexcept
{
    const __m512 zero = _mm512_setzero_ps();
    const __m512 value = _mm512_set1_ps (held);
    for (; i + 16 <= n; i += 16)
    {
        if (_mm512_cmp_ps_mask (_mm512_loadu_ps (x + i), zero, _CMP_GT_OS) != 0)
            break;
        _mm512_storeu_ps (o + i, value);
    }
    return i;
}
} // namespace
#endif

NoteRatio::NoteRatio()
{
    numInputs = 1;
    numOutputs = 1;
    centsTable.allocate (12);
    refill();
    current = centsTable.lookupNearest (0.0f);
}

void NoteRatio::bindPorts()
{
    inputs.bind (0, in);
    outputs.bind (0, out);
}

bool NoteRatio::configure() noexcept
{
    stride = inputs.stride (0);
    holding = inputs.isZero (0);
    if (holding)
        outputs.setConstant (0);
    return true;
}

void NoteRatio::refill() noexcept
{
    for (int i = 0; i < 12; ++i)
        centsTable.set (i, static_cast<float> (transposer.getSemitones (i) * 100));
}

void NoteRatio::recompute() noexcept { current = centsTable.lookupNearest (centsTable.getLastPosition()); }

void NoteRatio::handleEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case productMessage::key:
            if (event.intValue >= 0 && event.intValue < ScaleDegrees::numKeys)
                transposer.setKey (event.intValue);
            break;
        case productMessage::scaleMode:
            if (event.intValue >= 0 && event.intValue < ScaleDegrees::numModes)
                transposer.setMode (event.intValue);
            break;
        case productMessage::diatonicInterval:
        {
            // Index 7 is unison; below it the interval goes down 7 - index steps, above it up
            // index - 7 steps, an octave at either end.
            const int interval = event.intValue;
            if (interval >= 0 && interval <= 14)
                transposer.setInterval (interval < 7 ? 7 - interval : interval - 7, interval < 7 ? 1 : 0);
            break;
        }
        case productMessage::historyLength:
            historyLength = event.intValue < 1 ? 1 : (event.intValue > maxHistory ? maxHistory : event.intValue);
            historyCount = 0;
            historyNext = 0;
            return;
        default:
            return;
    }
    refill();
    recompute();
}

// Keeps the latest historyLength shifts and answers the kept shift nearest to their mean (the
// newest among equally near ones), so that a single stray estimate does not move the voice.
float NoteRatio::store (float value) noexcept
{
    history[static_cast<size_t> (historyNext)] = value;
    historyNext = historyNext + 1 >= historyLength ? 0 : historyNext + 1;
    if (historyCount < historyLength)
        ++historyCount;

    float sum = 0.0f;
    for (int i = 0; i < historyCount; ++i)
        sum += history[static_cast<size_t> (i)];
    const float mean = sum / static_cast<float> (historyCount);

    float best = value;
    float bestDistance = std::fabs (value - mean);
    for (int i = 0; i < historyCount; ++i)
    {
        const float candidate = history[static_cast<size_t> (i)];
        const float distance = std::fabs (candidate - mean);
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void NoteRatio::process (int n) noexcept
{
    if (holding)
    {
        outputs.writeConstant (0, current);
        return;
    }

    const float* x = in;
    int i = 0;
#if defined(__SSE2__)
    // Notes arrive on few samples: four without one hold the shift, read before they are written.
    // From SSE2 on four samples are looked at together, at AVX-512 sixteen; all ways write the
    // same floats.
    const auto level = activeSimdLevel();
    if (stride == 1 && level >= SimdLevel::sse2)
    {
        const __m128 zero = _mm_setzero_ps();
# if NOTERATIO_WIDE_SCAN
        const bool wide = level >= SimdLevel::avx512;
# endif
        for (; i + 4 <= n; i += 4, x += 4)
        {
# if NOTERATIO_WIDE_SCAN
            if (wide && (i & 15) == 0 && i + 16 <= n)
            {
                const int held = holdUntilNoteAvx512 (x, out, 0, n - i, current);
                out += held;
                x += held;
                i += held;
                if (i + 4 > n)
                    break;
            }
# endif
            const __m128 notes = _mm_loadu_ps (x);
            if (_mm_movemask_ps (_mm_cmpgt_ps (notes, zero)) == 0)
            {
                _mm_storeu_ps (out, _mm_set1_ps (current));
                out += 4;
                continue;
            }
            for (int k = 0; k < 4; ++k)
            {
                const float note = x[k];
                if (note > 0.0f)
                    current = store (centsTable.lookupNearest (note));
                *out++ = current;
            }
        }
    }
#endif
    for (; i < n; ++i, x += stride)
    {
        const float note = *x;
        if (note > 0.0f)
            current = store (centsTable.lookupNearest (note));
        *out++ = current;
    }
}
