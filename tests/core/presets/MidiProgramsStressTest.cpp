// The host writes its state from a thread of its own while the message thread replaces the MIDI
// program list; also run under ThreadSanitizer and AddressSanitizer.

#include "core/presets/MidiPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
/** A list of count links, all named after the list, as its element under a "Program". */
std::unique_ptr<juce::XmlElement> listOf (const juce::String& name, int count)
{
    auto parent = std::make_unique<juce::XmlElement> ("Program");
    presets::MidiPrograms programs;
    for (int i = 0; i < count; ++i)
        programs.setLink (i * 3 % 128, name, "[Fact]/" + juce::String (i + 1));
    programs.writeXml (*parent);
    return parent;
}

juce::String textOf (const juce::XmlElement& parent)
{
    const auto* list = parent.getChildByName ("MIDIProgramChangeList");
    return list != nullptr ? list->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : "";
}
} // namespace

TEST (MidiProgramsStress, TheStateWriterSeesWholeListsWhileTheyAreReplaced)
{
    const auto a = listOf ("a", 40);
    const auto b = listOf ("b", 90);
    // What a writer may see: either list whole, or the empty list that readXml passes through.
    const std::set<juce::String> whole { textOf (*a), textOf (*b), "" };

    presets::MidiPrograms programs;
    programs.readXml (*a);
    std::atomic<bool> stop { false };
    std::atomic<int> written { 0 };
    std::atomic<int> torn { 0 };

    std::thread host ([&] {
        while (! stop.load())
        {
            juce::XmlElement state ("Program");
            programs.writeXml (state);
            if (whole.count (textOf (state)) == 0)
                ++torn;
            ++written;
        }
    });

    for (int round = 0; round < 600; ++round)
    {
        if (round % 5 == 4)
            programs.clear();
        programs.readXml (round % 2 == 0 ? *b : *a);
    }
    // The writer has had its chance to overlap; wait for at least one more whole write.
    const int seen = written.load();
    while (written.load() < seen + 2)
        std::this_thread::yield();
    stop.store (true);
    host.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (written.load(), 0);
}
