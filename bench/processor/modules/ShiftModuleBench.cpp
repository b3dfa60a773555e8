// One echo voice's shift module in each shift mode, shifting stereo noise by a fifth (a down
// octave in the diatonic mode) with a 300 ms echo and feedback, as a voice runs it. Timing
// starts once the 4210 ms lines have been filled, as they are after a few seconds of playing.

#include "bench/processor/modules/ModuleBenchGraph.h"
#include "engine/simd/SimdLevel.h"
#include "processor/modules/ShiftModule.h"

namespace
{
constexpr int triangleType = 1101;

/** 0 inputs, 1 output: a slow triangle between lowest and highest, cheap enough that the module
    under test, not the source, takes the time. */
class Triangle final : public Module
{
public:
    Triangle (float lowest, float highest) noexcept : low (lowest), high (highest), value (lowest) { numOutputs = 1; }
    void bindPorts() override { outputs.bind (0, out); }
    bool configure() noexcept override
    {
        outputs.setChanging (0);
        return true;
    }
    void process (int n) noexcept override
    {
        // Locals, so that the stores through out need not be read back.
        float v = value, s = step;
        float* y = out;
        for (int i = 0; i < n; ++i)
        {
            y[i] = v;
            v += s;
            if (v > high || v < low)
            {
                s = -s;
                v += 2.0f * s;
            }
        }
        value = v;
        step = s;
        out = y + n;
    }
    void handleEvent (const EngineEvent&) noexcept override {}

private:
    float* out = nullptr;
    float low, high, value;
    float step = 0.0001f;
};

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

// Feeds input of the module a triangle between lowest and highest.
void triangle (bench_graph::Graph& graph, int input, float lowest, float highest)
{
    const int type = triangleType + graph.nextSource;
    graph.engine.registerModuleType (
        type, [lowest, highest] { return std::unique_ptr<Module> (new Triangle (lowest, highest)); });
    const int index = graph.nextSource++;
    graph.engine.addModule (type, chain::output, index);
    graph.engine.connect (chain::output, index, 0, chain::output, bench_graph::moduleIndex, input);
}

// With swept set, the feedback gain and the modulation signal are triangles that change every
// sample, as in a voice under modulation; otherwise the gain is constant and the modulation,
// when on, the graph's sine sweep.
void shiftVoice (benchmark::State& state, int mode, float cents, bool modulated, bool wide = true, bool swept = false,
                 bool longFades = false)
{
    const int blockSize = static_cast<int> (state.range (0));
    // The module takes its reads when it is built.
    ScopedSimdLevel level (wide ? activeSimdLevel() : SimdLevel::sse2);
    bench_graph::Graph graph (productModule::shift, blockSize);
    graph.engine.applyModuleSetting (chain::output, bench_graph::moduleIndex, { settingMaxDelayMs, 4210 });
    graph.module->setSampleRate (bench_graph::sampleRate);
    graph.constant (2, 300.0f);
    graph.constant (3, cents);
    if (swept)
        triangle (graph, 4, 0.3f, 0.6f);
    else
        graph.constant (4, 0.5f);
    if (modulated)
    {
        if (swept)
            triangle (graph, 5, -1.0f, 1.0f);
        else
            graph.sweep (5);
        graph.send (EngineEvent (productMessage::modulationOn).toOutputChain (bench_graph::moduleIndex).withInt (1));
        graph.send (
            EngineEvent (productMessage::modulationDepth).toOutputChain (bench_graph::moduleIndex).withFloat (300.0f));
    }
    if (longFades)
    {
        // The plug-in's default grains: 71 ms with fades of 42 % each, so that two grains fade
        // side by side most of the time.
        graph.send (EngineEvent (productMessage::grainSize).toOutputChain (bench_graph::moduleIndex).withFloat (70.75f));
        graph.send (
            EngineEvent (productMessage::grainShape).toOutputChain (bench_graph::moduleIndex).withFloat (42.0f));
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
// As a voice plays under modulation: the grain ratios follow the modulation signal and the
// feedback gain changes from sample to sample.
void BM_ShiftEchoShiftModulated (benchmark::State& state) { shiftVoice (state, 1, 700.0f, true, true, true); }
void BM_ShiftDiatonicModulated (benchmark::State& state) { shiftVoice (state, 2, -1200.0f, true, true, true); }
// The same with the plug-in's default grains, whose long fades overlap.
void BM_ShiftEchoShiftFading (benchmark::State& state) { shiftVoice (state, 1, 700.0f, true, true, true, true); }
void BM_ShiftDiatonicFading (benchmark::State& state) { shiftVoice (state, 2, -1200.0f, true, true, true, true); }
} // namespace

BENCHMARK (BM_ShiftNoEchoShift)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftEchoShift)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftDiatonic)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftModulated)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftModulatedSse2)->Arg (64)->Arg (256)->Arg (512);
BENCHMARK (BM_ShiftEchoShiftModulated)->Arg (128);
BENCHMARK (BM_ShiftDiatonicModulated)->Arg (128);
BENCHMARK (BM_ShiftEchoShiftFading)->Arg (128);
BENCHMARK (BM_ShiftDiatonicFading)->Arg (128);
