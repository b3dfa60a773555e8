/*
 * Keeps a table of voice slots, each free, active or releasing, alongside the voice chains;
 * subclasses choose which voices to start, while these methods count, release, free and cap slots
 * by index.
 */
#include "engine/graph/VoiceManager.h"

#include "engine/graph/Chain.h"

VoiceManager::VoiceManager (int voices)
    : numVoices (voices), voiceLimit (voices), slots (static_cast<size_t> (voices > 0 ? voices : 0))
{}

int VoiceManager::getNumActiveVoices() const noexcept
{
    int n = 0;
    for (const auto& slot : slots)
        n += slot.state != 0 ? 1 : 0;
    return n;
}

bool VoiceManager::isVoiceInUse (int i) const noexcept
{
    if (i < 0 || i >= numVoices)
        return false;
    const int state = slots[static_cast<size_t> (i)].state;
    return state == 1 || state == 2;
}

void VoiceManager::markReleasing (int i) noexcept
{
    if (i < 0 || i >= numVoices)
        return;
    auto& slot = slots[static_cast<size_t> (i)];
    slot.state = 2;
    // Stamps releases in increasing order: the first release gets 1, the next 2, and so on.
    slot.words[1] = releaseCounter++;
}

void VoiceManager::freeVoice (int i) noexcept
{
    if (i < 0 || i >= numVoices)
        return;
    slots[static_cast<size_t> (i)] = VoiceSlot {};
}

void VoiceManager::applyMaxVoices (int limit) noexcept
{
    for (auto& slot : slots)
        if (slot.words[4] >= limit && (slot.state == 0 || slot.state == 2))
            slot.words[2] = slot.words[3] = slot.words[4] = -1;
}

VoiceChainArray::VoiceChainArray (AudioEngine* engine, int n) : count (n > 0 ? n : 0)
{
    chains.reserve (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        chains.push_back (std::make_shared<Chain> (i, engine));
        chainPointers.push_back (chains.back().get());
    }
}
