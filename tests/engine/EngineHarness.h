#pragma once

// Runs modules inside a real AudioEngine for tests: modules live in the output chain, host
// output channels read their outputs, and TestSignal modules feed them prepared signals.

#include "engine/graph/AudioEngine.h"
#include "engine/graph/Module.h"

#include <memory>
#include <vector>

namespace testing_modules
{
/** 0 inputs, 1 output: plays a prepared signal, flagged as the test asks. */
class TestSignal final : public Module
{
public:
    enum class Flags
    {
        perSample,
        changing,
        constant,
        zero
    };

    TestSignal() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    bool configure() noexcept override
    {
        if (flags == Flags::zero)
            outputs.setZero (0);
        else if (flags == Flags::constant)
            outputs.setConstant (0);
        else if (flags == Flags::changing)
            outputs.setChanging (0);
        return true;
    }
    void process (int n) noexcept override
    {
        if (flags == Flags::zero)
        {
            outputs.skip (0);
            position += static_cast<size_t> (n);
            return;
        }
        if (flags == Flags::constant)
        {
            outputs.writeConstant (0, next());
            position += static_cast<size_t> (n - 1);
            return;
        }
        for (int i = 0; i < n; ++i)
            *out++ = next();
    }
    void handleEvent (const EngineEvent&) noexcept override {}

    float next() noexcept
    {
        const float v = position < signal.size() ? signal[position] : (signal.empty() ? 0.0f : signal.back());
        ++position;
        return v;
    }

    float* out = nullptr;
    std::vector<float> signal;
    size_t position = 0;
    Flags flags = Flags::perSample;
};

constexpr int signalType = 1010;

/** An engine with modules in its output chain and host outputs read from them. Use indices from
    1 on: a module at index 0 is never activated by the modules it feeds. */
class EngineHarness
{
public:
    explicit EngineHarness (float sampleRate = 44100.0f)
    {
        engine.registerModuleType (signalType, [] { return std::unique_ptr<Module> (new TestSignal()); });
        engine.setSampleRate (sampleRate);
    }

    /** Adds a module of the type at the index of the output chain; returns it. */
    Module* add (int type, int index)
    {
        engine.addModule (type, chain::output, index);
        return engine.getModule (chain::output, index);
    }

    /** Adds a TestSignal at the index playing the signal with the given flags. */
    TestSignal* addSignal (int index, std::vector<float> signal, TestSignal::Flags flags = TestSignal::Flags::perSample)
    {
        auto* s = static_cast<TestSignal*> (add (signalType, index));
        s->signal = std::move (signal);
        s->flags = flags;
        return s;
    }

    void connect (int srcIndex, int srcPort, int dstIndex, int dstInput)
    {
        engine.connect (chain::output, srcIndex, srcPort, chain::output, dstIndex, dstInput);
    }

    /** Host output channel i reads (module, port); call once per channel, in order. */
    void listenTo (int module, int port)
    {
        routes.push_back ({ module, port });
        engine.setNumOutputs (static_cast<int> (routes.size()));
        for (size_t i = 0; i < routes.size(); ++i)
        {
            engine.routeOutput (static_cast<int> (i), routes[i].first, routes[i].second);
            engine.setOutputEnabled (static_cast<int> (i), true);
        }
    }

    /** Queues an event for the next render. */
    void send (const EngineEvent& e) { pending.push_back (e); }

    /** Renders n samples in one process call and returns every host output channel. */
    std::vector<std::vector<float>> renderAll (int n)
    {
        engine.start();
        std::vector<std::vector<float>> out (routes.size(), std::vector<float> (static_cast<size_t> (n), 0.0f));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back (channel.data());
        engine.process (nullptr, pointers.data(), n, pending.data(), static_cast<int> (pending.size()), false);
        pending.clear();
        return out;
    }

    /** Renders n samples in blocks of blockSize and returns host output channel 0. */
    std::vector<float> render (int n, int blockSize = 256)
    {
        std::vector<float> result;
        for (int done = 0; done < n; done += blockSize)
        {
            auto block = renderAll (std::min (blockSize, n - done));
            result.insert (result.end(), block[0].begin(), block[0].end());
        }
        return result;
    }

    AudioEngine engine;

private:
    std::vector<std::pair<int, int>> routes;
    std::vector<EngineEvent> pending;
};
} // namespace testing_modules
