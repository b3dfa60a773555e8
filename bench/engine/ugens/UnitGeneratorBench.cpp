// The basic unit generators that the product's graph leans on: two-input arithmetic, the glide and
// one-pole smoothers, the phasor-driven LFO, the mixer and the plain delay line, each in a small
// graph of its own, and all of them together in five voices of modulation, at the block sizes
// hosts use.

#include "engine/graph/AudioEngine.h"
#include "engine/graph/Module.h"
#include "engine/graph/VoiceManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;

enum Type : int
{
    inertia = 1,
    multiply = 7,
    smoother = 8,
    noise = 9,
    constant = 10,
    add = 11,
    phasorHz = 16,
    delay = 19,
    mixer = 21,
    lfo = 27
};

/** An engine whose output chain holds the graph under test; host output 0 reads `outputModule`. */
struct Graph
{
    Graph() { engine.setSampleRate (sampleRate); }

    void addToOutput (int type, int index) { engine.addModule (type, chain::output, index); }
    void setMaxDelay (int index, int ms)
    {
        engine.applyModuleSetting (chain::output, index, { settingMaxDelayMs, ms });
    }
    void connect (int src, int port, int dst, int input)
    {
        engine.connect (chain::output, src, port, chain::output, dst, input);
    }

    void start (int outputModule)
    {
        engine.setNumOutputs (1);
        engine.routeOutput (0, outputModule, 0);
        engine.setOutputEnabled (0, true);
        engine.start();
        float* outs[] = { output.data() };
        engine.process (nullptr, outs, 1, setup.data(), static_cast<int> (setup.size()), false);
    }

    void process (int n, const std::vector<EngineEvent>& events = {})
    {
        float* outs[] = { output.data() };
        engine.process (nullptr, outs, n, events.data(), static_cast<int> (events.size()), false);
    }

    AudioEngine engine;
    std::vector<EngineEvent> setup;
    std::vector<float> output = std::vector<float> (512);
};

void report (benchmark::State& state, int blockSize)
{
    state.counters["rtf"] = benchmark::Counter (blockSize / static_cast<double> (sampleRate),
                                                benchmark::Counter::kIsIterationInvariantRate);
    // Seconds per sample; the table prints it with an SI prefix ("n" for nanoseconds).
    state.counters["per_sample"] = benchmark::Counter (
        static_cast<double> (blockSize), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Build>
void run (benchmark::State& state, Build&& build, bool retarget = false)
{
    const int blockSize = static_cast<int> (state.range (0));
    Graph graph;
    const std::vector<int> retargeted = build (graph);

    // Smoothers are measured while they glide: every block sends them a new target.
    std::vector<EngineEvent> events[2];
    for (int k = 0; k < 2; ++k)
        for (const int m : retargeted)
            events[k].push_back (makeValueEvent (k == 0 ? 1.0f : -0.5f).toOutputChain (m));

    int block = 0;
    for (auto _ : state)
    {
        if (retarget)
            graph.process (blockSize, events[block++ & 1]);
        else
            graph.process (blockSize);
        benchmark::DoNotOptimize (graph.output.data());
        benchmark::ClobberMemory();
    }
    report (state, blockSize);
}

/** Ten two-input adders and multipliers in a row over two noise signals. */
void arithmetic (benchmark::State& state)
{
    run (state, [] (Graph& g) {
        g.addToOutput (noise, 1);
        g.addToOutput (noise, 2);
        for (int i = 0; i < 10; ++i)
        {
            g.addToOutput (i % 2 == 0 ? add : multiply, 10 + i);
            g.connect (i == 0 ? 1 : 10 + i - 1, 0, 10 + i, 0);
            g.connect (2, 0, 10 + i, 1);
        }
        g.start (19);
        return std::vector<int> {};
    });
}

/** Five glides retargeted every block, each followed by a one-pole smoother, summed by adders. */
void smoothers (benchmark::State& state)
{
    run (
        state,
        [] (Graph& g) {
            std::vector<int> glides;
            for (int i = 0; i < 5; ++i)
            {
                g.addToOutput (inertia, 10 + i);
                g.setup.push_back (makeRiseTimeEvent (50.0f).toOutputChain (10 + i));
                g.setup.push_back (makeFallTimeEvent (50.0f).toOutputChain (10 + i));
                g.addToOutput (smoother, 20 + i);
                g.setup.push_back (makeSmoothingEvent (0.01f).toOutputChain (20 + i));
                g.connect (10 + i, 0, 20 + i, 0);
                glides.push_back (10 + i);
            }
            for (int i = 0; i < 4; ++i)
            {
                g.addToOutput (add, 30 + i);
                g.connect (i == 0 ? 20 : 30 + i - 1, 0, 30 + i, 0);
                g.connect (21 + i, 0, 30 + i, 1);
            }
            g.start (33);
            return glides;
        },
        true);
}

/** Four LFOs (one per shape) driven by phasors at different rates, summed by adders. */
void lfos (benchmark::State& state)
{
    run (state, [] (Graph& g) {
        const int shapes[] = { 0, 1, 3, 4 };
        for (int i = 0; i < 4; ++i)
        {
            g.addToOutput (constant, 10 + i);
            g.setup.push_back (makeValueEvent (0.5f + 1.7f * static_cast<float> (i)).toOutputChain (10 + i));
            g.addToOutput (phasorHz, 20 + i);
            g.connect (10 + i, 0, 20 + i, 0);
            g.addToOutput (lfo, 30 + i);
            g.setup.push_back (makeWaveformEvent (shapes[i]).toOutputChain (30 + i));
            g.connect (20 + i, 0, 30 + i, 0);
        }
        for (int i = 0; i < 3; ++i)
        {
            g.addToOutput (add, 40 + i);
            g.connect (i == 0 ? 30 : 40 + i - 1, 0, 40 + i, 0);
            g.connect (31 + i, 0, 40 + i, 1);
        }
        g.start (42);
        return std::vector<int> {};
    });
}

/** A mixer over ten noise signals, two of them held constant by a multiply with a silent input. */
void mixing (benchmark::State& state)
{
    run (state, [] (Graph& g) {
        g.addToOutput (mixer, 1);
        for (int i = 0; i < 10; ++i)
        {
            g.addToOutput (noise, 10 + i);
            g.connect (10 + i, 0, 1, i * 3);
        }
        g.start (1);
        return std::vector<int> {};
    });
}

/** Five delay lines of noise with held times (whole and fractional samples, as the product's
    latency delays and tempo-synced echoes give them), mixed. */
void delays (benchmark::State& state)
{
    run (state, [] (Graph& g) {
        g.addToOutput (mixer, 1);
        g.addToOutput (noise, 2);
        for (int v = 0; v < 5; ++v)
        {
            const int base = 10 + v * 10;
            g.addToOutput (constant, base);
            g.setup.push_back (makeValueEvent (3.0f + 97.3f * static_cast<float> (v)).toOutputChain (base));
            g.addToOutput (delay, base + 1);
            g.setMaxDelay (base + 1, 1000);
            g.connect (2, 0, base + 1, 0);
            g.connect (base, 0, base + 1, 1);
            g.connect (base + 1, 0, 1, v);
        }
        g.start (1);
        return std::vector<int> {};
    });
}

/** Five voices of the modulation the product builds: an LFO scaled by a gliding depth, added to a
    gliding base value, smoothed, applied as a gain to noise, and the voices mixed. */
void modulationVoices (benchmark::State& state)
{
    run (
        state,
        [] (Graph& g) {
            std::vector<int> glides;
            g.addToOutput (mixer, 1);
            for (int v = 0; v < 5; ++v)
            {
                const int base = 10 + v * 10;
                g.addToOutput (constant, base);
                g.setup.push_back (makeValueEvent (0.3f + static_cast<float> (v)).toOutputChain (base));
                g.addToOutput (phasorHz, base + 1);
                g.connect (base, 0, base + 1, 0);
                g.addToOutput (lfo, base + 2);
                g.setup.push_back (makeWaveformEvent (1).toOutputChain (base + 2));
                g.connect (base + 1, 0, base + 2, 0);
                g.addToOutput (inertia, base + 3); // depth
                g.addToOutput (inertia, base + 4); // base value
                for (const int m : { base + 3, base + 4 })
                {
                    g.setup.push_back (makeRiseTimeEvent (20.0f).toOutputChain (m));
                    g.setup.push_back (makeFallTimeEvent (20.0f).toOutputChain (m));
                    glides.push_back (m);
                }
                g.addToOutput (multiply, base + 5);
                g.connect (base + 2, 0, base + 5, 0);
                g.connect (base + 3, 0, base + 5, 1);
                g.addToOutput (add, base + 6);
                g.connect (base + 5, 0, base + 6, 0);
                g.connect (base + 4, 0, base + 6, 1);
                g.addToOutput (smoother, base + 7);
                g.connect (base + 6, 0, base + 7, 0);
                g.addToOutput (noise, base + 8);
                g.addToOutput (multiply, base + 9);
                g.connect (base + 8, 0, base + 9, 0);
                g.connect (base + 7, 0, base + 9, 1);
                g.connect (base + 9, 0, 1, v);
            }
            g.start (1);
            return glides;
        },
        true);
}
} // namespace

BENCHMARK (arithmetic)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (smoothers)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (lfos)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (mixing)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (delays)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (modulationVoices)->ArgName ("block")->Arg (64)->Arg (128)->Arg (512);
