#pragma once

#include "engine/events/EngineEvent.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class AudioEngine;
class Module;

/**
    One processing graph of the engine: the input chain, the output chain or a voice chain.

    Holds up to 256 modules by index and keeps the active ones in a processing order in which
    every module follows the modules of the chain that feed it. Modules on feedback cycles are
    processed sample by sample. All methods run on the audio thread except while the graph is
    built, before the engine starts.
*/
class Chain
{
public:
    static constexpr int maxModules = 256;

    Chain (int id, AudioEngine* engine);
    ~Chain();
    Chain (const Chain&) = delete;
    Chain& operator= (const Chain&) = delete;

    int getId() const noexcept { return id; }

    /** Takes ownership; false (and the module is not taken) when the chain is full or the index
        lies outside the table or is taken. */
    bool addModule (std::unique_ptr<Module>& module, int index);
    bool removeModule (int index);
    Module* getModule (int index) const noexcept;
    void disconnectFrom (int sourceChainId, int moduleIndex) noexcept;
    void addLinkedChain (int chainId);
    const std::vector<int>& getLinkedChains() const noexcept { return linkedChains; }

    void setActive (bool on) noexcept;
    bool isActive() const noexcept { return active; }
    void handleEvent (const EngineEvent& event) noexcept;
    void setVoiceValue (int v) noexcept { voiceValue = v; }
    int getVoiceValue() const noexcept { return voiceValue; }
    bool canRelease() const noexcept;

    void clearActiveFlags() noexcept;
    void applyActivation() noexcept;
    void resetModules() noexcept;
    void requestRebindAll() noexcept;

    void markOrderDirty() noexcept { orderDirty = true; }
    /** A module's source changed: which modules read deferrable ones is worked out again before
        the chain next runs. */
    void markReadersDirty() noexcept { readersDirty = true; }
    bool isOrderClean() const noexcept { return ! orderDirty; }
    bool updateOrder() noexcept;
    bool hasCycle() const noexcept { return cycle; }
    /** False when a module of the chain owned a voice at the last prepare: finishing the voice
        switches the chain off and resets its modules mid-run, so none of its modules may wait. */
    bool allowsDeferral() const noexcept { return ! voiceOwner; }
    void prepare() noexcept;
    void prepareTwoPass() noexcept;
    /** [audio thread] Runs the processing order. Neighbouring configured modules of one batch key
        that read none of each other's outputs run in one processBatch() call. */
    void run (int n) noexcept;
    /** [audio thread] Runs the processing order from position from on and stops before the first
        configured module outside a feedback cycle that has a batch key (Module::getBatchKey);
        returns that position, or the order's length when the run reached its end. */
    int runUntilBatch (int from, int n) noexcept { return runSegment (from, n, false); }
    /** [audio thread] As runUntilBatch(), but also stops before the first module from position from
        on that reads a deferrable module of the chain (Module::isDeferrable). */
    int runUntilBatchOrReader (int from, int n) noexcept { return runSegment (from, n, true); }
    /** Whether the module at a position of the processing order reads a deferrable module. */
    bool readsDeferrable (int position) const noexcept { return order[static_cast<size_t> (position)].readsDeferrable; }
    /** The module at a position of the processing order (0 to getOrderCount() - 1). */
    Module* getOrderedModule (int position) const noexcept { return order[static_cast<size_t> (position)].module; }
    /** The batch key of the module at a position of the processing order, as the order was made. */
    int getOrderedBatchKey (int position) const noexcept { return order[static_cast<size_t> (position)].batchKey; }
    int getOrderCount() const noexcept { return orderCount; }

    /** The processing order as (module-list position, onCycle) pairs. */
    std::vector<std::pair<int, bool>> exportOrder() const;
    /** The processing order as module indices, for inspection. */
    std::vector<int> getOrderIndices() const;
    int getNumModules() const noexcept { return static_cast<int> (modules.size()); }

private:
    // What preparing and running a sub-block reads of each position of the processing order,
    // packed so that four positions share a cache line.
    struct OrderEntry
    {
        Module* module = nullptr;
        // The module's batch key as the order was made (the engine groups voices by it).
        int batchKey = 0;
        bool configured = false;
        // The module was steady at the last preparation: it is skipped.
        bool steady = false;
        // The module's cycle state as the order was made, so that running the order reads it
        // without touching the module.
        bool onCycle = false;
        bool readsDeferrable = false;
    };

    // The rest of what the chain knows of each position of the processing order.
    struct OrderInfo
    {
        int position = 0;
        // One past the last of the modules from here on that share this module's batch key, are
        // off feedback cycles and read none of each other; only meaningful when batchKey != 0.
        int runEnd = 0;
    };

    // The most modules of one run that Chain::run() hands to one processBatch() call.
    static constexpr int maxRunTogether = 16;

    struct Entry
    {
        std::unique_ptr<Module> module;
        int index = 0;
    };

    int runRange (int from, int n, bool stopAtBatch, bool stopAtReaders) noexcept;
    int runSegment (int from, int n, bool stopAtReaders) noexcept;
    /** Ticks the feedback cycle's modules from position from on through n samples; returns the
        position after them. */
    int runCycle (int from, int n) noexcept;
    static void resolveWithModes (Module& m) noexcept;
    void findBatchRuns() noexcept;
    void findDeferrableReaders() noexcept;
    bool readsFrom (const Module* reader, int from, int end) const noexcept;
    bool copyLinkedOrder() noexcept;
    void clearVisitMarks() noexcept;
    void visit (Module* m) noexcept;
    bool searchCycle (Module* current, const Module* start) noexcept;
    void collectUpstream (Module* current) noexcept;
    Module* sourceInThisChain (const Module* m, int input) const noexcept;

    int id;
    AudioEngine* engine;
    int orderCount = 0;
    std::array<OrderEntry, maxModules> order {};
    std::array<OrderInfo, maxModules> orderInfo {};
    bool active = false;
    int voiceValue = 0;
    bool orderDirty = false;
    bool readersDirty = false;
    bool voiceOwner = false;
    // Cleared by a preparation that found no module owning a voice; set again by an event after
    // which a module owns one (only events change that).
    bool ownerPossible = true;
    std::vector<Module*> visitList;
    std::vector<Entry> modules;
    std::vector<Module*> upstream;
    std::vector<int> linkedChains;
    std::vector<int> work;
    std::array<Module*, maxModules> table {};
    bool cycle = false;
};
