#include "processor/modules/SyncTimeQuantizer.h"

#include "engine/simd/SimdLevel.h"
#include "processor/modules/ProductModules.h"
#include "processor/tables/GridQuantise.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
# include <immintrin.h>
# define SYNCTIMEQUANTIZER_WIDE 1
namespace
{
// GCC 12 reports the deliberately undefined pass-through operand of the unmasked rounding.
# pragma GCC diagnostic push
# pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
# pragma GCC diagnostic ignored "-Wuninitialized"
// The loop of process() for inputs that are constant or change every sample, sixteen samples
// at a time: the same operations in the same order, and a rounding towards minus infinity that
// is floor() for every float (signed zeros, infinities and NaNs included). Returns how many
// samples it wrote (whole vectors only).
__attribute__ ((target ("avx512f"))) int quantizeAvx512 (const float* scale, bool scaleChanges, const float* value,
                                                         bool valueChanges, float g, float nSteps, float* out,
                                                         int n) noexcept
{
    const __m512 sixteen = _mm512_set1_ps (16.0f), grid = _mm512_set1_ps (g), steps = _mm512_set1_ps (nSteps);
    const __m512 half = _mm512_set1_ps (0.5f);
    const __m512 constantScale = _mm512_set1_ps (*scale), constantValue = _mm512_set1_ps (*value);
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512 sc = scaleChanges ? _mm512_loadu_ps (scale + i) : constantScale;
        const __m512 v = valueChanges ? _mm512_loadu_ps (value + i) : constantValue;
        const __m512 snapped = _mm512_roundscale_ps (_mm512_add_ps (_mm512_mul_ps (v, steps), half),
                                                     _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        _mm512_storeu_ps (out + i, _mm512_mul_ps (_mm512_mul_ps (sc, sixteen), _mm512_mul_ps (grid, snapped)));
    }
    return i;
}
# pragma GCC diagnostic pop
} // namespace
#endif

SyncTimeQuantizer::SyncTimeQuantizer() noexcept
{
    numInputs = 2;
    numOutputs = 1;
}

void SyncTimeQuantizer::bindPorts()
{
    inputs.bind (0, in[0]);
    inputs.bind (1, in[1]);
    outputs.bind (0, out);
}

bool SyncTimeQuantizer::configure() noexcept
{
    stride[0] = inputs.stride (0);
    stride[1] = inputs.stride (1);
    constantOutput = stride[0] == 0 && stride[1] == 0;
    if (constantOutput)
        outputs.setConstant (0);
    return true;
}

void SyncTimeQuantizer::process (int n) noexcept
{
    const float* scale = in[0];
    const float* value = in[1];
    const float g = grid;
    const float nSteps = steps;

    if (constantOutput)
    {
        outputs.writeConstant (0, *scale * 16.0f * (g * std::floor (*value * nSteps + 0.5f)));
        return;
    }

    const int s0 = stride[0], s1 = stride[1];
    int i = 0;
#if SYNCTIMEQUANTIZER_WIDE
    if (s0 <= 1 && s1 <= 1 && activeSimdLevel() >= SimdLevel::avx512)
    {
        i = quantizeAvx512 (scale, s0 == 1, value, s1 == 1, g, nSteps, out, n);
        scale += s0 * i;
        value += s1 * i;
        out += i;
    }
#endif
    for (; i < n; ++i, scale += s0, value += s1)
        *out++ = *scale * 16.0f * (g * std::floor (*value * nSteps + 0.5f));
}

void SyncTimeQuantizer::handleEvent (const EngineEvent& event) noexcept
{
    // A step of 0 would make the step count infinite and an infinite step no count at all; no
    // grid of the table comes near either.
    if (event.type == productMessage::syncGrid && event.floatValue > 0.0f && std::isfinite (event.floatValue))
    {
        grid = event.floatValue;
        steps = stepsPerWholeNote (grid);
    }
}
