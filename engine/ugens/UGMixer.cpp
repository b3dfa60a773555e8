#include "engine/ugens/UGMixer.h"

#include "engine/ugens/BlockKernels.h"

#include <array>

namespace
{
void addBlock (float* dst, const float* src, int n) noexcept { blockKernels::add (dst, dst, src, n); }

void addConstant (float* dst, float value, int n) noexcept { blockKernels::addConstant (dst, dst, value, n); }
} // namespace

UGMixer::UGMixer() noexcept
{
    numInputs = maxInputs;
    numOutputs = 1;
}

void UGMixer::bindPorts()
{
    for (int i = 0; i < maxInputs; ++i)
        inputs.bind (i, in[i]);
    outputs.bind (0, out);
}

template <size_t... counts>
constexpr auto UGMixer::makeRoutines (std::index_sequence<counts...>) noexcept
{
    return std::array<SumRoutine, sizeof...(counts)> { &UGMixer::processSum<static_cast<int> (counts) + 1>... };
}

bool UGMixer::configure() noexcept
{
    activeCount = 0;
    for (int i = 0; i < maxInputs; ++i)
    {
        if (inputs.isZero (i))
            continue;
        active[activeCount].port = i;
        active[activeCount].stride = inputs.stride (i);
        ++activeCount;
    }

    static constexpr auto routines = makeRoutines (std::make_index_sequence<maxInputs> {});
    if (activeCount == 0)
    {
        outputs.setZero (0);
        sumRoutine = &UGMixer::processSilent;
    }
    else
    {
        sumRoutine = routines[static_cast<size_t> (activeCount - 1)];
    }

    outputs.setChanging (0);
    return true;
}

void UGMixer::processSilent (int) noexcept { outputs.skip (0); }

template <int count>
void UGMixer::processSum (int n) noexcept
{
    // Summing input by input over the sub-block adds each sample's terms in input order, exactly
    // as a per-sample sum would, but in wide steps. Reading through the cursor members, which
    // advance, lets single-sample calls inside a feedback cycle see the next sample each time.
    float* o = out;
    for (int k = 0; k < count; ++k)
    {
        const auto& input = active[k];
        const float*& read = in[input.port];
        if (k == 0)
        {
            if (input.stride == 0)
                fillBuffer (o, *read, n);
            else
                copyBuffer (o, read, static_cast<size_t> (n) * sizeof (float));
        }
        else if (input.stride == 0)
        {
            addConstant (o, *read, n);
        }
        else
        {
            addBlock (o, read, n);
        }
        read += n * input.stride;
    }
    out = o + n;
}
