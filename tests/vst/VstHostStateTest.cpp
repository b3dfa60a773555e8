// The plug-in's state as a host keeps it: the host wraps the plug-in's state block in a VST bank
// chunk, stores it and hands it to a new instance later. Every parameter, the preset name and the
// MIDI program change list must survive, and a corrupt state must change nothing.

#include "storage/presets/PresetFileParser.h"
#include "storage/presets/StateBlob.h"
#include "tests/vst/VstHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using namespace vst_host;

/** Where the state block starts inside the host's chunk file; -1 when there is none. */
int findBlock (const juce::MemoryBlock& hostState)
{
    const auto* begin = static_cast<const char*> (hostState.getData());
    const auto* end = begin + hostState.getSize();
    const char magic[] = "VC2!";
    const auto* at = std::search (begin, end, magic, magic + 4);
    return at == end ? -1 : static_cast<int> (at - begin);
}

/** The host's file with its state block replaced by one holding the element; the chunk size in
    front of the block and the file's byte size are updated, big-endian as the host wrote them. */
juce::MemoryBlock rewrap (const juce::MemoryBlock& hostState, const juce::XmlElement& xml)
{
    const int at = findBlock (hostState);
    juce::MemoryBlock block;
    presets::writeStateBlob (xml, block);

    juce::MemoryBlock result (hostState.getData(), static_cast<size_t> (at));
    result.append (block.getData(), block.getSize());
    auto* bytes = static_cast<char*> (result.getData());
    const auto putBig = [bytes] (int offset, juce::uint32 value) {
        const auto big = juce::ByteOrder::swapIfLittleEndian (value);
        std::memcpy (bytes + offset, &big, 4);
    };
    putBig (at - 4, static_cast<juce::uint32> (block.getSize()));
    putBig (4, static_cast<juce::uint32> (result.getSize() - 8));
    return result;
}

std::unique_ptr<juce::XmlElement> programOf (const juce::MemoryBlock& hostState)
{
    const int at = findBlock (hostState);
    if (at < 0)
        return nullptr;
    return presets::readStateBlob (static_cast<const char*> (hostState.getData()) + at,
                                   static_cast<int> (hostState.getSize()) - at);
}

std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : instance.getParameters())
        values.push_back (p->getValue());
    return values;
}

TEST (VstHostState, TheHostKeepsAVstBankChunkHoldingTheStateBlock)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // The file is read by the same code that reads users' ".fxb" files.
    const auto xml = filesystem::PresetFileParser::readChunk (state.getData(), state.getSize(),
                                                              filesystem::PresetFileParser::bankFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Program");
    EXPECT_EQ (xml->getStringAttribute ("Application"), "Pellin2");
    EXPECT_EQ (xml->getIntAttribute ("Version"), 2);
    EXPECT_EQ (findBlock (state), 160);
    EXPECT_EQ (xml->getChildByName ("Parameters")->getNumAttributes(), 167);
}

TEST (VstHostState, ParametersNameAndProgramListSurviveANewInstance)
{
    auto source = load();
    ASSERT_NE (source, nullptr);
    const auto& parameters = source->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (std::fmod (0.13f + 0.29f * static_cast<float> (i), 1.0f));
    const auto expected = valuesOf (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    auto program = programOf (state);
    ASSERT_NE (program, nullptr);
    program->setAttribute ("Name", "Kept Across Hosts");
    auto* list = program->createNewChildElement ("MIDIProgramChangeList");
    list->setAttribute ("Version", 2);
    for (const int index : { 3, 77 })
    {
        auto* link = list->createNewChildElement ("Link");
        link->setAttribute ("Index", index);
        link->createNewChildElement ("Name")->addTextElement ("Linked " + juce::String (index));
        link->createNewChildElement ("Url")->addTextElement ("[Fact]/" + juce::String (index));
    }
    const auto edited = rewrap (state, *program);

    auto target = load();
    ASSERT_NE (target, nullptr);
    target->setStateInformation (edited.getData(), static_cast<int> (edited.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto restored = valuesOf (*target);
    ASSERT_EQ (restored.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (restored[i], expected[i], 1e-6f) << "parameter " << i;
    EXPECT_EQ (target->getProgramName (target->getCurrentProgram()), "Kept Across Hosts");

    // The new instance hands back the same name and list with its own state.
    juce::MemoryBlock again;
    target->getStateInformation (again);
    const auto back = programOf (again);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getStringAttribute ("Name"), "Kept Across Hosts");
    const auto* backList = back->getChildByName ("MIDIProgramChangeList");
    ASSERT_NE (backList, nullptr);
    EXPECT_TRUE (backList->isEquivalentTo (list, false));
    EXPECT_TRUE (back->getChildByName ("Parameters")->isEquivalentTo (program->getChildByName ("Parameters"), false));
}

TEST (VstHostState, ParametersReadBackAStateTheMomentTheHostHasSetIt)
{
    // The host's thread is not the plug-in's message thread, and no editor is open: as a validator
    // checks state restoration, every parameter must hold the state's value as soon as the call
    // returns, and the state the host reads back is the one it set.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (std::fmod (0.31f + 0.17f * static_cast<float> (i), 1.0f));
    const auto expected = valuesOf (*instance);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    auto program = programOf (state);
    ASSERT_NE (program, nullptr);
    program->setAttribute ("Name", "Set By The Host");
    const auto named = rewrap (state, *program);

    juce::Random random (20261214);
    for (auto* p : parameters)
        p->setValueNotifyingHost (random.nextFloat());
    instance->setStateInformation (named.getData(), static_cast<int> (named.getSize()));

    const auto restored = valuesOf (*instance);
    ASSERT_EQ (restored.size(), expected.size());
    int notRestored = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::abs (restored[i] - expected[i]) > 1e-6f)
            ++notRestored;
    EXPECT_EQ (notRestored, 0);
    EXPECT_EQ (instance->getProgramName (instance->getCurrentProgram()), "Set By The Host");
    juce::MemoryBlock again;
    instance->getStateInformation (again);
    const auto back = programOf (again);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getStringAttribute ("Name"), "Set By The Host");
    EXPECT_TRUE (back->getChildByName ("Parameters")->isEquivalentTo (program->getChildByName ("Parameters"), false));
}

TEST (VstHostState, ACorruptStateChangesNothing)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);
    for (auto* p : instance->getParameters())
        p->setValueNotifyingHost (0.25f);
    const auto before = valuesOf (*instance);
    juce::MemoryBlock good;
    instance->getStateInformation (good);
    const int at = findBlock (good);
    ASSERT_GT (at, 0);

    auto foreign = programOf (good);
    foreign->setAttribute ("Application", "Another");
    auto cutBlock = good;
    cutBlock.setSize (static_cast<size_t> (at) + 20);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[at + 2] = 'X';

    const juce::MemoryBlock broken[] = { rewrap (good, *foreign), cutBlock, wrongMagic, juce::MemoryBlock (100, true) };
    for (const auto& state : broken)
    {
        instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (valuesOf (*instance), before);

        // It still processes.
        auto buffer = sine (512, 440.0, 44100.0, 0.5f);
        run (*instance, buffer, 512);
        EXPECT_TRUE (allFinite (buffer));
    }
    instance->releaseResources();
}
} // namespace
