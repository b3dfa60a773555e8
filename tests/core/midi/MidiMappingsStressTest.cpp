#include "core/midi/MidiMappings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Counts values; a table is published whole, so every call sees a consistent mapping. */
struct CountingCallback : MidiMappings::Callback
{
    void mappedControllerChanged (int, int index, float) override
    {
        if (index < 0 || index >= 8)
            ++badIndex;
        ++calls;
    }
    int calls = 0;
    int badIndex = 0;
};
} // namespace

TEST (MidiMappingsStress, AudioThreadReadsWhileTheMessageThreadPublishes)
{
    CountingCallback callback;
    MidiMappings mappings (callback);
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        while (! stop.load())
            for (int cc = 0; cc < 8; ++cc)
                mappings.handleController (0, cc, 1, 0.5f);
    });

    for (int round = 0; round < 3000; ++round)
    {
        const auto index = round % 8;
        if (round % 3 == 2)
            mappings.removeMapping (index);
        else
            mappings.setMapping (index, { static_cast<std::uint8_t> (round % 8), 0 });
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (callback.badIndex, 0);

    // After the last publication the audio thread sees the final table.
    const auto before = callback.calls;
    int mapped = 0;
    for (int i = 0; i < 8; ++i)
        mapped += mappings.isMapped (i) ? 1 : 0;
    for (int cc = 0; cc < 8; ++cc)
        mappings.handleController (0, cc, 1, 0.5f);
    EXPECT_EQ (callback.calls - before, mapped);
}

TEST (MidiMappingsStress, TablesDoNotPileUpWhileTheAudioThreadReads)
{
    CountingCallback callback;
    MidiMappings mappings (callback);
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    std::thread audio ([&] {
        while (! stop.load())
        {
            mappings.handleController (0, 3, 1, 0.5f);
            reads.fetch_add (1);
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 3000; ++round)
    {
        // Now and then wait for the audio thread, so that both really run at once.
        if (round % 100 == 0)
            for (const auto seen = reads.load(); reads.load() == seen;)
                std::this_thread::yield();
        mappings.setMapping (round % 8, { static_cast<std::uint8_t> (round % 8), 0 });
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (callback.badIndex, 0);
    // Once the audio thread rests, the next change frees every table it can no longer reach.
    mappings.setMapping (0, { 0, 0 });
    EXPECT_LE (mappings.getNumPublishedTables(), 2);
}
