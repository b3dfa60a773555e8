// One echo voice's shift module in each shift mode, shifting stereo noise by a fifth (a down
// octave in the diatonic mode) with a 300 ms echo and feedback, as a voice runs it. Timing
// starts once the 4210 ms lines have been filled, as they are after a few seconds of playing.

#include "bench/processor/modules/ModuleBenchGraph.h"
#include "processor/modules/ShiftModule.h"

namespace
{
void runFilled (bench_graph::Graph& graph, benchmark::State& state)
{
    graph.engine.start();
    const float* inputs[] = { graph.left.data(), graph.right.data() };
    float* outputs[] = { graph.outLeft.data(), graph.outRight.data() };
    const int n = static_cast<int> (graph.left.size());
    const int warmUp = static_cast<int> (4.5 * bench_graph::sampleRate) / n;
    for (int i = 0; i < warmUp; ++i)
        graph.engine.process (inputs, outputs, n, nullptr, 0, false);

    for (auto _ : state)
    {
        graph.engine.process (inputs, outputs, n, nullptr, 0, false);
        benchmark::DoNotOptimize (graph.outLeft.data());
        benchmark::DoNotOptimize (graph.outRight.data());
        benchmark::ClobberMemory();
    }
    bench_graph::Graph::report (state, n);
}

void shiftVoice (benchmark::State& state, int mode, float cents, bool modulated, bool wide = true)
{
    const int blockSize = static_cast<int> (state.range (0));
    bench_graph::Graph graph (productModule::shift, blockSize);
    graph.engine.applyModuleSetting (chain::output, bench_graph::moduleIndex, { settingMaxDelayMs, 4210 });
    graph.module->setSampleRate (bench_graph::sampleRate);
    static_cast<ShiftModule*> (graph.module)->setWideReads (wide);
    graph.constant (2, 300.0f);
    graph.constant (3, cents);
    graph.constant (4, 0.5f);
    if (modulated)
    {
        graph.sweep (5);
        graph.send (EngineEvent (productMessage::modulationOn).toOutputChain (bench_graph::moduleIndex).withInt (1));
        graph.send (
            EngineEvent (productMessage::modulationDepth).toOutputChain (bench_graph::moduleIndex).withFloat (300.0f));
    }
    graph.send (EngineEvent (productMessage::shiftMode).toOutputChain (bench_graph::moduleIndex).withInt (mode));
    runFilled (graph, state);
}

void BM_ShiftNoEchoShift (benchmark::State& state) { shiftVoice (state, 0, 700.0f, false); }
void BM_ShiftEchoShift (benchmark::State& state) { shiftVoice (state, 1, 700.0f, false); }
void BM_ShiftDiatonic (benchmark::State& state) { shiftVoice (state, 2, -1200.0f, false); }
void BM_ShiftModulated (benchmark::State& state) { shiftVoice (state, 0, 700.0f, true); }
// The same without the AVX2 reads, as on processors that lack them.
void BM_ShiftModulatedSse2 (benchmark::State& state) { shiftVoice (state, 0, 700.0f, true, false); }
} // namespace

BENCHMARK (BM_ShiftNoEchoShift)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftEchoShift)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftDiatonic)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftModulated)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftModulatedSse2)->Arg (64)->Arg (256)->Arg (512);
