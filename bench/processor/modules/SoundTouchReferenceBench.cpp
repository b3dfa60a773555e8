// A reference point for the shift module's cost: a general-purpose time-domain pitch shifter
// (SoundTouch, as Debian ships it) moving the same stereo noise up one octave, block by block.

#include "bench/processor/modules/ModuleBenchGraph.h"

#include <SoundTouch.h>

namespace
{
void BM_SoundTouchOctaveUp (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto frames = static_cast<size_t> (blockSize);
    std::vector<float> interleaved (2 * frames), out (2 * frames);
    std::mt19937 random (42);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (auto& x : interleaved)
        x = noise (random);

    soundtouch::SoundTouch shifter;
    shifter.setSampleRate (static_cast<unsigned> (bench_graph::sampleRate));
    shifter.setChannels (2);
    shifter.setPitchSemiTones (12);
    for (int i = 0; i < 200; ++i)
    {
        shifter.putSamples (interleaved.data(), static_cast<unsigned> (blockSize));
        shifter.receiveSamples (out.data(), static_cast<unsigned> (blockSize));
    }

    for (auto _ : state)
    {
        shifter.putSamples (interleaved.data(), static_cast<unsigned> (blockSize));
        shifter.receiveSamples (out.data(), static_cast<unsigned> (blockSize));
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    bench_graph::Graph::report (state, blockSize);
}
} // namespace

BENCHMARK (BM_SoundTouchOctaveUp)->Arg (64)->Arg (256)->Arg (512);
