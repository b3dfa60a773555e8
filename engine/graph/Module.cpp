/*
 * Implements the port tables and the graph-side behaviour of the module base. Output ports take
 * buffers from the engine's pool, and input ports store source addresses. On the audio thread,
 * input ports resolve each address to a read mode (silence, normal or feedback), point the
 * subclass's cursor members at the source buffer and copy its zero/constant/changing flags. A
 * module's init() builds both tables before bindPorts(), so resolving needs a finished init.
 * activate() spreads activity upstream and marks the chain's order dirty; applyActivation() then
 * acts on the change.
 */
#include "engine/graph/Module.h"

#include "engine/graph/AudioEngine.h"
#include "engine/graph/Chain.h"

//==============================================================================
OutputPorts::~OutputPorts()
{
    if (ownsTable)
        delete[] ports;
    if (engine == nullptr)
        return;

    for (int i = 0; i < count; ++i)
        if (ports[static_cast<size_t> (i)].buffer != nullptr)
            engine->releaseOutputBuffer (moduleIndex, i, ports[static_cast<size_t> (i)].buffer);
}

// Drops a table this object owned from an earlier init, then takes a table from the engine's port
// storage, making its own only when none comes back. Returns false at the first port whose buffer
// the pool cannot supply.
bool OutputPorts::init (int moduleIdx, int numPorts, AudioEngine* owner, int chainId)
{
    if (ownsTable)
        delete[] ports;
    ownsTable = false;
    moduleIndex = moduleIdx;
    count = numPorts;
    engine = owner;
    ports = owner != nullptr ? owner->makePortTable<OutputPort> (numPorts) : nullptr;
    if (ports == nullptr && numPorts > 0)
    {
        ports = new OutputPort[static_cast<size_t> (numPorts)];
        ownsTable = true;
    }

    for (int i = 0; i < numPorts; ++i)
    {
        auto& port = ports[static_cast<size_t> (i)];
        port.buffer = engine->acquireOutputBuffer (moduleIndex, i, chainId);
        if (port.buffer == nullptr)
            return false;
        // A fresh port reads as silent, so a reader resolved before this module's first
        // configure() sees a zero, constant input.
        port.zero = true;
        port.constant = true;
    }
    return true;
}

void OutputPorts::bind (int i, float*& cursorMember) noexcept
{
    auto& port = ports[static_cast<size_t> (i)];
    port.cursor = &cursorMember;
    // beginBlock() later moves the cursor to the buffer start. A port without a buffer gets a null
    // cursor.
    cursorMember = port.buffer != nullptr ? port.buffer + portBufferSize : nullptr;
    port.lastValue = 0.0f;
}

void OutputPorts::clear() noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if (ports[static_cast<size_t> (i)].buffer != nullptr)
            fillBuffer (ports[static_cast<size_t> (i)].buffer, 0.0f, portBufferSize);
        ports[static_cast<size_t> (i)].lastValue = 0.0f;
    }
}

//==============================================================================
InputPorts::~InputPorts()
{
    if (ownsTable)
        delete[] ports;
}

bool InputPorts::init (AudioEngine* owner, int numPorts)
{
    if (ownsTable)
        delete[] ports;
    ownsTable = false;
    silence = owner != nullptr ? owner->getSilentBuffer() : nullptr;
    count = numPorts;
    ports = owner != nullptr ? owner->makePortTable<InputPort> (numPorts) : nullptr;
    if (ports == nullptr && numPorts > 0)
    {
        ports = new InputPort[static_cast<size_t> (numPorts)];
        ownsTable = true;
    }
    // No read modes are chosen yet, so the first resolve() goes through chooseReadModes().
    needsRebind = true;
    return true;
}

void InputPorts::setSource (int i, int srcChain, int srcModule, int srcPort) noexcept
{
    auto& port = ports[static_cast<size_t> (i)];
    port.srcChain = srcChain;
    port.srcModule = srcModule;
    port.srcPort = srcPort;
}

PortSource InputPorts::getSource (int i) const noexcept
{
    const auto& port = ports[static_cast<size_t> (i)];
    return { port.srcChain, port.srcModule, port.srcPort };
}

void InputPorts::bind (int i, const float*& cursorMember) noexcept
{
    ports[static_cast<size_t> (i)].cursor = &cursorMember;
    cursorMember = silence;
}

namespace
{
// Read by every input that reads silence: zero and constant, so its buffer is never looked at.
const OutputPort silentPort { nullptr, nullptr, true, true, false, 0.0f };
} // namespace

void InputPorts::chooseReadModes (const AudioEngine& engine, bool onCycle, int orderRank, int chainId) noexcept
{
    anyFeedback = false;
    for (int i = 0; i < count; ++i)
    {
        auto& port = ports[static_cast<size_t> (i)];
        port.resolvedModule = nullptr;
        // Every input starts as silence and is upgraded only if the source chain exists and is
        // active, holds a module at the index, and the port number is in range.
        port.readPort = &silentPort;
        port.mode = ReadMode::silence;

        if (port.srcChain == chain::none)
            continue;

        auto* source = engine.getChain (port.srcChain);
        if (source == nullptr || ! source->isActive())
            continue;

        // A source chain that holds no module at the index reads silence too.
        auto* sourceModule = source->getModule (port.srcModule);
        if (sourceModule == nullptr || port.srcPort < 0 || port.srcPort >= sourceModule->getNumOutputs())
            continue;

        port.resolvedModule = sourceModule;
        // A same-chain source at or after this module's rank has not run yet in this sub-block.
        // For example, a module of rank 3 on a cycle reads a rank-5 source as feedback and a
        // rank-2 source as normal; off a cycle, both read as normal.
        const bool processedLater = sourceModule->getOrderRank() >= orderRank && sourceModule->getChainId() == chainId;
        port.mode = onCycle && processedLater ? ReadMode::feedback : ReadMode::normal;
        port.readPort = &sourceModule->getOutput (port.srcPort);
        anyFeedback = anyFeedback || port.mode == ReadMode::feedback;
    }
    // From now on, resolve() takes the resolveIfBound() fast path, unless some input reads
    // feedback.
    needsRebind = false;
}

void InputPorts::resolveWithModes (const AudioEngine& engine, bool onCycle, int orderRank, int chainId) noexcept
{
    if (needsRebind)
        chooseReadModes (engine, onCycle, orderRank, chainId);

    for (int i = 0; i < count; ++i)
    {
        auto& port = ports[static_cast<size_t> (i)];
        switch (port.mode)
        {
            case ReadMode::silence:
                port.zero = port.constant = true;
                port.changing = false;
                *port.cursor = silence;
                break;

            case ReadMode::normal:
            {
                const auto& source = *port.readPort;
                port.zero = source.zero;
                port.constant = source.constant;
                port.changing = source.changing;
                *port.cursor = source.zero ? silence : source.buffer;
                break;
            }

            case ReadMode::feedback:
                port.zero = port.constant = false;
                port.changing = true;
                *port.cursor = port.resolvedModule->getFeedbackSample (port.srcPort);
                break;
        }
    }
}

void InputPorts::rebindFeedback (int orderRank, int chainId) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& port = ports[static_cast<size_t> (i)];
        auto* source = port.resolvedModule;
        // This is the same rank-and-chain test as chooseReadModes(), so only sources that come
        // later in this chain's order are re-pointed.
        if (source != nullptr && source->getOrderRank() >= orderRank && source->getChainId() == chainId)
            *port.cursor = source->getOutputBuffer (port.srcPort);
    }
}

//==============================================================================
bool Module::init (AudioEngine* owner, Chain*, int chain, int moduleIndex)
{
    engine = owner;
    chainId = chain;
    index = moduleIndex;
    outputs.init (index, numOutputs, engine, chainId);
    inputs.init (engine, numInputs);
    ownChain = engine->getChain (chainId);
    // bindPorts() runs last because binding writes into both port tables, which the two init calls
    // have just made.
    bindPorts();
    return true;
}

void Module::setSource (int i, int srcChain, int srcModule, int srcPort) noexcept
{
    inputs.setSource (i, srcChain, srcModule, srcPort);
    // A new source may be a module whose processing the engine puts off: the chain's readers
    // of such modules are worked out again (a new connection does not always reorder a chain).
    if (ownChain != nullptr)
        ownChain->markReadersDirty();
}

void Module::setSampleRate (float) {}

void Module::silenceMeter() noexcept
{
    if (auto* meter = getMeter())
    {
        // The same order and fences as a level meter's own publishing.
        meter->peak.store (0.0f);
        std::atomic_thread_fence (std::memory_order_seq_cst);
        meter->clip.store (0);
        std::atomic_thread_fence (std::memory_order_seq_cst);
    }
}

void Module::processBatch (Module* const* modules, int count, int n) noexcept
{
    // Gives the same result as processing each module alone. A subclass with a batch key may
    // override this to handle them in one pass.
    for (int i = 0; i < count; ++i)
        modules[i]->process (n);
}

int Module::applySetting (const ModuleSetting&) { return 0; }

const float* Module::getFeedbackSample (int i) noexcept
{
    auto& port = outputs[i];
    // The buffer's last slot holds the value so that a feedback reader can point at it. With
    // 256-float buffers, that slot is buffer[255].
    port.buffer[portBufferSize - 1] = port.lastValue;
    return port.buffer + portBufferSize - 1;
}

void Module::skipOutputs (int) noexcept
{
    // Whatever n is, each cursor moves by exactly one sample, as configure() returning false
    // requires.
    for (int i = 0; i < numOutputs; ++i)
        outputs.skip (i);
}

void Module::storeLastValues() noexcept
{
    for (int i = 0; i < numOutputs; ++i)
    {
        auto& port = outputs[i];
        // Only outputs whose cursor moved past the buffer start are updated. For example, after
        // three ticks the cursor sits at buffer + 3, and lastValue becomes buffer[2].
        if (port.cursor != nullptr && *port.cursor != port.buffer)
            port.lastValue = *(*port.cursor - 1);
    }
}

void Module::activate() noexcept
{
    active = true;
    if (ownChain != nullptr)
        ownChain->markOrderDirty();

    for (int i = 0; i < numInputs; ++i)
    {
        const auto source = inputs.getSource (i);
        // Index 0 is never reached by spreading: it is active only as a route or always-active module.
        if (source.chain == chain::none || source.module == 0)
            continue;

        // A source in the module's own chain is found without asking the engine.
        auto* sourceChain = source.chain == chainId ? ownChain : engine->getChain (source.chain);
        if (sourceChain == nullptr)
            continue;

        auto* sourceModule = sourceChain->getModule (source.module);
        // The check for an active source stops the depth-first spread from looping forever around
        // a feedback cycle.
        if (sourceModule != nullptr && ! sourceModule->active)
            sourceModule->activate();
    }
}

void Module::clearActive() noexcept
{
    // Only a real change marks the chain's order dirty.
    if (! active)
        return;
    active = false;
    if (ownChain != nullptr)
        ownChain->markOrderDirty();
}

void Module::applyActivation() noexcept
{
    // Acts only on the change since the last call. A newly active module rebinds its inputs; a
    // newly inactive one is reset, then deactivated.
    if (active == wasActive)
        return;

    if (active)
    {
        requestRebind();
    }
    else
    {
        reset();
        deactivate();
    }
    wasActive = active;
}

bool Module::prepareBlock() noexcept
{
    // A module in a switched-off chain is neither resolved nor configured, and it counts as
    // configured.
    if (ownChain != nullptr && ! ownChain->isActive())
        return true;
    resetOutputs();
    // Any read modes chosen during this call are never feedback. Modes already chosen stay as they
    // are.
    inputs.resolve (*engine, false, orderRank, chainId);
    return configure();
}

bool Module::bindAndConfigure() noexcept
{
    if (ownChain != nullptr && ! ownChain->isActive())
        return true;
    // Unlike prepareBlock(), this passes the module's own cycle state, so inputs fed by later
    // modules of a cycle can get feedback mode.
    inputs.resolve (*engine, onCycle, orderRank, chainId);
    return configure();
}
