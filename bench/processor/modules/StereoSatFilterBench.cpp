// The voice filter on stereo noise at resonance 0.7, with a constant cutoff (the tangent is
// computed once) and with a swept cutoff (computed every sample); and five voices' filters run
// side by side as the busy echo runs them, cutoff and resonance modulated per sample.

#include "bench/processor/modules/ModuleBenchGraph.h"
#include "engine/graph/VoiceManager.h"
#include "engine/simd/SimdLevel.h"
#include "engine/ugens/UGLevelMeter.h"
#include "processor/modules/StereoSatFilter.h"
#include "tests/engine/EngineHarness.h"

namespace
{
void filter (benchmark::State& state, bool sweep)
{
    const int blockSize = static_cast<int> (state.range (0));
    bench_graph::Graph graph (productModule::stereoSatFilter, blockSize);
    if (sweep)
        graph.sweep (2);
    else
        graph.constant (2, 0.2f);
    graph.constant (3, 0.7f);
    graph.run (state);
}

void BM_FilterConstantCutoff (benchmark::State& state) { filter (state, false); }
void BM_FilterModulatedCutoff (benchmark::State& state) { filter (state, true); }

/** Voice v: noise at 2 and 3, cutoff at 4 and resonance at 5 into a filter at 6, whose outputs
    feed level meters in the output chain (which keep the voices' chains active). */
void BM_FilterFiveVoices (benchmark::State& state)
{
    using namespace testing_modules;
    constexpr int voiceCount = 5;
    constexpr int filterIndex = 6;
    constexpr int meterType = 1011;
    const int blockSize = static_cast<int> (state.range (0));
    ScopedSimdLevel level (allSimdLevels[static_cast<size_t> (state.range (1))]);
    if (! level.isExact())
    {
        state.SkipWithError ("this processor lacks the instructions");
        return;
    }

    VoiceManager_Unmanaged voices (voiceCount);
    AudioEngine engine;
    engine.setVoiceManager (&voices);
    engine.registerModuleType (signalType, [] { return std::unique_ptr<Module> (new TestSignal()); });
    registerProductModules (engine);
    engine.registerModuleType (meterType, [] { return std::unique_ptr<Module> (new UGLevelMeter()); });
    engine.setVoiceBatching (true);
    engine.setSampleRate (bench_graph::sampleRate);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<EngineEvent> events;
    const size_t length = 1 << 16;
    for (int v = 0; v < voiceCount; ++v)
    {
        std::vector<float> signals[4];
        for (auto& s : signals)
            s.resize (length);
        for (size_t i = 0; i < length; ++i)
        {
            const auto phase = static_cast<float> (i) * (0.0003f + 0.0001f * static_cast<float> (v));
            signals[0][i] = noise (random);
            signals[1][i] = noise (random);
            signals[2][i] = 0.1f + 0.28f * std::sin (phase);
            signals[3][i] = 0.5f + 0.4f * std::sin (0.7f * phase);
        }
        for (int k = 0; k < 4; ++k)
        {
            engine.addModule (signalType, v, 2 + k);
            auto* s = static_cast<TestSignal*> (engine.getModule (v, 2 + k));
            s->signal = std::move (signals[k]);
            s->flags = TestSignal::Flags::perSample;
        }
        engine.addModule (productModule::stereoSatFilter, v, filterIndex);
        for (int k = 0; k < 4; ++k)
            engine.connect (v, 2 + k, 0, v, filterIndex, k);
        for (int side = 0; side < 2; ++side)
        {
            engine.addModule (meterType, chain::output, 100 + 2 * v + side);
            engine.connect (v, filterIndex, side, chain::output, 100 + 2 * v + side, 0);
        }
        events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
        events.push_back (EngineEvent (EngineEvent::filterType).toVoice (v, filterIndex).withInt (v % 3));
    }
    engine.start();
    engine.process (nullptr, nullptr, blockSize, events.data(), static_cast<int> (events.size()), false);

    int done = 0;
    for (auto _ : state)
    {
        // The signals end after a while; a reset starts them over without a rebuild.
        if ((done += blockSize) > static_cast<int> (length) - blockSize)
        {
            state.PauseTiming();
            for (int v = 0; v < voiceCount; ++v)
                for (int k = 0; k < 4; ++k)
                    static_cast<TestSignal*> (engine.getModule (v, 2 + k))->position = 0;
            done = 0;
            state.ResumeTiming();
        }
        engine.process (nullptr, nullptr, blockSize, nullptr, 0, false);
        benchmark::ClobberMemory();
    }
    bench_graph::Graph::report (state, blockSize);
}
} // namespace

BENCHMARK (BM_FilterConstantCutoff)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_FilterModulatedCutoff)->Arg (64)->Arg (256)->Arg (512);
// Second argument: the SIMD level (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512).
BENCHMARK (BM_FilterFiveVoices)->Args ({ 128, 0 })->Args ({ 128, 1 })->Args ({ 128, 2 })->Args ({ 128, 3 });
