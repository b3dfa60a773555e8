#include "engine/graph/Chain.h"

#include "engine/graph/AudioEngine.h"
#include "engine/graph/Module.h"

#include <algorithm>

Chain::Chain (int chainId, AudioEngine* owner) : id (chainId), engine (owner)
{
    visitList.reserve (maxModules);
    upstream.reserve (maxModules);
    work.reserve (maxModules);
    modules.reserve (maxModules);
}

Chain::~Chain()
{
    // Modules go in the order they were added; each gives its buffers back to the engine's pool.
    for (auto& entry : modules)
        entry.module.reset();
}

bool Chain::addModule (std::unique_ptr<Module>& module, int index)
{
    if (static_cast<int> (modules.size()) >= maxModules || index < 0 || index >= maxModules ||
        table[static_cast<size_t> (index)] != nullptr)
        return false;

    table[static_cast<size_t> (index)] = module.get();
    modules.push_back ({ std::move (module), index });
    return true;
}

bool Chain::removeModule (int index)
{
    if (index < 0 || index >= maxModules)
        return false;

    table[static_cast<size_t> (index)] = nullptr;
    auto it = std::find_if (modules.begin(), modules.end(), [index] (const Entry& e) { return e.index == index; });
    if (it != modules.end())
        modules.erase (it);

    // The order refers to module-list positions, which have just moved: never run it again.
    orderCount = 0;
    orderDirty = true;
    return true;
}

Module* Chain::getModule (int index) const noexcept
{
    if (index < 0 || index >= maxModules)
        return nullptr;
    return table[static_cast<size_t> (index)];
}

void Chain::disconnectFrom (int sourceChainId, int moduleIndex) noexcept
{
    for (auto& entry : modules)
    {
        auto& m = *entry.module;
        for (int i = 0; i < m.getNumInputs(); ++i)
        {
            const auto source = m.getSource (i);
            if (source.chain == sourceChainId && source.module == moduleIndex)
                m.setSource (i, chain::none, 0, 0);
        }
    }
}

void Chain::addLinkedChain (int chainId) { linkedChains.push_back (chainId); }

void Chain::setActive (bool on) noexcept
{
    if (active == on)
        return;

    active = on;
    if (! on)
    {
        for (auto& entry : modules)
        {
            entry.module->reset();
            entry.module->deactivate();
        }
    }
    // Modules of the output chain may read from this chain.
    engine->requestOutputRebind();
}

void Chain::handleEvent (const EngineEvent& event) noexcept
{
    if (event.type == EngineEvent::chainActive)
    {
        setActive (event.getChainActive());
        return;
    }

    auto* module = getModule (event.module);
    if (module == nullptr)
        return;

    module->steady = false;
    if (event.type == EngineEvent::clearOutputs)
        module->clearOutputs();
    else
        module->handleEvent (event);
    if (module->isOwningVoice())
        ownerPossible = true;
}

bool Chain::canRelease() const noexcept
{
    for (const auto& entry : modules)
    {
        const auto& m = *entry.module;
        if (m.isActive() && m.isOwningVoice() && ! m.isVoiceFinished())
            return false;
    }
    return true;
}

void Chain::clearActiveFlags() noexcept
{
    for (auto& entry : modules)
        entry.module->clearActive();
}

void Chain::applyActivation() noexcept
{
    for (auto& entry : modules)
        entry.module->applyActivation();
}

void Chain::resetModules() noexcept
{
    for (auto& entry : modules)
        entry.module->reset();
}

void Chain::requestRebindAll() noexcept
{
    for (auto& entry : modules)
        entry.module->requestRebind();
}

//==============================================================================
void Chain::clearVisitMarks() noexcept
{
    for (auto* m : visitList)
        m->visited = false;
    visitList.clear();
}

void Chain::visit (Module* m) noexcept
{
    m->visited = true;
    visitList.push_back (m);
}

Module* Chain::sourceInThisChain (const Module* m, int input) const noexcept
{
    const auto source = m->getSource (input);
    if (source.chain != id)
        return nullptr;
    return getModule (source.module);
}

bool Chain::searchCycle (Module* current, const Module* start) noexcept
{
    visit (current);
    for (int i = 0; i < current->getNumInputs(); ++i)
    {
        const auto source = current->getSource (i);
        if (source.chain != id)
            continue;
        if (source.module == start->getIndex())
            return true;

        auto* next = getModule (source.module);
        if (next != nullptr && ! next->visited && searchCycle (next, start))
            return true;
    }
    return false;
}

void Chain::collectUpstream (Module* current) noexcept
{
    for (int i = 0; i < current->getNumInputs(); ++i)
    {
        auto* next = sourceInThisChain (current, i);
        if (next == nullptr || next->visited)
            continue;
        visit (next);
        upstream.push_back (next);
        collectUpstream (next);
    }
}

bool Chain::copyLinkedOrder() noexcept
{
    for (const int linkedId : linkedChains)
    {
        const auto* linked = engine->getChain (linkedId);
        if (linked == nullptr || ! linked->isOrderClean())
            continue;

        const int numModules = static_cast<int> (modules.size());
        int count = 0;
        for (int i = 0; i < linked->orderCount; ++i)
        {
            const auto& source = linked->order[static_cast<size_t> (i)];
            const int position = linked->orderInfo[static_cast<size_t> (i)].position;
            if (position >= numModules)
                continue;

            auto* m = modules[static_cast<size_t> (position)].module.get();
            order[static_cast<size_t> (count)] = { m };
            orderInfo[static_cast<size_t> (count)] = { position };
            m->orderRank = count;
            m->onCycle = source.module->isOnCycle();
            m->requestRebind();
            ++count;
        }
        orderCount = count;
        orderDirty = false;
        return true;
    }
    return false;
}

bool Chain::updateOrder() noexcept
{
    if (! orderDirty)
    {
        if (readersDirty)
            findDeferrableReaders();
        return false;
    }

    // A switched-off chain keeps its old order until it is next switched on; in the very first
    // sub-block every dirty chain is ordered so that voices start without a rebuild.
    if (! active && ! engine->isFirstSubBlock())
        return false;

    if (! copyLinkedOrder())
    {
        work.clear();
        const int numModules = static_cast<int> (modules.size());
        for (int p = 0; p < numModules; ++p)
        {
            auto* m = modules[static_cast<size_t> (p)].module.get();
            if (! m->isActive())
                continue;

            m->requestRebind();
            clearVisitMarks();
            m->onCycle = searchCycle (m, m);

            if (work.empty())
            {
                work.push_back (p);
                continue;
            }

            // The upstream collection marks exactly the modules that feed m.
            clearVisitMarks();
            upstream.clear();
            collectUpstream (m);

            auto insertAt = work.begin();
            for (auto it = work.end(); it != work.begin();)
            {
                --it;
                if (modules[static_cast<size_t> (*it)].module->visited)
                {
                    insertAt = it + 1;
                    break;
                }
            }
            work.insert (insertAt, p);
        }
        clearVisitMarks();

        orderCount = static_cast<int> (work.size());
        for (int i = 0; i < orderCount; ++i)
        {
            const int position = work[static_cast<size_t> (i)];
            auto* m = modules[static_cast<size_t> (position)].module.get();
            order[static_cast<size_t> (i)] = { m };
            orderInfo[static_cast<size_t> (i)] = { position };
            m->orderRank = i;
        }
        orderDirty = false;
    }

    cycle = false;
    for (int i = 0; i < orderCount; ++i)
        cycle = cycle || order[static_cast<size_t> (i)].module->isOnCycle();
    findBatchRuns();
    return true;
}

bool Chain::readsFrom (const Module* reader, int from, int end) const noexcept
{
    for (int input = 0; input < reader->getNumInputs(); ++input)
    {
        const auto* source = sourceInThisChain (reader, input);
        for (int k = from; source != nullptr && k < end; ++k)
            if (order[static_cast<size_t> (k)].module == source)
                return true;
    }
    return false;
}

void Chain::findDeferrableReaders() noexcept
{
    readersDirty = false;
    for (int i = 0; i < orderCount; ++i)
    {
        auto& entry = order[static_cast<size_t> (i)];
        entry.readsDeferrable = false;
        for (int input = 0; input < entry.module->getNumInputs(); ++input)
        {
            const auto* source = sourceInThisChain (entry.module, input);
            if (source != nullptr && source->getBatchKey() != 0 && source->isDeferrable())
                entry.readsDeferrable = true;
        }
    }
}

void Chain::findBatchRuns() noexcept
{
    findDeferrableReaders();

    // Within a run no module reads another, so processing them together computes what
    // processing them one after another would.
    for (int i = 0; i < orderCount; ++i)
    {
        auto& entry = order[static_cast<size_t> (i)];
        auto& info = orderInfo[static_cast<size_t> (i)];
        entry.batchKey = entry.module->getBatchKey();
        info.runEnd = i + 1;
        entry.onCycle = entry.module->isOnCycle();
    }
    for (int i = 0; i < orderCount; ++i)
    {
        auto& entry = order[static_cast<size_t> (i)];
        auto& info = orderInfo[static_cast<size_t> (i)];
        if (entry.batchKey == 0 || entry.module->isOnCycle())
            continue;
        int end = i + 1;
        while (end < orderCount && end - i < maxRunTogether)
        {
            const auto& next = order[static_cast<size_t> (end)];
            bool independent =
                next.batchKey == entry.batchKey && ! next.module->isOnCycle() && ! readsFrom (next.module, i, end);
            for (int k = i; independent && k < end; ++k)
                independent = ! readsFrom (order[static_cast<size_t> (k)].module, end, end + 1);
            if (! independent)
                break;
            ++end;
        }
        info.runEnd = end;
    }
}

namespace
{
// How many positions of the order ahead a module's memory is asked for.
constexpr int moduleLead = 3;

// A module's first line holds its virtual table pointer and what preparation reads of the base;
// the subclass's own members start late in the second.
void prefetchModule (const Module* m) noexcept
{
    const auto* bytes = reinterpret_cast<const char*> (m);
    __builtin_prefetch (bytes);
    __builtin_prefetch (bytes + 64);
    __builtin_prefetch (bytes + 128);
}
} // namespace

void Chain::prepare() noexcept
{
    // The modules' memory is mostly out of the nearest cache by now (the previous sub-block's
    // processing went through a lot of buffers): each module is asked for a few steps ahead, so
    // that its loads overlap the configure() calls before it. Nothing a configure() does adds or
    // removes modules of the order.
    const int count = orderCount;
    for (int i = 0; i < moduleLead && i < count; ++i)
        prefetchModule (order[static_cast<size_t> (i)].module);
    // A voice finished by a configure() switches the chain off and resets its modules mid-way;
    // the modules before were prepared, and are then processed, with their old state. A steady
    // module skipped there would instead keep its reset state into the next run, so a chain that
    // may own a voice skips none.
    const bool skipSteady = ! ownerPossible;
    bool owner = false;
    for (int i = 0; i < count; ++i)
    {
        auto& entry = order[static_cast<size_t> (i)];
        auto& m = *entry.module;
        if (i + moduleLead < count)
        {
            // A module steady at the last preparation most likely still is: only its first
            // line, with the flag, is read then.
            const auto& ahead = order[static_cast<size_t> (i + moduleLead)];
            if (ahead.steady)
                __builtin_prefetch (ahead.module);
            else
                prefetchModule (ahead.module);
        }
        owner = owner || m.ownsVoice;
        // As Module::prepareBlock() (every module of the order belongs to this chain): a
        // configure() may switch the chain off (a finished voice).
        if (! active)
        {
            entry.configured = true;
            entry.steady = false;
            continue;
        }
        // A steady module keeps its output flags and samples from the last sub-block.
        entry.steady = skipSteady && m.steady;
        if (entry.steady)
            continue;
        m.outputs.beginBlock();
        if (! m.inputs.resolveIfBound())
            resolveWithModes (m);
        entry.configured = m.configure();
    }
    voiceOwner = owner;
    ownerPossible = owner;
}

// Out of line, so that the common case never loads what only this one needs.
__attribute__ ((noinline)) void Chain::resolveWithModes (Module& m) noexcept
{
    m.inputs.resolve (*m.engine, false, m.orderRank, m.chainId);
}

void Chain::prepareTwoPass() noexcept
{
    voiceOwner = false;
    for (int i = 0; i < orderCount; ++i)
        voiceOwner = voiceOwner || order[static_cast<size_t> (i)].module->ownsVoice;
    ownerPossible = voiceOwner;
    for (int i = 0; i < orderCount; ++i)
        order[static_cast<size_t> (i)].module->resetOutputs();

    for (int i = 0; i < orderCount; ++i)
    {
        auto& entry = order[static_cast<size_t> (i)];
        entry.steady = false;
        entry.configured = entry.module->bindAndConfigure();
    }
}

void Chain::run (int n) noexcept { runRange (0, n, false, false); }

int Chain::runRange (int from, int n, bool stopAtBatch, bool stopAtReaders) noexcept
{
    if (stopAtBatch)
        return runSegment (from, n, stopAtReaders);

    int i = from;
    while (i < orderCount)
    {
        auto& entry = order[static_cast<size_t> (i)];
        if (i + 1 < orderCount && ! order[static_cast<size_t> (i + 1)].steady)
            prefetchModule (order[static_cast<size_t> (i + 1)].module);
        if (stopAtReaders && entry.readsDeferrable)
            return i;
        if (entry.steady)
        {
            ++i;
            continue;
        }
        if (! entry.onCycle || ! entry.configured)
        {
            if (entry.configured)
            {
                const int runEnd = orderInfo[static_cast<size_t> (i)].runEnd;
                if (runEnd > i + 1)
                {
                    std::array<Module*, maxRunTogether> group;
                    int count = 0;
                    while (i + count < runEnd && order[static_cast<size_t> (i + count)].configured &&
                           ! order[static_cast<size_t> (i + count)].steady)
                    {
                        group[static_cast<size_t> (count)] = order[static_cast<size_t> (i + count)].module;
                        ++count;
                    }
                    if (count > 1)
                    {
                        entry.module->processBatch (group.data(), count, n);
                        i += count;
                        continue;
                    }
                }
                entry.module->process (n);
            }
            else
            {
                entry.module->skipOutputs (n);
            }
            ++i;
            continue;
        }
        i = runCycle (i, n);
    }
    return orderCount;
}

int Chain::runSegment (int from, int n, bool stopAtReaders) noexcept
{
    // runRange() stopping at batch modules, as the engine calls it for each voice chain several
    // times a sub-block: no run grouping, so nothing to set up.
    int i = from;
    while (i < orderCount)
    {
        const auto& entry = order[static_cast<size_t> (i)];
        // A steady module is not touched this sub-block.
        if (i + 2 < orderCount && ! order[static_cast<size_t> (i + 2)].steady)
            prefetchModule (order[static_cast<size_t> (i + 2)].module);
        if (stopAtReaders && entry.readsDeferrable)
            return i;
        if (entry.steady)
        {
            ++i;
        }
        else if (! entry.configured)
        {
            entry.module->skipOutputs (n);
            ++i;
        }
        else if (! entry.onCycle)
        {
            if (entry.batchKey != 0)
                return i;
            entry.module->process (n);
            ++i;
        }
        else
        {
            i = runCycle (i, n);
        }
    }
    return orderCount;
}

int Chain::runCycle (int from, int n) noexcept
{
    int end = from + 1;
    while (end < orderCount)
    {
        const auto& next = order[static_cast<size_t> (end)];
        if (! next.configured || ! next.onCycle)
            break;
        ++end;
    }

    // A feedback input reads its source one sample late: the previous sub-block's last
    // sample at the first tick, then the source's samples of this sub-block in turn.
    for (int k = from; k < end; ++k)
        order[static_cast<size_t> (k)].module->tick();
    for (int k = from; k < end; ++k)
        order[static_cast<size_t> (k)].module->rebindFeedbackInputs();
    for (int s = 1; s < n; ++s)
        for (int k = from; k < end; ++k)
            order[static_cast<size_t> (k)].module->tick();
    for (int k = from; k < end; ++k)
        order[static_cast<size_t> (k)].module->storeLastValues();
    return end;
}

std::vector<std::pair<int, bool>> Chain::exportOrder() const
{
    std::vector<std::pair<int, bool>> result;
    for (int i = 0; i < orderCount; ++i)
    {
        result.emplace_back (orderInfo[static_cast<size_t> (i)].position,
                             order[static_cast<size_t> (i)].module->isOnCycle());
    }
    return result;
}

std::vector<int> Chain::getOrderIndices() const
{
    std::vector<int> result;
    for (int i = 0; i < orderCount; ++i)
        result.push_back (order[static_cast<size_t> (i)].module->getIndex());
    return result;
}
