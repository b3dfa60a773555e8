#pragma once

// Small modules and a harness used by the engine's tests and benchmarks. They follow the
// unit-generator conventions: kernels chosen in configure(), constant outputs written once.

#include "engine/graph/AudioEngine.h"
#include "engine/graph/Chain.h"
#include "engine/graph/Module.h"

#include <vector>

namespace testing_modules
{
/** Type ids for the test modules, above the built-in unit generators. */
enum : int
{
    sourceType = 1000,
    gainType = 1001,
    adderType = 1002,
    recorderType = 1003,
    hostInputType = 1004
};

/** 0 inputs, 1 output: the engine copies host input into its buffer; it only moves its cursor. */
class TestHostInput final : public Module
{
public:
    TestHostInput() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    bool configure() noexcept override { return true; }
    void process (int n) noexcept override { out += n; }
    void handleEvent (const EngineEvent&) noexcept override {}

    float* out = nullptr;
};

/** 0 inputs, 1 output: a constant set by value events (0 = zero output), or, with intValue 1,
    a ramp that counts samples since the start. */
class TestSource final : public Module
{
public:
    TestSource() noexcept { numOutputs = 1; }

    void bindPorts() override { outputs.bind (0, out); }
    bool configure() noexcept override
    {
        if (ramp)
            return true;
        if (value == 0.0f)
            outputs.setZero (0);
        else
            outputs.setConstant (0);
        return true;
    }
    void process (int n) noexcept override
    {
        if (ramp)
        {
            for (int i = 0; i < n; ++i)
                *out++ = static_cast<float> (counter++);
        }
        else if (value == 0.0f)
            outputs.skip (0);
        else
            outputs.writeConstant (0, value);
    }
    void handleEvent (const EngineEvent& e) noexcept override
    {
        if (e.type == EngineEvent::value)
        {
            value = e.floatValue;
            ramp = e.intValue == 1;
        }
    }
    void reset() noexcept override { counter = 0; }

    float* out = nullptr;
    float value = 0.0f;
    bool ramp = false;
    long counter = 0;
};

/** 1 input, 1 output: input times a gain set by value events (1 by default). */
class TestGain final : public Module
{
public:
    TestGain() noexcept
    {
        numInputs = 1;
        numOutputs = 1;
    }

    void bindPorts() override
    {
        inputs.bind (0, in);
        outputs.bind (0, out);
    }
    bool configure() noexcept override
    {
        if (inputs.isZero (0))
            outputs.setZero (0);
        else if (inputs.isConstant (0))
            outputs.setConstant (0);
        else if (inputs.isChanging (0))
            outputs.setChanging (0);
        return true;
    }
    void process (int n) noexcept override
    {
        if (inputs.isZero (0))
            outputs.skip (0);
        else if (inputs.isConstant (0))
            outputs.writeConstant (0, *in * gain);
        else
            for (int i = 0; i < n; ++i)
                *out++ = *in++ * gain;
    }
    void tick() noexcept override { *out++ = *in++ * gain; }
    void handleEvent (const EngineEvent& e) noexcept override
    {
        if (e.type == EngineEvent::value)
            gain = e.floatValue;
    }

    const float* in = nullptr;
    float* out = nullptr;
    float gain = 1.0f;
};

/** 2 inputs, 1 output: their sum, per sample. */
class TestAdder final : public Module
{
public:
    TestAdder() noexcept
    {
        numInputs = 2;
        numOutputs = 1;
    }

    void bindPorts() override
    {
        inputs.bind (0, a);
        inputs.bind (1, b);
        outputs.bind (0, out);
    }
    bool configure() noexcept override
    {
        strideA = inputs.stride (0);
        strideB = inputs.stride (1);
        if (inputs.isZero (0) && inputs.isZero (1))
            outputs.setZero (0);
        return true;
    }
    void process (int n) noexcept override
    {
        if (inputs.isZero (0) && inputs.isZero (1))
        {
            outputs.skip (0);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            *out++ = *a + *b;
            a += strideA;
            b += strideB;
        }
    }
    void tick() noexcept override
    {
        *out++ = *a + *b;
        a += strideA;
        b += strideB;
    }
    void handleEvent (const EngineEvent&) noexcept override {}

    const float* a = nullptr;
    const float* b = nullptr;
    float* out = nullptr;
    int strideA = 1;
    int strideB = 1;
};

/** 1 input, 1 output: passes its input through and remembers every sub-block length and the
    values of the events it received with the sub-block offset they arrived in. */
class TestRecorder final : public Module
{
public:
    TestRecorder() noexcept
    {
        numInputs = 1;
        numOutputs = 1;
        lengths.reserve (1024);
        received.reserve (1024);
    }

    void bindPorts() override
    {
        inputs.bind (0, in);
        outputs.bind (0, out);
    }
    bool configure() noexcept override { return true; }
    void process (int n) noexcept override
    {
        if (lengths.size() < lengths.capacity())
            lengths.push_back (n);
        const int step = inputs.stride (0);
        for (int i = 0; i < n; ++i, in += step)
            *out++ = *in;
        processed += n;
    }
    void handleEvent (const EngineEvent& e) noexcept override
    {
        if (received.size() < received.capacity())
            received.push_back ({ processed, e.floatValue });
    }
    void reset() noexcept override { ++resets; }

    struct Received
    {
        long atSample;
        float value;
    };

    const float* in = nullptr;
    float* out = nullptr;
    std::vector<int> lengths;
    std::vector<Received> received;
    long processed = 0;
    int resets = 0;
};

inline void registerTestModules (AudioEngine& engine)
{
    engine.registerModuleType (sourceType, [] { return std::unique_ptr<Module> (new TestSource()); });
    engine.registerModuleType (gainType, [] { return std::unique_ptr<Module> (new TestGain()); });
    engine.registerModuleType (adderType, [] { return std::unique_ptr<Module> (new TestAdder()); });
    engine.registerModuleType (hostInputType, [] { return std::unique_ptr<Module> (new TestHostInput()); });
    engine.registerModuleType (recorderType, [] { return std::unique_ptr<Module> (new TestRecorder()); });
}

template <typename M>
M* moduleAt (AudioEngine& engine, int chainId, int index)
{
    return dynamic_cast<M*> (engine.getModule (chainId, index));
}
} // namespace testing_modules
