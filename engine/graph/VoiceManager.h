#pragma once

#include <memory>
#include <vector>

class AudioEngine;
class Chain;

/** One voice slot: five assignment words (-1 when free; the second holds the release stamp) and
    the state (0 free, 1 active, 2 releasing). */
struct VoiceSlot
{
    int words[5] = { -1, -1, -1, -1, -1 };
    int state = 0;
};

/** A voice to start: the voice chain and the value it is started with. */
struct VoiceStart
{
    int chainId = 0;
    int value = 0;
};

/** The table of voice slots that decides which voice chains play. */
class VoiceManager
{
public:
    static constexpr int maxStarts = 5;

    explicit VoiceManager (int numVoices);
    virtual ~VoiceManager() = default;

    /** [audio thread] Fills at most 5 voices to start and returns their number. */
    virtual int startVoices (int value, int key, int maxVoices, VoiceStart* out) noexcept = 0;
    /** [audio thread] Fills at most 5 voice chain ids playing the key and returns their number. */
    virtual int findVoices (int key, int* outChainIds) noexcept = 0;

    int getNumVoices() const noexcept { return numVoices; }
    int getVoiceLimit() const noexcept { return voiceLimit; }
    void setVoiceLimit (int n) noexcept { voiceLimit = n; }
    int getNumActiveVoices() const noexcept;
    bool isVoiceInUse (int i) const noexcept;
    void markReleasing (int i) noexcept;
    void freeVoice (int i) noexcept;
    void applyMaxVoices (int limit) noexcept;
    const VoiceSlot& getSlot (int i) const noexcept { return slots[static_cast<size_t> (i)]; }

protected:
    int numVoices;
    int voiceLimit;
    std::vector<VoiceSlot> slots;
    int releaseCounter = 1;
};

/** Voices addressed by number alone: the owner switches the voice chains itself. */
class VoiceManager_Unmanaged final : public VoiceManager
{
public:
    explicit VoiceManager_Unmanaged (int voices) : VoiceManager (voices) {}

    int startVoices (int, int, int, VoiceStart*) noexcept override { return 0; }
    int findVoices (int, int*) noexcept override { return 0; }
};

/** The engine's voice chains; chain i has id i. Holds the only references to them. */
class VoiceChainArray
{
public:
    VoiceChainArray (AudioEngine* engine, int n);

    Chain* get (int i) const noexcept
    {
        // Called for every voice several times a sub-block: inline, without the vector's checks.
        return i >= 0 && i < count ? chainPointers[static_cast<size_t> (i)] : nullptr;
    }
    int size() const noexcept { return count; }

private:
    int count;
    std::vector<std::shared_ptr<Chain>> chains;
    std::vector<Chain*> chainPointers;
};
