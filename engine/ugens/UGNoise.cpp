#include "engine/ugens/UGNoise.h"

#include <atomic>

namespace
{
// Modules are built while the graph is built, before the engine starts; the atomic only keeps two
// engines built on different threads from handing out the same seed.
std::atomic<uint32_t> seedCounter { UGNoise::firstSeed };
} // namespace

UGNoise::UGNoise() noexcept : state (seedCounter.fetch_add (1u)) { numOutputs = 1; }

uint32_t UGNoise::peekNextSeed() noexcept { return seedCounter.load(); }

bool UGNoise::configure() noexcept
{
    if (noiseFlag)
        outputs.setChanging (0);
    return true;
}

void UGNoise::process (int n) noexcept
{
    uint32_t s = state;
    float* o = out;
    for (int i = 0; i < n; ++i)
    {
        s = nextState (s);
        o[i] = toSample (s);
    }
    state = s;
    out = o + n;
}

void UGNoise::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::noiseFlag)
        noiseFlag = event.getNoiseFlag();
}
