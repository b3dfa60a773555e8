#pragma once

#include "engine/events/EngineEvent.h"
#include "engine/graph/ModuleFactory.h"
#include "engine/graph/Pitch.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

class Chain;
class Module;
class VoiceManager;
class VoiceChainArray;
struct ModuleSetting;
struct LevelMeterRecord;

/** Host channel i of a route list reads from or writes to output `port` of module `module`. */
struct HostRoute
{
    int module = 0;
    int port = 0;
    bool enabled = false;
};

/** Tempo and position read by the tempo-driven unit generators. */
struct TransportState
{
    int numerator = 4;
    int denominator = 4;
    float bpm = 120.0f;
    double ppqPosition = 0.0;
    double loopStart = 0.0;
    double loopEnd = 4.0;
    bool playing = false;
    bool recording = false;
    bool looping = false;
};

/** Told of every sub-block before the chains run. */
class SubBlockListener
{
public:
    virtual ~SubBlockListener() = default;
    virtual void onSubBlock (int offset, int length) noexcept = 0;
};

/**
    The sample-accurate processing graph: an input chain (-2), one chain per voice (0 to N-1) and
    an output chain (-1). Applies timed events at their sample positions and processes each block
    in sub-blocks of at most 256 samples cut at event times.

    The graph is built on one thread before start(); afterwards everything runs on the audio
    thread under the processor's callback lock. The engine takes no lock of its own.
*/
class AudioEngine
{
public:
    static constexpr int reservedEvents = 8192;
    static constexpr int firstAutomaticIndex = 20001;

    /** [audio thread] The engine's event order: [first, last) sorted by time, stably and in place,
        without allocating (the free sortEvents). Called once per process call on the pending
        list. */
    static void sortEvents (EngineEvent* first, EngineEvent* last) noexcept;

    AudioEngine();
    ~AudioEngine();
    AudioEngine (const AudioEngine&) = delete;
    AudioEngine& operator= (const AudioEngine&) = delete;

    //==============================================================================
    // Graph building, before start().
    void setVoiceManager (VoiceManager* vm);
    void registerModuleType (int id, ModuleFactory::CreateFunction create);
    /** Creates a module of the type at the index (-1: the next automatic index) in the chain and,
        for a voice chain, in each chain linked to it. Returns the index, or -1 when no module
        could be added (unknown type, missing chain, index outside the chain's 256 slots or
        already taken there or in a linked chain); getLastError() then says why and nothing
        has changed. */
    int addModule (int type, int chainId, int index);
    bool createModule (int type, int chainId, int index);
    void connect (int srcChain, int srcModule, int srcPort, int dstChain, int dstModule, int dstInput) noexcept;
    void connectInput (int srcChain, int srcModule, int srcPort, int dstChain, int dstModule, int dstInput) noexcept;
    int applyModuleSetting (int chainId, int index, const ModuleSetting& setting);
    void addLinkedChain (int chainId, int linkedId);
    void addUnsharedOutput (int moduleIndex, int port);
    /** Runs the voice chains side by side so that modules with a batch key are processed with
        their counterparts of the other voices in one call (Module::processBatch). Every output
        of a voice-chain module then has a buffer of its own, since a voice's buffers must hold
        until its chain resumes. Set before any module is added to a voice chain. */
    void setVoiceBatching (bool on) noexcept { voiceBatching = on; }
    bool isVoiceBatching() const noexcept { return voiceBatching; }
    bool setNumInputs (int n);
    bool setNumOutputs (int n);
    void routeInput (int i, int module, int port) noexcept;
    void routeOutput (int i, int module, int port) noexcept;
    void setInputEnabled (int i, bool on) noexcept;
    void setOutputEnabled (int i, bool on) noexcept;
    bool removeModule (int chainId, int index);
    void setSubBlockListener (SubBlockListener* listener) noexcept { subBlockListener = listener; }
    void setPitchFunction (PitchFunction f) noexcept { pitchFunction = f != nullptr ? f : &::pitchToFrequency; }
    void start() noexcept { started = true; }
    void stop() noexcept { started = false; }
    const std::string& getLastError() const noexcept { return lastError; }

    //==============================================================================
    // Requests and settings, served by the next process call.
    void requestReset() noexcept { resetRequested = true; }
    void requestReleaseAll() noexcept { releaseAllRequested = true; }
    void requestReactivation() noexcept { reactivationRequested = true; }
    void requestOutputRebind() noexcept;
    /** [not audio thread] Modules that want the rate may allocate here. */
    void setSampleRate (float rate);
    void setTempo (float bpm) noexcept { transport.bpm = bpm > 0.0f ? bpm : 120.0f; }
    void setTimeSignature (int numerator, int denominator) noexcept;
    void setPlaying (bool playing, bool recording) noexcept;
    void setPpqPosition (double position) noexcept { transport.ppqPosition = position; }
    void setLoop (bool looping, double start, double end) noexcept;

    //==============================================================================
    // Queries.
    Chain* getChain (int id) const noexcept;
    Module* getModule (int chainId, int index) const noexcept;
    LevelMeterRecord* getModuleMeter (int chainId, int index) const noexcept;
    /** [while no block runs] Every module of every chain publishes silence on its meter. */
    void silenceMeters() noexcept;
    float getSampleRate() const noexcept { return sampleRate; }
    int getControlInterval() const noexcept { return controlInterval; }
    int getBlockLength() const noexcept { return blockLength; }
    int getSubBlockLength() const noexcept { return subBlockLength; }
    const float* getSilentBuffer() const noexcept { return silentBuffer; }
    const TransportState& getTransport() const noexcept { return transport; }
    VoiceManager* getVoiceManager() const noexcept { return voiceManager; }
    int getNumVoiceChains() const noexcept { return numVoiceChains; }
    int getNumActiveVoices() const noexcept;
    int getVoiceLimitOfEngine() const noexcept { return voiceLimit; }
    bool isStarted() const noexcept { return started; }
    bool isFirstSubBlock() const noexcept { return firstSubBlock; }
    PitchFunction getPitchFunction() const noexcept { return pitchFunction; }
    int getOutputRouteModule (int i) const noexcept;
    int getNumInputRoutes() const noexcept { return static_cast<int> (inputRoutes.size()); }
    int getNumOutputRoutes() const noexcept { return static_cast<int> (outputRoutes.size()); }
    const ModuleFactory& getFactory() const noexcept { return factory; }
    size_t getNumPendingEvents() const noexcept { return events.size() + carriedEvents.size(); }
    /** Events lost because both the pending list and the carry-over list were full. */
    size_t getNumDroppedEvents() const noexcept { return droppedEvents; }

    //==============================================================================
    // Voice callbacks of voice-owning modules.
    void voiceReleasing (int voice) noexcept;
    void voiceFinished (int voice) noexcept;

    //==============================================================================
    // Output-buffer pool: modules of equal index in different chains share one buffer unless
    // the output is registered as unshared or belongs to a voice chain run with voice batching.
    float* acquireOutputBuffer (int moduleIndex, int port, int chainId = chain::output);
    void releaseOutputBuffer (int moduleIndex, int port, float* buffer) noexcept;
    size_t getNumPooledBuffers() const noexcept { return pool.size(); }

    /** [graph building] A table of count default-made ports (null for none) in storage that the
        engine keeps until it is deleted. The tables lie one after another in the order they were
        made, so preparing a sub-block walks compact memory rather than one allocation per
        module. Tables are never given back: the modules of a graph are made once. */
    template <typename Port>
    Port* makePortTable (int count)
    {
        if (count <= 0)
            return nullptr;
        auto* storage = allocatePortStorage (sizeof (Port) * static_cast<size_t> (count), alignof (Port));
        auto* table = static_cast<Port*> (storage);
        for (int i = 0; i < count; ++i)
            new (table + i) Port();
        return table;
    }

    //==============================================================================
    /** [audio thread] Processes n samples: one input pointer per input route, one output pointer
        per output route, the block's events (appended to the pending ones), and whether to add
        into the outputs instead of overwriting them. Events that find the pending list full wait,
        in order, in a carry-over list of the same size and join the list in later blocks; only
        when both are full are events dropped. */
    void process (const float* const* inputs, float* const* outputs, int n, const EngineEvent* newEvents,
                  int numNewEvents, bool accumulate) noexcept;

    /** [audio thread] Applies one event now. */
    void applyEvent (const EngineEvent& event) noexcept;
    void applyConnectEvent (const EngineEvent& event) noexcept;

    /** [audio thread] Drops the events applied in a block of n samples and rebases the rest. */
    static void consumeEvents (std::vector<EngineEvent>& list, int n) noexcept;

private:
    struct ModuleRef
    {
        int chainId;
        int index;
        Module* module;
    };

    struct PooledBuffer
    {
        int moduleIndex;
        int port;
        float* buffer;
        int refCount;
    };

    struct OutputKey
    {
        int moduleIndex;
        int port;
    };

    template <typename Function>
    void forEachAddressedChain (const EngineEvent& event, Function&& f) noexcept;
    void runReactivationPass() noexcept;
    void runVoiceChainsTogether (int n, bool anyCycle) noexcept;
    void takeEvents (const EngineEvent* newEvents, int numNewEvents) noexcept;
    void rebaseCarriedEvents (int n) noexcept;
    void forEachChain (void (Chain::*f)() noexcept) noexcept;
    bool isUnshared (int moduleIndex, int port) const noexcept;
    void* allocatePortStorage (size_t bytes, size_t alignment);
    float* takeSlabBuffer();
    static void removeFrom (std::vector<ModuleRef>& list, const Module* m);

    VoiceManager* voiceManager = nullptr;
    std::unique_ptr<Chain> inputChain;
    std::unique_ptr<Chain> outputChain;
    std::unique_ptr<VoiceChainArray> voiceChains;
    int numVoiceChains = 0;
    ModuleFactory factory;
    std::vector<HostRoute> outputRoutes;
    std::vector<HostRoute> inputRoutes;
    PitchFunction pitchFunction = &::pitchToFrequency;
    bool started = false;
    float sampleRate = 0.0f;
    TransportState transport;
    int controlInterval = 0;
    float* silentBuffer = nullptr;
    bool firstSubBlock = true;
    bool resetRequested = false;
    std::vector<ModuleRef> blockHookList;
    std::vector<ModuleRef> sampleRateList;
    std::vector<ModuleRef> alwaysActiveList;
    std::vector<PooledBuffer> pool;
    // Output buffers come from slabs of many, one after another, so that the modules' own
    // allocations are not spread out between them.
    static constexpr size_t slabStride = 256 + 16; // portBufferSize and one line
    static constexpr int buffersPerSlab = 60;
    std::vector<float*> slabs;
    std::vector<float*> freeBuffers;
    int slabUsed = 0;
    std::vector<std::unique_ptr<char[]>> portStorage;
    size_t portStorageUsed = 0;
    std::vector<OutputKey> unsharedOutputs;
    bool voiceBatching = false;
    bool reactivationRequested = true;
    bool releaseAllRequested = false;
    int voiceLimit = 1;
    int blockLength = 0;
    int subBlockLength = 0;
    SubBlockListener* subBlockListener = nullptr;
    int nextAutomaticIndex = 20000;
    std::vector<EngineEvent> events;
    std::vector<EngineEvent> carriedEvents;
    size_t droppedEvents = 0;
    std::string lastError;
};
