/*
 * Gives the processor core one owned AudioEngine and passes each call straight through, so the
 * renderer keeps no state of its own. Graph calls such as addModule, connect and routeOutput build
 * the chains before start(). After that, process() drives the engine once per core sub-block.
 * resetModules() and releaseAllVoices() only set request flags, which the engine serves in its
 * next process call. Calls not forwarded here, such as getLastError(), go through getEngine().
 */
#pragma once

#include "engine/graph/AudioEngine.h"

/**
    The processor core's handle on the audio engine: owns one AudioEngine and forwards to it.
    Graph building happens before start(); process() and the transport setters run on the audio
    thread under the core's callback lock.
*/
class AudioRenderer
{
public:
    AudioRenderer() = default;

    void setVoiceManager (VoiceManager* vm) { engine.setVoiceManager (vm); }
    void registerModuleType (int id, ModuleFactory::CreateFunction create)
    {
        engine.registerModuleType (id, std::move (create));
    }
    /* Returns the module's index, or -1 when it could not be added; getEngine().getLastError()
       then gives the reason and the graph is unchanged. An index of -1 takes the next automatic
       index. */
    int addModule (int type, int chainId, int index) { return engine.addModule (type, chainId, index); }
    void connect (int srcChain, int srcModule, int srcPort, int dstChain, int dstModule, int dstInput) noexcept
    {
        engine.connect (srcChain, srcModule, srcPort, dstChain, dstModule, dstInput);
    }
    int applyModuleSetting (int chainId, int index, const ModuleSetting& setting)
    {
        return engine.applyModuleSetting (chainId, index, setting);
    }
    /* An output registered here keeps a pool buffer of its own instead of sharing one with modules
       of equal index in other chains. */
    void addUnsharedOutput (int moduleIndex, int port) { engine.addUnsharedOutput (moduleIndex, port); }
    /* Set this before any module is added to a voice chain, because with batching every
       voice-chain output gets its own buffer. */
    void setVoiceBatching (bool on) noexcept { engine.setVoiceBatching (on); }
    bool setNumInputs (int n) { return engine.setNumInputs (n); }
    bool setNumOutputs (int n) { return engine.setNumOutputs (n); }
    /* Counts the route slots made by setNumInputs(), whether or not each route is enabled. */
    int getNumInputs() const noexcept { return engine.getNumInputRoutes(); }
    int getNumOutputs() const noexcept { return engine.getNumOutputRoutes(); }
    void routeInput (int i, int module, int port) noexcept { engine.routeInput (i, module, port); }
    void routeOutput (int i, int module, int port) noexcept { engine.routeOutput (i, module, port); }
    void setInputEnabled (int i, bool on) noexcept { engine.setInputEnabled (i, on); }
    void setOutputEnabled (int i, bool on) noexcept { engine.setOutputEnabled (i, on); }
    void start() noexcept { engine.start(); }
    void stop() noexcept { engine.stop(); }

    /** [audio thread] Once per core sub-block. */
    void process (const float* const* inputs, float* const* outputs, int n, const EngineEvent* events, int numEvents,
                  bool accumulate) noexcept
    {
        /* The events join the engine's pending list. When that list is full they wait in a
           carry-over list, and they are dropped only when both lists are full. */
        engine.process (inputs, outputs, n, events, numEvents, accumulate);
    }

    void setSampleRate (float rate) { engine.setSampleRate (rate); }
    /* A tempo of zero or below becomes 120 bpm. */
    void setTempo (float bpm) noexcept { engine.setTempo (bpm); }
    void setTimeSignature (int numerator, int denominator) noexcept
    {
        engine.setTimeSignature (numerator, denominator);
    }
    void setPlaying (bool playing, bool recording) noexcept { engine.setPlaying (playing, recording); }
    void setPpqPosition (double position) noexcept { engine.setPpqPosition (position); }
    void setLoop (bool looping, double start, double end) noexcept { engine.setLoop (looping, start, end); }
    /* Only sets a request; the modules are reset in the next process call. */
    void resetModules() noexcept { engine.requestReset(); }
    void releaseAllVoices() noexcept { engine.requestReleaseAll(); }
    Module* getModule (int chainId, int index) const noexcept { return engine.getModule (chainId, index); }
    LevelMeterRecord* getModuleMeter (int chainId, int index) const noexcept
    {
        return engine.getModuleMeter (chainId, index);
    }
    int getNumActiveVoices() const noexcept { return engine.getNumActiveVoices(); }
    /** [while no block runs] The meters show silence until blocks run again. */
    void silenceMeters() noexcept { engine.silenceMeters(); }
    void setSubBlockListener (SubBlockListener* listener) noexcept { engine.setSubBlockListener (listener); }
    void addLinkedChain (int chainId, int linkedId) { engine.addLinkedChain (chainId, linkedId); }
    /* Passing null restores the engine's default pitchToFrequency. */
    void setPitchFunction (PitchFunction f) noexcept { engine.setPitchFunction (f); }
    AudioEngine& getEngine() noexcept { return engine; }

    /** Shown after "Audio engine" in the about text. */
    static const char* getVersion() noexcept { return "2.0.5"; }

private:
    AudioEngine engine;
};
