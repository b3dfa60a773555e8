/*
 * Builds and runs a graph of modules held in one input chain, one output chain and a set of voice
 * chains. Modules come from a type factory and are wired input by input; edits made on a voice
 * chain are repeated on its linked chains. process() queues the new events behind any still
 * carried, sorts them, and cuts the block into sub-blocks at event times. Each sub-block applies
 * due events, reruns activation if an edit asked for it, copies host inputs, orders and runs the
 * input chain, then the voices, then the output chain, and writes host outputs. Port buffers come
 * from a reference-counted pool carved out of aligned slabs.
 */
#include "engine/graph/AudioEngine.h"

#include "engine/events/EventSort.h"
#include "engine/graph/Buffers.h"
#include "engine/graph/Chain.h"
#include "engine/graph/Module.h"
#include "engine/graph/VoiceManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// The qualified name reaches the free function from EventSort.h; an unqualified call here would
// find this member first and call itself forever.
void AudioEngine::sortEvents (EngineEvent* first, EngineEvent* last) noexcept { ::sortEvents (first, last); }

AudioEngine::AudioEngine()
{
    inputChain = std::make_unique<Chain> (chain::input, this);
    outputChain = std::make_unique<Chain> (chain::output, this);
    inputChain->setActive (true);
    outputChain->setActive (true);

    // Allocation may fail, so the buffer is zeroed only when it exists.
    silentBuffer = static_cast<float*> (allocAligned (portBufferSize * sizeof (float)));
    if (silentBuffer != nullptr)
        fillBuffer (silentBuffer, 0.0f, portBufferSize);

    // Both lists get the same reserved capacity, which takeEvents never lets them exceed, so the
    // audio thread never reallocates them.
    events.reserve (reservedEvents);
    carriedEvents.reserve (reservedEvents);
    registerUnitGenerators (factory);
}

AudioEngine::~AudioEngine()
{
    // Chains go first: their modules hand their buffers back to the pool as they are deleted.
    numVoiceChains = 0;
    voiceChains.reset();
    outputChain.reset();
    inputChain.reset();

    // Pool records hold pointers into the slabs, so the records go before the slabs are freed.
    pool.clear();
    for (auto* slab : slabs)
        freeAligned (slab);
    freeAligned (silentBuffer);
}

//==============================================================================
void AudioEngine::setVoiceManager (VoiceManager* vm)
{
    voiceManager = vm;
    // With no voice manager the array is built empty, and numVoiceChains caches its size.
    voiceChains = std::make_unique<VoiceChainArray> (this, vm != nullptr ? vm->getNumVoices() : 0);
    numVoiceChains = voiceChains->size();
}

void AudioEngine::registerModuleType (int id, ModuleFactory::CreateFunction create)
{
    factory.registerType (id, std::move (create));
}

int AudioEngine::addModule (int type, int chainId, int index)
{
    // -1 asks for the next automatic index. The counter is pre-incremented, so a counter at 0
    // hands out 1, and it advances even when a later check refuses the module.
    if (index == -1)
        index = ++nextAutomaticIndex;

    if (index < 0 || index >= Chain::maxModules)
    {
        lastError = "Module index " + std::to_string (index) + " lies outside the chain's " +
            std::to_string (Chain::maxModules) + " slots; give an index from 0 to " +
            std::to_string (Chain::maxModules - 1) + ".";
        return -1;
    }

    if (! factory.isRegistered (type))
    {
        lastError = "Module type " + std::to_string (type) + " is not registered.";
        return -1;
    }

    if (getChain (chainId) == nullptr)
    {
        lastError = "Chain " + std::to_string (chainId) + " does not exist.";
        return -1;
    }

    // A second module at a taken index would replace the first in the chain's table while the
    // engine's lists still hold the first, so a later removal would free a module still called.
    const auto refuseIfTaken = [this, index] (int id) {
        if (getModule (id, index) == nullptr)
            return false;
        lastError = "Chain " + std::to_string (id) + " already has a module at index " + std::to_string (index) +
            "; remove it first or choose a free index.";
        return true;
    };
    if (refuseIfTaken (chainId))
        return -1;
    // Every linked chain is checked before any module is created, so a taken index on any one of
    // them refuses the whole addition. Only voice chains (ids 0 and up) are asked for links.
    if (chainId >= 0)
        for (const int linkedId : getChain (chainId)->getLinkedChains())
            if (refuseIfTaken (linkedId))
                return -1;

    // Linked chains get their copies first and their results are ignored; only the module on the
    // named chain decides whether the index or -1 comes back.
    if (chainId >= 0)
        for (const int linkedId : getChain (chainId)->getLinkedChains())
            createModule (type, linkedId, index);

    return createModule (type, chainId, index) ? index : -1;
}

bool AudioEngine::createModule (int type, int chainId, int index)
{
    auto* target = getChain (chainId);
    if (target == nullptr)
        return false;

    auto module = factory.create (type);
    if (module == nullptr)
    {
        lastError = "Module type " + std::to_string (type) + " is not registered.";
        return false;
    }

    auto* m = module.get();
    // The module learns its engine, chain and slot before the chain takes it.
    m->init (this, target, chainId, index);
    if (! target->addModule (module, index))
    {
        lastError =
            "Chain " + std::to_string (chainId) + " cannot take a module at index " + std::to_string (index) + ".";
        return false;
    }

    // The lists keep the raw pointer so that removeModule can find the entries by pointer and drop
    // them before the module is deleted.
    if (m->wantsBlockHooksFlag())
        blockHookList.push_back ({ chainId, index, m });
    if (m->wantsSampleRateFlag())
    {
        sampleRateList.push_back ({ chainId, index, m });
        // A rate already set is passed on at once. A module added before any rate is known gets
        // one from setSampleRate later.
        if (sampleRate > 0.0f)
            m->setSampleRate (sampleRate);
    }
    if (m->isAlwaysActive())
        alwaysActiveList.push_back ({ chainId, index, m });
    return true;
}

void AudioEngine::connectInput (int srcChain, int srcModule, int srcPort, int dstChain, int dstModule,
                                int dstInput) noexcept
{
    auto* destination = getModule (dstChain, dstModule);
    if (destination == nullptr || dstInput < 0 || dstInput >= destination->getNumInputs())
        return;

    const auto previous = destination->getSource (dstInput);
    // Re-making an identical connection returns here, with no reactivation and no reordering.
    if (previous.chain == srcChain && previous.module == srcModule && previous.port == srcPort)
        return;

    destination->setSource (dstInput, srcChain, srcModule, srcPort);

    // Nothing more is needed when a reactivation pass is already pending or the destination module
    // is inactive.
    if (reactivationRequested || ! destination->isActive())
        return;

    auto* newSource = srcChain == chain::none ? nullptr : getModule (srcChain, srcModule);
    auto* oldSource = previous.chain == chain::none ? nullptr : getModule (previous.chain, previous.module);
    auto* newSourceChain = srcChain == chain::none ? nullptr : getChain (srcChain);
    auto* destinationChain = getChain (dstChain);

    const auto markDirty = [&] {
        if (newSourceChain != nullptr)
            newSourceChain->markOrderDirty();
        if (destinationChain != nullptr)
            destinationChain->markOrderDirty();
    };

    // Dropping an active source may leave it unneeded, so a full reactivation pass runs. An
    // inactive old source only changes order. With no old source, a null or already active new
    // source only needs reordering, while an inactive new source must be activated by a pass.
    if (oldSource != nullptr)
    {
        if (oldSource->isActive())
            reactivationRequested = true;
        else
            markDirty();
    }
    else if (newSource == nullptr || newSource->isActive())
    {
        markDirty();
    }
    else
    {
        reactivationRequested = true;
    }
}

void AudioEngine::connect (int srcChain, int srcModule, int srcPort, int dstChain, int dstModule, int dstInput) noexcept
{
    connectInput (srcChain, srcModule, srcPort, dstChain, dstModule, dstInput);

    // Negative destination ids (input and output chains) have no linked chains.
    if (dstChain < 0)
        return;
    if (auto* destination = getChain (dstChain))
        for (const int linkedId : destination->getLinkedChains())
            connectInput (srcChain < 0 ? srcChain : linkedId, srcModule, srcPort, linkedId, dstModule, dstInput);
}

int AudioEngine::applyModuleSetting (int chainId, int index, const ModuleSetting& setting)
{
    // Linked modules at the same index take the setting too, but only the named module's result is
    // returned, and 0 when it is missing.
    if (chainId >= 0)
        if (auto* own = getChain (chainId))
            for (const int linkedId : own->getLinkedChains())
                if (auto* linked = getModule (linkedId, index))
                    linked->applySetting (setting);

    auto* m = getModule (chainId, index);
    return m != nullptr ? m->applySetting (setting) : 0;
}

void AudioEngine::addLinkedChain (int chainId, int linkedId)
{
    if (auto* c = getChain (chainId))
        c->addLinkedChain (linkedId);
}

// The key is module index and port with no chain, so one entry marks that output unshared in every
// chain.
void AudioEngine::addUnsharedOutput (int moduleIndex, int port) { unsharedOutputs.push_back ({ moduleIndex, port }); }

bool AudioEngine::setNumInputs (int n)
{
    if (n < 0)
        return false;
    // Resizing resets every route to its default, including routes that stay in range.
    inputRoutes.assign (static_cast<size_t> (n), HostRoute {});
    return true;
}

bool AudioEngine::setNumOutputs (int n)
{
    if (n < 0)
        return false;
    outputRoutes.assign (static_cast<size_t> (n), HostRoute {});
    return true;
}

void AudioEngine::routeInput (int i, int module, int port) noexcept
{
    if (i < 0 || i >= getNumInputRoutes())
        return;
    auto& route = inputRoutes[static_cast<size_t> (i)];
    route.module = module;
    route.port = port;
}

void AudioEngine::routeOutput (int i, int module, int port) noexcept
{
    if (i < 0 || i >= getNumOutputRoutes())
        return;
    auto& route = outputRoutes[static_cast<size_t> (i)];
    route.module = module;
    route.port = port;
    // Output routes seed the activation pass, so changing one asks for a new pass, while input
    // routes do not.
    reactivationRequested = true;
}

void AudioEngine::setInputEnabled (int i, bool on) noexcept
{
    if (i >= 0 && i < getNumInputRoutes())
        inputRoutes[static_cast<size_t> (i)].enabled = on;
}

void AudioEngine::setOutputEnabled (int i, bool on) noexcept
{
    if (i >= 0 && i < getNumOutputRoutes())
        outputRoutes[static_cast<size_t> (i)].enabled = on;
}

void AudioEngine::removeFrom (std::vector<ModuleRef>& list, const Module* m)
{
    list.erase (std::remove_if (list.begin(), list.end(), [m] (const ModuleRef& r) { return r.module == m; }),
                list.end());
}

bool AudioEngine::removeModule (int chainId, int index)
{
    auto* m = getModule (chainId, index);
    if (m == nullptr)
        return false;

    // The hook, rate and always-active lists hold raw pointers, so they drop the module before the
    // chain deletes it.
    removeFrom (blockHookList, m);
    removeFrom (sampleRateList, m);
    removeFrom (alwaysActiveList, m);

    inputChain->disconnectFrom (chainId, index);
    outputChain->disconnectFrom (chainId, index);
    // Each voice chain v is given its own id with the index.
    for (int v = 0; v < getNumVoiceChains(); ++v)
        voiceChains->get (v)->disconnectFrom (v, index);

    reactivationRequested = true;
    // getModule found m, so getChain cannot return null here.
    return getChain (chainId)->removeModule (index);
}

//==============================================================================
void AudioEngine::requestOutputRebind() noexcept
{
    if (outputChain != nullptr)
        outputChain->requestRebindAll();
}

void AudioEngine::setSampleRate (float rate)
{
    // The negated test also rejects NaN, and changes of 0.00004 or less are ignored. For 48000 the
    // control interval becomes 19 and for 44100 it becomes 17, since the quotient is truncated.
    if (! (rate > 0.0f) || std::fabs (sampleRate - rate) <= 0.00004f)
        return;

    sampleRate = rate;
    controlInterval = static_cast<int> (rate / 2500.0f);
    for (auto& ref : sampleRateList)
        ref.module->setSampleRate (rate);
}

void AudioEngine::setTimeSignature (int numerator, int denominator) noexcept
{
    transport.numerator = numerator;
    transport.denominator = denominator;
}

void AudioEngine::setPlaying (bool playing, bool recording) noexcept
{
    transport.playing = playing;
    transport.recording = recording;
}

void AudioEngine::setLoop (bool looping, double start, double end) noexcept
{
    transport.looping = looping;
    transport.loopStart = start;
    transport.loopEnd = end;
}

//==============================================================================
Chain* AudioEngine::getChain (int id) const noexcept
{
    if (id == chain::input)
        return inputChain.get();
    if (id == chain::output)
        return outputChain.get();
    if (id >= 0 && voiceChains != nullptr)
        return voiceChains->get (id);
    return nullptr;
}

Module* AudioEngine::getModule (int chainId, int index) const noexcept
{
    auto* c = getChain (chainId);
    return c != nullptr ? c->getModule (index) : nullptr;
}

LevelMeterRecord* AudioEngine::getModuleMeter (int chainId, int index) const noexcept
{
    auto* m = getModule (chainId, index);
    return m != nullptr ? m->getMeter() : nullptr;
}

void AudioEngine::silenceMeters() noexcept
{
    const auto silence = [] (Chain* c) {
        if (c == nullptr)
            return;

        // Every slot up to maxModules is visited, and empty slots are skipped.
        for (int i = 0; i < Chain::maxModules; ++i)
            if (auto* m = c->getModule (i))
                m->silenceMeter();
    };

    silence (inputChain.get());
    silence (outputChain.get());

    for (int id = 0; id < numVoiceChains; ++id)
        silence (getChain (id));
}

int AudioEngine::getNumActiveVoices() const noexcept
{
    return voiceManager != nullptr ? voiceManager->getNumActiveVoices() : 0;
}

int AudioEngine::getOutputRouteModule (int i) const noexcept
{
    if (i < 0 || i >= getNumOutputRoutes())
        return -1;
    return outputRoutes[static_cast<size_t> (i)].module;
}

void AudioEngine::voiceReleasing (int voice) noexcept
{
    if (voiceManager != nullptr)
        voiceManager->markReleasing (voice);
}

void AudioEngine::voiceFinished (int voice) noexcept
{
    auto* c = voice >= 0 ? getChain (voice) : nullptr;
    // A voice is freed only when its chain reports that it can release, and the chain is
    // deactivated after the manager frees it.
    if (c == nullptr || ! c->canRelease())
        return;
    if (voiceManager != nullptr)
        voiceManager->freeVoice (voice);
    c->setActive (false);
}

//==============================================================================
void* AudioEngine::allocatePortStorage (size_t bytes, size_t alignment)
{
    constexpr size_t chunkSize = 64 * 1024;
    // The offset is rounded up to the alignment: 10 bytes used with alignment 16 starts at 16.
    size_t start = (portStorageUsed + alignment - 1) / alignment * alignment;
    if (portStorage.empty() || start + bytes > chunkSize)
    {
        if (bytes > chunkSize)
        {
            // Too big for a chunk: a chunk of its own, before the one in use.
            auto block = std::make_unique<char[]> (bytes);
            void* result = block.get();
            // Once chunks exist, the oversized block goes just ahead of the last one, so back() is
            // still the partly filled chunk that portStorageUsed measures. Blocks live behind
            // unique_ptr, so returned pointers survive growth of the vector.
            portStorage.insert (portStorage.end() - (portStorage.empty() ? 0 : 1), std::move (block));
            return result;
        }
        portStorage.push_back (std::make_unique<char[]> (chunkSize));
        start = 0;
    }
    portStorageUsed = start + bytes;
    return portStorage.back().get() + start;
}

float* AudioEngine::acquireOutputBuffer (int moduleIndex, int port, int chainId)
{
    // Outputs are shared by module index and port across chains, so without batching module 3 port
    // 0 in voice chains 0 and 1 gets one buffer. Unshared outputs, and voice chains while voice
    // batching is on, always get a buffer of their own.
    if (! isUnshared (moduleIndex, port) && ! (voiceBatching && chainId >= 0))
    {
        for (auto& record : pool)
        {
            if (record.moduleIndex == moduleIndex && record.port == port)
            {
                ++record.refCount;
                return record.buffer;
            }
        }
    }

    auto* buffer = takeSlabBuffer();
    if (buffer == nullptr)
        return nullptr;
    // A fresh or reused buffer is zeroed before its first owner sees it.
    fillBuffer (buffer, 0.0f, portBufferSize);
    pool.push_back ({ moduleIndex, port, buffer, 1 });
    return buffer;
}

void AudioEngine::releaseOutputBuffer (int, int, float* buffer) noexcept
{
    for (auto it = pool.begin(); it != pool.end(); ++it)
    {
        if (it->buffer != buffer)
            continue;
        // The last release moves the buffer to the free list for reuse. A pointer not in the pool
        // is ignored.
        if (--it->refCount <= 0)
        {
            freeBuffers.push_back (it->buffer);
            pool.erase (it);
        }
        return;
    }
}

float* AudioEngine::takeSlabBuffer()
{
    // Freed buffers are reused most recently freed first, before a slab is carved any further.
    if (! freeBuffers.empty())
    {
        auto* buffer = freeBuffers.back();
        freeBuffers.pop_back();
        return buffer;
    }
    if (slabUsed == buffersPerSlab || slabs.empty())
    {
        auto* slab = static_cast<float*> (allocAligned (slabStride * buffersPerSlab * sizeof (float)));
        if (slab == nullptr)
            return nullptr;
        slabs.push_back (slab);
        slabUsed = 0;
    }
    // Buffers in a slab sit slabStride floats apart, and a new slab is allocated when the last one
    // holds buffersPerSlab of them or none exists.
    return slabs.back() + slabStride * static_cast<size_t> (slabUsed++);
}

bool AudioEngine::isUnshared (int moduleIndex, int port) const noexcept
{
    return std::any_of (unsharedOutputs.begin(), unsharedOutputs.end(),
                        [=] (const OutputKey& k) { return k.moduleIndex == moduleIndex && k.port == port; });
}

//==============================================================================
template <typename Function>
void AudioEngine::forEachAddressedChain (const EngineEvent& event, Function&& f) noexcept
{
    switch (event.target)
    {
        case chain::engine:
            return;
        case chain::input:
            f (*inputChain);
            return;
        case chain::output:
            f (*outputChain);
            return;
        case chain::voices:
        {
            const int numVoices = getNumVoiceChains();
            // The range [firstVoice, endVoice) is clipped below at 0 and above at the number of
            // voice chains.
            for (int v = std::max (event.firstVoice, 0); v < event.endVoice && v < numVoices; ++v)
                f (*voiceChains->get (v));
            return;
        }
        case chain::voicesOfKey:
        {
            if (voiceManager == nullptr)
                return;
            int ids[VoiceManager::maxStarts] {};
            // The count the manager reports is capped at the array size before it is used, and
            // each found voice must still lie in [firstVoice, endVoice).
            const int found = std::min (voiceManager->findVoices (event.key, ids), VoiceManager::maxStarts);
            for (int i = 0; i < found; ++i)
                if (ids[i] >= event.firstVoice && ids[i] < event.endVoice)
                    if (auto* c = getChain (ids[i]))
                        f (*c);
            return;
        }
        default:
            // Only positive targets are taken as a chain id here.
            if (event.target > 0)
                if (auto* c = getChain (event.target))
                    f (*c);
            return;
    }
}

void AudioEngine::applyEvent (const EngineEvent& event) noexcept
{
    switch (event.type)
    {
        case EngineEvent::connect:
            applyConnectEvent (event);
            return;

        case EngineEvent::refresh:
            inputChain->markOrderDirty();
            for (int v = 0; v < getNumVoiceChains(); ++v)
                voiceChains->get (v)->markOrderDirty();
            outputChain->markOrderDirty();
            return;

        case EngineEvent::maxVoices:
            if (voiceManager == nullptr)
                return;
            // The requested count is clamped to 1..5, so asking for 8 gives 5.
            voiceLimit = std::clamp (event.getMaxVoices(), 1, 5);
            voiceManager->applyMaxVoices (voiceLimit);
            return;

        case EngineEvent::startVoices:
        {
            if (voiceManager == nullptr)
                return;
            VoiceStart starts[VoiceManager::maxStarts] {};
            // Starts are limited by both this engine's limit and the manager's own, and only voice
            // chains (ids 0 and up) are activated and given their value.
            const int max = std::min (voiceLimit, voiceManager->getVoiceLimit());
            const int count = std::min (voiceManager->startVoices (event.getStartValue(), event.key, max, starts),
                                        VoiceManager::maxStarts);
            for (int i = 0; i < count; ++i)
            {
                if (auto* c = getChain (starts[i].chainId); c != nullptr && starts[i].chainId >= 0)
                {
                    c->setActive (true);
                    c->setVoiceValue (starts[i].value);
                }
            }
            return;
        }

        case EngineEvent::voiceLimit:
            if (voiceManager != nullptr)
                voiceManager->setVoiceLimit (event.getVoiceLimit());
            return;

        default:
            forEachAddressedChain (event, [&event] (Chain& c) { c.handleEvent (event); });
            return;
    }
}

void AudioEngine::applyConnectEvent (const EngineEvent& e) noexcept
{
    // A connection needs a concrete destination: the engine and key searches name none.
    if (e.target == chain::engine || e.target == chain::voicesOfKey)
        return;

    // When both chains are named, this is one connection through connectInput, so links are not
    // mirrored.
    if (e.srcChain != 0 && e.target != 0)
    {
        connectInput (e.srcChain, e.srcModule, e.srcPort, e.target, e.module, e.input);
        return;
    }

    const int numVoices = getNumVoiceChains();
    // A 0 source or target means the voice being visited: source 0, target 0 and voices [0, 3)
    // wire each of voices 0, 1 and 2 to itself.
    for (int v = std::max (e.firstVoice, 0); v < e.endVoice && v < numVoices; ++v)
        connectInput (e.srcChain == 0 ? v : e.srcChain, e.srcModule, e.srcPort, e.target == 0 ? v : e.target, e.module,
                      e.input);
}

void AudioEngine::consumeEvents (std::vector<EngineEvent>& list, int n) noexcept
{
    // In-place compaction drops events due in this block and keeps the order of the rest. With n =
    // 256, an event at 300 stays at 44.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].time < n)
            continue;
        list[kept] = list[i];
        list[kept].time -= n;
        ++kept;
    }
    list.resize (kept);
}

void AudioEngine::takeEvents (const EngineEvent* newEvents, int numNewEvents) noexcept
{
    // Neither list may grow past what was reserved: growing would allocate on the audio thread.
    // Carried events keep their place ahead of later arrivals, so no event overtakes another
    // that came before it.
    constexpr auto limit = static_cast<size_t> (reservedEvents);
    // Carried events move only as far as the free room allows: with 10 free slots and 25 carried,
    // 10 move and 15 stay carried.
    const auto moving = static_cast<std::ptrdiff_t> (std::min (carriedEvents.size(), limit - events.size()));
    events.insert (events.end(), carriedEvents.begin(), carriedEvents.begin() + moving);
    carriedEvents.erase (carriedEvents.begin(), carriedEvents.begin() + moving);

    for (int i = 0; i < numNewEvents; ++i)
    {
        // A new event joins the live list only when nothing is still carried, so it never
        // overtakes a carried one. When both lists are full it is counted as dropped.
        if (carriedEvents.empty() && events.size() < limit)
            events.push_back (newEvents[i]);
        else if (carriedEvents.size() < limit)
            carriedEvents.push_back (newEvents[i]);
        else
            ++droppedEvents;
    }
}

void AudioEngine::rebaseCarriedEvents (int n) noexcept
{
    // An event that was due in the block just processed goes negative, so it sorts ahead of the
    // next block's events and is applied at its start; the floor only keeps the time in range.
    if (n <= 0)
        return;
    constexpr auto earliest = std::numeric_limits<int32_t>::min();
    for (auto& e : carriedEvents)
        e.time = e.time >= earliest + n ? e.time - n : earliest;
}

void AudioEngine::runReactivationPass() noexcept
{
    // The flag is cleared first, so an edit made while the pass runs asks for another pass.
    reactivationRequested = false;

    inputChain->clearActiveFlags();
    for (int v = 0; v < getNumVoiceChains(); ++v)
        voiceChains->get (v)->clearActiveFlags();
    outputChain->clearActiveFlags();

    // Modules behind the host output routes and the always-active modules seed activity, then each
    // chain applies activation: input first, then voices, then output.
    for (const auto& route : outputRoutes)
        if (auto* m = outputChain->getModule (route.module); m != nullptr && ! m->isActive())
            m->activate();

    for (const auto& ref : alwaysActiveList)
        if (! ref.module->isActive())
            ref.module->activate();

    inputChain->applyActivation();
    for (int v = 0; v < getNumVoiceChains(); ++v)
        voiceChains->get (v)->applyActivation();
    outputChain->applyActivation();
}

void AudioEngine::runVoiceChainsTogether (int n, bool anyCycle) noexcept
{
    // Each voice chain runs in its own order up to its next module with a batch key; the
    // modules of one key that the chains have reached then run in one call. Voice chains read
    // only the input chain and themselves, and their buffers are their own, so any interleaving
    // that keeps each chain's order computes what running them one after another would.
    constexpr int maxTogether = 64;
    // Only the first 64 voice chains run together; the rest run alone after the loop.
    const int numVoices = std::min (getNumVoiceChains(), maxTogether);
    std::array<Chain*, maxTogether> chains {};
    std::array<int, maxTogether> next;
    for (int v = 0; v < numVoices; ++v)
    {
        auto* c = voiceChains->get (v);
        if (! c->isActive())
            continue;
        if (anyCycle)
            c->prepareTwoPass();
        else
            c->prepare();
        // Inactive chains leave a null slot and are skipped everywhere below.
        chains[static_cast<size_t> (v)] = c;
    }
    // Groups of deferrable modules wait until a module that reads one of them is due (or the
    // voices are done), so that several groups go in one processBatch() call. Everything else
    // runs exactly when it would without the wait. Inside feedback cycles nothing waits.
    constexpr int maxPending = 256;
    std::array<Module*, maxPending> pending;
    int numPending = 0;
    const auto flush = [&pending, &numPending, n] {
        if (numPending > 0)
            pending[0]->processBatch (pending.data(), numPending, n);
        numPending = 0;
    };
    const auto advance = [&] (int v, int from) {
        auto* c = chains[static_cast<size_t> (v)];
        // While work is pending, a chain also stops at a module that reads deferred output. That
        // work is flushed first, and the chain then runs on to its next batch module. next[v] ends
        // at the batch module reached, or at the order count once the chain is done.
        int at = numPending > 0 ? c->runUntilBatchOrReader (from, n) : c->runUntilBatch (from, n);
        if (numPending > 0 && at < c->getOrderCount() && c->readsDeferrable (at))
        {
            flush();
            at = c->runUntilBatch (at, n);
        }
        next[static_cast<size_t> (v)] = at;
    };

    for (int v = 0; v < numVoices; ++v)
        if (chains[static_cast<size_t> (v)] != nullptr)
            advance (v, 0);

    std::array<Module*, maxTogether> group;
    std::array<int, maxTogether> members;
    for (;;)
    {
        int lead = 0;
        // The lead is the first chain that is not done, and its next module's key picks this
        // round's group.
        while (lead < numVoices &&
               (chains[static_cast<size_t> (lead)] == nullptr ||
                next[static_cast<size_t> (lead)] >= chains[static_cast<size_t> (lead)]->getOrderCount()))
            ++lead;
        if (lead == numVoices)
            break;

        const int key = chains[static_cast<size_t> (lead)]->getOrderedBatchKey (next[static_cast<size_t> (lead)]);
        int count = 0;
        // The group gathers every unfinished chain whose next module has the lead's key, the lead
        // included.
        for (int v = lead; v < numVoices; ++v)
        {
            auto* c = chains[static_cast<size_t> (v)];
            const int at = next[static_cast<size_t> (v)];
            if (c == nullptr || at >= c->getOrderCount())
                continue;
            if (c->getOrderedBatchKey (at) != key)
                continue;
            group[static_cast<size_t> (count)] = c->getOrderedModule (at);
            members[static_cast<size_t> (count)] = v;
            ++count;
        }

        // Deferral needs no cycle anywhere, a deferrable first module, and consent from every
        // member chain.
        bool deferrable = ! anyCycle && group[0]->isDeferrable();
        for (int k = 0; deferrable && k < count; ++k)
            deferrable = chains[static_cast<size_t> (members[static_cast<size_t> (k)])]->allowsDeferral();
        if (deferrable)
        {
            // Pending work has one key and at most 256 modules; a different key or an overflow
            // sends it first.
            if (numPending > 0 && (pending[0]->getBatchKey() != key || numPending + count > maxPending))
                flush();
            for (int k = 0; k < count; ++k)
                pending[static_cast<size_t> (numPending++)] = group[static_cast<size_t> (k)];
        }
        else
        {
            group[0]->processBatch (group.data(), count, n);
        }
        for (int k = 0; k < count; ++k)
        {
            const int v = members[static_cast<size_t> (k)];
            // Each member resumes after the module it just ran in the batch. The loop ends when
            // every chain reaches its order count.
            advance (v, next[static_cast<size_t> (v)] + 1);
        }
    }
    flush();

    // Chains beyond what runs together run alone.
    for (int v = numVoices; v < getNumVoiceChains(); ++v)
    {
        auto* c = voiceChains->get (v);
        if (! c->isActive())
            continue;
        if (anyCycle)
            c->prepareTwoPass();
        else
            c->prepare();
        c->run (n);
    }
}

void AudioEngine::process (const float* const* inputs, float* const* outputs, int n, const EngineEvent* newEvents,
                           int numNewEvents, bool accumulate) noexcept
{
    blockLength = n;
    takeEvents (newEvents, numNewEvents);
    // The sort is stable, so events with equal times keep their queue order, carried events ahead
    // of later arrivals.
    sortEvents (events.data(), events.data() + events.size());

    // Before start this returns ahead of consumeEvents, so the taken events stay in the list for a
    // later block.
    if (! started)
        return;

    const int numVoices = getNumVoiceChains();

    if (resetRequested)
    {
        inputChain->resetModules();
        outputChain->resetModules();
        for (int v = 0; v < numVoices; ++v)
            voiceChains->get (v)->resetModules();
        resetRequested = false;
    }

    // Block hooks bracket the whole block, beginBlock before the first sub-block and endBlock
    // after the last.
    for (auto& ref : blockHookList)
        ref.module->beginBlock();

    if (releaseAllRequested)
    {
        // A release-all request frees every active voice and deactivates its chain before any
        // event of this block is applied.
        for (int v = 0; v < numVoices; ++v)
        {
            auto* c = voiceChains->get (v);
            if (! c->isActive())
                continue;
            if (voiceManager != nullptr)
                voiceManager->freeVoice (v);
            c->setActive (false);
        }
        releaseAllRequested = false;
    }

    const size_t numEvents = events.size();
    size_t next = 0;
    int pos = 0;

    while (pos < n)
    {
        // A sub-block ends at portBufferSize, at the block end, or at the next event's time. With
        // n = 100, portBufferSize of at least 100 and events at 0 and 30, the sub-block at 0
        // applies the first event and runs 30 samples, and the next one starts at 30.
        int len = std::min (portBufferSize, n - pos);
        if (next < numEvents)
        {
            const int d = events[next].time;
            if (pos < d && d < std::min (pos + portBufferSize, n))
                len = d - pos;
        }

        // Every event at or before pos is applied, including carried events whose times went
        // negative. After each one, the following event may shorten len again.
        while (next < numEvents && events[next].time <= pos)
        {
            applyEvent (events[next]);
            ++next;
            if (next < numEvents)
            {
                const int d = events[next].time;
                if (pos < d && d < pos + len)
                    len = d - pos;
            }
        }

        subBlockLength = len;

        // The pass runs after the events, so connections made by this sub-block's events take
        // effect before it runs.
        if (reactivationRequested)
            runReactivationPass();

        for (size_t i = 0; i < inputRoutes.size(); ++i)
        {
            const auto& route = inputRoutes[i];
            auto* m = inputChain->getModule (route.module);
            if (m == nullptr || route.port < 0 || route.port >= m->getNumOutputs())
                continue;
            auto* buffer = m->getOutputBuffer (route.port);
            // Host channel i feeds route i, and disabled routes or missing host channels get
            // zeros. Routes with no module or a bad port are skipped.
            if (route.enabled && inputs != nullptr && inputs[i] != nullptr)
                std::memcpy (buffer, inputs[i] + pos, static_cast<size_t> (len) * sizeof (float));
            else
                fillBuffer (buffer, 0.0f, len);
        }

        // One cycle in any chain makes every chain use the two-pass preparation for this
        // sub-block.
        bool anyCycle = false;
        inputChain->updateOrder();
        anyCycle = anyCycle || inputChain->hasCycle();
        outputChain->updateOrder();
        anyCycle = anyCycle || outputChain->hasCycle();
        for (int v = 0; v < numVoices; ++v)
        {
            auto* c = voiceChains->get (v);
            c->updateOrder();
            anyCycle = anyCycle || c->hasCycle();
        }

        if (subBlockListener != nullptr)
            subBlockListener->onSubBlock (pos, len);

        const auto runChain = [anyCycle, len] (Chain& c) {
            if (! c.isActive())
                return;
            if (anyCycle)
                c.prepareTwoPass();
            else
                c.prepare();
            c.run (len);
        };

        // The input chain runs before the voices and the output chain after them, so each chain
        // reads outputs already computed in this sub-block.
        runChain (*inputChain);
        if (voiceBatching && numVoices > 1)
            runVoiceChainsTogether (len, anyCycle);
        else
            for (int v = 0; v < numVoices; ++v)
                runChain (*voiceChains->get (v));
        runChain (*outputChain);

        for (size_t i = 0; i < outputRoutes.size(); ++i)
        {
            const auto& route = outputRoutes[i];
            if (! route.enabled || outputs == nullptr || outputs[i] == nullptr)
                continue;

            float* dst = outputs[i] + pos;
            auto* m = outputChain->getModule (route.module);
            const bool valid = m != nullptr && route.port >= 0 && route.port < m->getNumOutputs();
            const OutputPort* port = valid ? &m->getOutput (route.port) : nullptr;

            // A zero or missing port writes zeros, or leaves the host data untouched when
            // accumulating. A constant port uses only its first sample.
            if (port == nullptr || port->zero)
            {
                if (! accumulate)
                    fillBuffer (dst, 0.0f, len);
            }
            else if (port->constant)
            {
                const float v = port->buffer[0];
                if (accumulate)
                    for (int k = 0; k < len; ++k)
                        dst[k] += v;
                else
                    fillBuffer (dst, v, len);
            }
            else if (accumulate)
            {
                for (int k = 0; k < len; ++k)
                    dst[k] += port->buffer[k];
            }
            else
            {
                std::memcpy (dst, port->buffer, static_cast<size_t> (len) * sizeof (float));
            }
        }

        firstSubBlock = false;
        pos += len;
    }

    // Events due in this block are dropped and the rest shifted by n. Carried events are rebased
    // by the same n, so all times count from the next block's start.
    consumeEvents (events, n);
    rebaseCarriedEvents (n);

    for (auto& ref : blockHookList)
        ref.module->endBlock();
}
