#include "engine/ugens/UGSmoother.h"

#include "engine/ugens/UGHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    if (inputs.isZero (0) && std::fabs (lastOutput) <= 0.00004f)
        outputs.setZero (0);
    else if (inputs.isChanging (0))
        outputs.setChanging (0);
    return true;
}

void UGSmoother::process (int n) noexcept
{
    // A zero output keeps the state: the filter resumes from it when the input returns.
    if (outputs[0].zero)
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

void UGSmoother::processBatch (Module* const* modules, int count, int n) noexcept
{
    // Only per-sample inputs gain from company; silent outputs and constant inputs take their
    // own shortcuts.
    constexpr int most = 8;
    UGSmoother* group[most];
    int size = 0;
    const auto flush = [&group, &size, n] {
        switch (size)
        {
            case 0:
                break;
            case 1:
                group[0]->process (n);
                break;
            case 2:
                runTogether<2> (group, n);
                break;
            case 3:
                runTogether<3> (group, n);
                break;
            case 4:
                runTogether<4> (group, n);
                break;
            case 5:
                runTogether<5> (group, n);
                break;
            case 6:
                runTogether<6> (group, n);
                break;
            case 7:
                runTogether<7> (group, n);
                break;
            default:
                runTogether<8> (group, n);
                break;
        }
        size = 0;
    };
    for (int k = 0; k < count; ++k)
    {
        auto* m = static_cast<UGSmoother*> (modules[k]);
        if (m->outputs[0].zero || m->stride == 0)
        {
            m->process (n);
            continue;
        }
        group[size++] = m;
        if (size == most)
            flush();
    }
    flush();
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
