#pragma once

#include "engine/events/EngineEvent.h"
#include "engine/graph/Buffers.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AudioEngine;
class Chain;
class Module;

/** A setting handed to a module while the graph is built. Id 0 is the maximum delay in ms. */
struct ModuleSetting
{
    int id = 0;
    int value = 0;
};

/** Setting ids understood by modules. */
enum : int
{
    settingMaxDelayMs = 0
};

/** Peak and clip flag published by a level meter for the editor; written with full fences. */
struct LevelMeterRecord
{
    std::atomic<float> peak { 0.0f };
    std::atomic<uint8_t> clip { 0 };
};

/** The name the editor's meters and IGetModule readers use for a level meter's published values. */
using MeterValues = LevelMeterRecord;

/** One output of a module: a 256-float buffer (possibly shared through the engine's pool), the
    cursor member the module writes through, and the flags readers look at. */
struct OutputPort
{
    float** cursor = nullptr;
    float* buffer = nullptr;
    bool zero = false;      ///< every sample of the sub-block is 0 (implies constant)
    bool constant = false;  ///< one value for the sub-block, written as a single sample
    bool changing = false;  ///< a per-sample signal marked as varying from sample to sample
    float lastValue = 0.0f; ///< last sample written, read by feedback inputs
};

class OutputPorts
{
public:
    OutputPorts() = default;
    ~OutputPorts();
    OutputPorts (const OutputPorts&) = delete;
    OutputPorts& operator= (const OutputPorts&) = delete;

    /** Takes a buffer from the engine's pool for each port; false when one cannot be had. */
    bool init (int moduleIndex, int count, AudioEngine* engine, int chainId = chain::output);

    /** Binds port i to the module's cursor member; the cursor starts one past the buffer end. */
    void bind (int i, float*& cursorMember) noexcept;

    /** [audio thread] Moves every cursor to its buffer start and clears all flags. */
    void beginBlock() noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            auto& port = ports[static_cast<size_t> (i)];
            if (port.cursor != nullptr)
                *port.cursor = port.buffer;
            port.zero = port.constant = port.changing = false;
        }
    }

    void setZero (int i) noexcept
    {
        auto& port = ports[static_cast<size_t> (i)];
        port.zero = true;
        port.constant = true;
        port.changing = false;
    }

    void setConstant (int i) noexcept
    {
        auto& port = ports[static_cast<size_t> (i)];
        port.constant = true;
        port.changing = false;
    }

    void setChanging (int i) noexcept { ports[static_cast<size_t> (i)].changing = true; }

    /** [audio thread] Advances the cursor by one sample without writing. */
    void skip (int i) noexcept { ++*ports[static_cast<size_t> (i)].cursor; }

    /** [audio thread] Writes one sample at the cursor and advances it. */
    void writeConstant (int i, float value) noexcept { *(*ports[static_cast<size_t> (i)].cursor)++ = value; }

    /** [audio thread] Zeroes every buffer and last value. */
    void clear() noexcept;

    int size() const noexcept { return count; }
    OutputPort& operator[] (int i) noexcept { return ports[static_cast<size_t> (i)]; }
    const OutputPort& operator[] (int i) const noexcept { return ports[static_cast<size_t> (i)]; }

private:
    // In the engine's port storage, next to the tables of the modules made before and after.
    // The table and its size come first: preparing a sub-block reads them in the module's
    // first cache line.
    OutputPort* ports = nullptr;
    int count = 0;
    int moduleIndex = 0;
    AudioEngine* engine = nullptr;
    bool ownsTable = false; // made without an engine: the table is deleted with the ports
};

/** How an input reads its source in the current sub-block. */
enum class ReadMode : uint8_t
{
    silence,
    normal,
    feedback
};

/** One input; kept small, since preparing a sub-block walks every input of every module. */
struct InputPort
{
    const float** cursor = nullptr;
    // The port whose flags and buffer a silence or normal input copies: the source's port, or a
    // silent one. A feedback input's source port.
    const OutputPort* readPort = nullptr;
    Module* resolvedModule = nullptr;
    int srcChain = chain::none;
    int srcModule = 0;
    int srcPort = 0;
    bool zero = false;
    bool constant = false;
    bool changing = false;
    ReadMode mode = ReadMode::silence;
};

/** Source address of an input. */
struct PortSource
{
    int chain = chain::none;
    int module = 0;
    int port = 0;
};

class InputPorts
{
public:
    InputPorts() = default;
    ~InputPorts();
    InputPorts (const InputPorts&) = delete;
    InputPorts& operator= (const InputPorts&) = delete;

    bool init (AudioEngine* engine, int count);

    void setSource (int i, int srcChain, int srcModule, int srcPort) noexcept;
    PortSource getSource (int i) const noexcept;
    bool isConnected (int i) const noexcept { return ports[static_cast<size_t> (i)].srcChain != chain::none; }

    /** Binds input i to the module's cursor member, which starts out reading silence. */
    void bind (int i, const float*& cursorMember) noexcept;

    /** [audio thread] Chooses read modes when a rebind is pending (finding the sources through
        the engine), then points every cursor at its source for the coming sub-block and copies
        the source's flags. */
    void resolve (const AudioEngine& engine, bool onCycle, int orderRank, int chainId) noexcept
    {
        if (! resolveIfBound())
            resolveWithModes (engine, onCycle, orderRank, chainId);
    }

    /** [audio thread] resolve() for inputs whose read modes stand and that read no feedback;
        false, with nothing done, for others. */
    bool resolveIfBound() noexcept
    {
        if (needsRebind || anyFeedback)
            return false;
        for (int i = 0; i < count; ++i)
        {
            auto& port = ports[static_cast<size_t> (i)];
            const auto& source = *port.readPort;
            // One load per flag: the source has often just written them one by one, and a
            // load spanning several of those stores would have to wait for them to retire.
            const bool zero = *static_cast<const volatile bool*> (&source.zero);
            const bool constant = *static_cast<const volatile bool*> (&source.constant);
            const bool changing = *static_cast<const volatile bool*> (&source.changing);
            port.zero = zero;
            port.constant = constant;
            port.changing = changing;
            *port.cursor = zero ? silence : source.buffer;
        }
        return true;
    }

    /** [audio thread] Points feedback inputs fed by later modules of the chain at the start of
        their source's buffer, which now holds the sample just written. */
    void rebindFeedback (int orderRank, int chainId) noexcept;

    bool isZero (int i) const noexcept { return ports[static_cast<size_t> (i)].zero; }
    bool isConstant (int i) const noexcept { return ports[static_cast<size_t> (i)].constant; }
    bool isChanging (int i) const noexcept { return ports[static_cast<size_t> (i)].changing; }
    /** Read stride for input i: 0 for a constant input, 1 otherwise. */
    int stride (int i) const noexcept { return ports[static_cast<size_t> (i)].constant ? 0 : 1; }

    int size() const noexcept { return count; }
    const InputPort& operator[] (int i) const noexcept { return ports[static_cast<size_t> (i)]; }

private:
    void chooseReadModes (const AudioEngine& engine, bool onCycle, int orderRank, int chainId) noexcept;
    void resolveWithModes (const AudioEngine& engine, bool onCycle, int orderRank, int chainId) noexcept;

    // Only what resolve() reads, packed together, so that it shares the module's first cache
    // line. The table lies in the engine's port storage, next to the tables of the modules made
    // before and after.
    InputPort* ports = nullptr;
    const float* silence = nullptr;
    int count = 0;

public:
    bool needsRebind = true;

private:
    bool anyFeedback = false;
    bool ownsTable = false; // made without an engine: the table is deleted with the ports
};

/**
    Base of every processing block. A module has numbered inputs that read the output buffers of
    other modules (or silence) and numbered outputs with 256-float buffers.

    For each sub-block the chain resolves the inputs, calls configure() once (kernels are chosen
    there from the zero/constant state of the inputs) and then process(n), or tick() once per
    sample for modules on a feedback cycle.
*/
class alignas (64) Module
{
public:
    Module() noexcept = default;
    virtual ~Module() = default;
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    /** [graph building] Binds the module to its engine, chain, index and buffers. */
    bool init (AudioEngine* engine, Chain* chain, int chainId, int index);

    /** Binds every input and output to the subclass's cursor members, in port order. */
    virtual void bindPorts() = 0;
    /** [audio thread] Called at the start of every engine process call with block hooks on. */
    virtual int beginBlock() noexcept { return 1; }
    /** [audio thread] Called after the last sub-block of every process call with block hooks on. */
    virtual void endBlock() noexcept {}
    /** [audio thread] Sets output flags and chooses kernels for the coming sub-block; false means
        the module is not processed and its output cursors are advanced by one sample instead. */
    virtual bool configure() noexcept = 0;
    /** [audio thread] Processes n samples. */
    virtual void process (int n) noexcept = 0;
    /** Non-zero for a module that an engine running its voice chains side by side may process
        together with the modules of the same key that the other voice chains have reached, by
        one processBatch() call. Modules of one key are of one class; a module's key never
        changes (chains keep it with their processing order). */
    virtual int getBatchKey() const noexcept { return 0; }
    /** [audio thread] Processes n samples of each of count modules of this module's batch key
        (this one among them), each as its own process (n) would. */
    virtual void processBatch (Module* const* modules, int count, int n) noexcept;
    /** True for a module with a batch key whose processing reads nothing but its inputs and its
        own state and changes nothing but its outputs and that state: an engine may then put off
        processing it until the first module that reads it is due, and gather more of its kind. */
    virtual bool isDeferrable() const noexcept { return false; }
    /** [audio thread] Processes exactly one sample; used inside feedback cycles. */
    virtual void tick() noexcept { process (1); }
    /** [not audio thread] May allocate rate-dependent memory. */
    virtual void setSampleRate (float rate);
    /** [audio thread] An event addressed to this module. */
    virtual void handleEvent (const EngineEvent& event) noexcept = 0;
    /** [graph building] A setting such as the maximum delay; may allocate. */
    virtual int applySetting (const ModuleSetting& setting);
    /** The published meter values, or null for modules that meter nothing. */
    virtual LevelMeterRecord* getMeter() noexcept { return nullptr; }
    /** [while no block runs] Publishes silence: a peak of 0 and no clip. The record keeps what
        the last block published otherwise, which a display would show for as long as no audio
        runs. */
    virtual void silenceMeter() noexcept;
    /** [audio thread] Clears the module's signal state. */
    virtual void reset() noexcept {}
    /** [audio thread] Called right after reset() when the module or its chain is switched off. */
    virtual void deactivate() noexcept {}

    float* getOutputBuffer (int i) const noexcept { return outputs[i].buffer; }
    /** [audio thread] Stores output i's last value in the buffer's last slot and returns it. */
    const float* getFeedbackSample (int i) noexcept;
    const OutputPort& getOutput (int i) const noexcept { return outputs[i]; }
    const InputPort& getInput (int i) const noexcept { return inputs[i]; }

    void setSource (int i, int srcChain, int srcModule, int srcPort) noexcept;
    PortSource getSource (int i) const noexcept { return inputs.getSource (i); }
    int getNumInputs() const noexcept { return numInputs; }
    int getNumOutputs() const noexcept { return numOutputs; }
    int getChainId() const noexcept { return chainId; }
    int getIndex() const noexcept { return index; }

    void resetOutputs() noexcept { outputs.beginBlock(); }
    void skipOutputs (int n) noexcept;
    void requestRebind() noexcept { inputs.needsRebind = true; }
    void clearOutputs() noexcept { outputs.clear(); }
    void setOnCycle (bool on) noexcept { onCycle = on; }
    bool isOnCycle() const noexcept { return onCycle; }
    bool isSteady() const noexcept { return steady; }
    bool isOwningVoice() const noexcept { return ownsVoice; }
    bool isVoiceFinished() const noexcept { return voiceFinished; }
    bool isActive() const noexcept { return active; }
    bool isAlwaysActive() const noexcept { return alwaysActive; }
    bool wantsBlockHooksFlag() const noexcept { return wantsBlockHooks; }
    bool wantsSampleRateFlag() const noexcept { return wantsSampleRate; }
    int getOrderRank() const noexcept { return orderRank; }

    /** Marks the module and, depth first, every module feeding it as active. */
    void activate() noexcept;
    void clearActive() noexcept;
    void applyActivation() noexcept;
    /** [audio thread] Resolves inputs as if not on a cycle and configures the module. */
    bool prepareBlock() noexcept;
    /** [audio thread] Resolves inputs with the module's own cycle state and configures it. */
    bool bindAndConfigure() noexcept;
    void rebindFeedbackInputs() noexcept { inputs.rebindFeedback (orderRank, chainId); }
    /** [audio thread] After a run of ticks: each moved output remembers its last sample. */
    void storeLastValues() noexcept;

protected:
    // Everything that preparing a sub-block reads of the base (the flags below and the port
    // tables with their sizes) lies, with the class's cache-line alignment, in the line of the
    // virtual table pointer; the colder members follow, so that a subclass's own members start
    // early in the second line.
    bool ownsVoice = false;
    bool onCycle = false;
    // Set by a module whose every coming sub-block would repeat the last one exactly: the same
    // output flags and, in buffers no other module writes, the same samples. The chain then
    // neither configures nor processes it, until an event, a reset or a switch-off (which must
    // clear it: the chain clears it before every event, the module in reset()).
    bool steady = false;
    bool wantsBlockHooks = false;
    bool wantsSampleRate = false;
    bool active = false;
    bool alwaysActive = false;
    bool wasActive = false;
    InputPorts inputs;
    OutputPorts outputs;

    int chainId = 0;
    int index = 0;
    int numInputs = 0;
    int numOutputs = 0;
    bool voiceFinished = false;
    bool visited = false;
    int orderRank = 0;
    AudioEngine* engine = nullptr;
    Chain* ownChain = nullptr;

private:
    friend class Chain;
};
