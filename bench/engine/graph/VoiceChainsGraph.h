#pragma once

#include "engine/graph/AudioEngine.h"
#include "engine/graph/VoiceManager.h"
#include "tests/engine/TestModules.h"

#include <vector>

/** The graph the engine and core benchmarks time: five voice chains of twenty small modules each,
    fed from the input chain and mixed in the output chain, stereo. */
namespace voice_chains_graph
{
constexpr int numVoices = 5;
constexpr int modulesPerVoice = 20;
constexpr int voiceOut = modulesPerVoice;

/** Adds and connects every module and routes the host channels; the caller starts the engine. */
inline void build (AudioEngine& engine, VoiceManager& voices)
{
    using namespace testing_modules;

    engine.setVoiceManager (&voices);
    engine.addUnsharedOutput (voiceOut, 0);
    registerTestModules (engine);

    for (int side = 0; side < 2; ++side)
        engine.addModule (hostInputType, chain::input, 1 + side);

    for (int v = 0; v < numVoices; ++v)
    {
        // Module 1 reads the input; each further module is a gain or an adder fed by the
        // previous one (and, for adders, the voice's first module).
        engine.addModule (gainType, v, 1);
        engine.connect (chain::input, 1 + v % 2, 0, v, 1, 0);
        for (int m = 2; m <= modulesPerVoice; ++m)
        {
            const bool adder = m % 2 == 0;
            engine.addModule (adder ? adderType : gainType, v, m);
            engine.connect (v, m - 1, 0, v, m, 0);
            if (adder)
                engine.connect (v, 1, 0, v, m, 1);
        }
    }

    // Output chain: a tree of adders over the five voices, two sides.
    for (int side = 0; side < 2; ++side)
    {
        const int base = 1 + side * 10;
        engine.addModule (adderType, chain::output, base);
        engine.connect (0, voiceOut, 0, chain::output, base, 0);
        engine.connect (1, voiceOut, 0, chain::output, base, 1);
        engine.addModule (adderType, chain::output, base + 1);
        engine.connect (2, voiceOut, 0, chain::output, base + 1, 0);
        engine.connect (3, voiceOut, 0, chain::output, base + 1, 1);
        engine.addModule (adderType, chain::output, base + 2);
        engine.connect (chain::output, base, 0, chain::output, base + 2, 0);
        engine.connect (chain::output, base + 1, 0, chain::output, base + 2, 1);
        engine.addModule (adderType, chain::output, base + 3);
        engine.connect (chain::output, base + 2, 0, chain::output, base + 3, 0);
        engine.connect (4, voiceOut, 0, chain::output, base + 3, 1);
    }

    engine.setNumInputs (2);
    engine.setNumOutputs (2);
    for (int side = 0; side < 2; ++side)
    {
        engine.routeInput (side, 1 + side, 0);
        engine.routeOutput (side, 1 + side * 10 + 3, 0);
        engine.setInputEnabled (side, true);
        engine.setOutputEnabled (side, true);
    }
}

/** Switches every voice chain on and sets the gains. */
inline std::vector<EngineEvent> startEvents()
{
    std::vector<EngineEvent> events;
    for (int v = 0; v < numVoices; ++v)
    {
        events.push_back (makeChainActiveEvent (true).toVoice (v, 0));
        for (int m = 1; m <= modulesPerVoice; m += 2)
            events.push_back (makeValueEvent (0.9f).toVoice (v, m));
    }
    return events;
}
} // namespace voice_chains_graph
