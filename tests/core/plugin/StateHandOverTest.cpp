// Host state blocks handed over between the host's threads and the message thread; also run
// under ThreadSanitizer.

#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/sections/Section.h"
#include "core/sections/SectionRegistry.h"
#include "core/undo/ParamChangeAction.h"
#include "core/undo/UndoHistory.h"
#include "storage/presets/StateBlob.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace core_testing;

namespace
{
// A host state that sets only Lane1, so blocks can be told apart by parameter 1.
juce::MemoryBlock stateWithLane (double lane)
{
    auto xml = juce::parseXML ("<Program Version=\"2\" Application=\"Pellin2\" Name=\"from host\">"
                               "<Parameters/></Program>");
    xml->getChildByName ("Parameters")->setAttribute ("Lane1", lane);
    juce::MemoryBlock block;
    presets::writeStateBlob (*xml, block);
    return block;
}

void restore (PluginCore& core, const juce::MemoryBlock& block)
{
    core.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** A host state: every parameter of the test core at its own value, the name, and a program list
    whose links all carry the name. */
struct HostState
{
    juce::String name;
    std::vector<float> values;
    int links = 0;
    juce::MemoryBlock block;
};

HostState makeHostState (const juce::String& name, float base, int links)
{
    TestCore source;
    HostState state { name, {}, links, {} };
    for (int i = 0; i < source.getNumParameters(); ++i)
    {
        source.setValue (i, 0, std::fmod (base + 0.13f * static_cast<float> (i), 1.0f));
        state.values.push_back (source.getValue (i));
    }
    source.getDocumentState().getAttributes().setName (name);
    for (int i = 0; i < links; ++i)
        source.getMidiPrograms()->setLink (i * 3 % 128, name, "[Fact]/" + juce::String (i + 1));
    source.getStateInformation (state.block);
    return state;
}

std::vector<float> valuesOf (PluginCore& core)
{
    std::vector<float> values;
    for (auto* parameter : core.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** The state's values, within what the state block's text keeps of them. */
bool hasValuesOf (PluginCore& core, const std::vector<float>& expected)
{
    // Needs the same number of parameters and every value within 1e-6.
    const auto values = valuesOf (core);
    if (values.size() != expected.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs (values[i] - expected[i]) > 1e-6f)
            return false;
    return true;
}

/** Whether a written state is one of the states whole: its name, values and program list all
    from the same one. */
bool isOneOf (const juce::MemoryBlock& written, const std::vector<const HostState*>& states)
{
    // Finds the state by Name, then requires that state's link count, every link named after it,
    // and its Lane1 value. A block that mixes two states fails one of these checks.
    const auto xml = presets::readStateBlob (written.getData(), static_cast<int> (written.getSize()));
    if (xml == nullptr)
        return false;

    for (const auto* state : states)
    {
        // Once a name matches, any mismatch returns false at once rather than trying the remaining
        // states.
        if (xml->getStringAttribute ("Name") != state->name)
            continue;

        const auto* list = xml->getChildByName ("MIDIProgramChangeList");
        const int links = list != nullptr ? list->getNumChildElements() : 0;
        if (links != state->links)
            return false;
        for (int i = 0; i < links; ++i)
            if (list->getChildElement (i)->getChildElementAllSubText ("Name", {}) != state->name)
                return false;

        const auto* values = xml->getChildByName ("Parameters");
        return values != nullptr &&
            std::abs (values->getDoubleAttribute ("Lane1") - static_cast<double> (state->values[firstLaneParam])) <
            1e-6;
    }
    return false;
}

/** A section that keeps one text, so that a test can see whether a preset's section was loaded. */
struct TextSection final : Section
{
    juce::String text;

    bool doSave (juce::XmlElement& element) override
    {
        element.setAttribute ("Text", text);
        return true;
    }
    bool doLoad (const juce::XmlElement& element) override
    {
        text = element.getStringAttribute ("Text");
        return true;
    }
    // A default load clears the text, so a restore that fell back to defaults shows an empty
    // scene.
    void doLoadDefault() override { text = {}; }
    void doUnload() override {}
};

/** A host state that also carries notes, tags and a "Scene" section. */
HostState makeFullHostState (const juce::String& name, float base, int links)
{
    // Rewrites the block with Notes, Tags and a Scene child added to the program XML.
    auto state = makeHostState (name, base, links);
    auto xml = presets::readStateBlob (state.block.getData(), static_cast<int> (state.block.getSize()));
    xml->setAttribute ("Notes", name + " notes");
    xml->setAttribute ("Tags", name + ",tagged");
    xml->createNewChildElement ("Scene")->setAttribute ("Text", name + " scene");
    presets::writeStateBlob (*xml, state.block);
    return state;
}

/** The first half of a block, as a host that lost the rest hands it over. */
juce::MemoryBlock cutOff (const juce::MemoryBlock& block) { return { block.getData(), block.getSize() / 2 }; }

/** Runs the message loop until the condition holds; the deadline only keeps a broken hand-over
    from hanging the run, and leaves room for the sanitizer builds on a busy machine. */
template <typename Condition>
bool dispatchUntil (Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}
/** Runs the message loop until every message posted before this call has been delivered. */
void dispatchWhatIsQueued()
{
    // callAsync queues a marker behind whatever is already posted; the flag is shared so it
    // outlives this call if the deadline passes, and a failed ASSERT ends only this helper.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    ASSERT_TRUE (dispatchUntil ([&] { return delivered->load(); }));
}
} // namespace

// A good block followed at once by a cut one on a host thread must still leave the good one
// restored whole: values, notes, tags, Scene section and links.
TEST (StateHandOver, ARefusedBlockRightAfterAGoodOneLeavesTheGoodOneToBeRestoredWhole)
{
    const auto good = makeFullHostState ("good", 0.05f, 3);
    const auto cut = cutOff (good.block);

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        TextSection scene;
        TestCore core;
        core.getSectionRegistry().add ("Scene", &scene);
        core.getDocumentState().getAttributes().setName ("previous");

        std::thread host ([&] {
            restore (core, good.block);
            restore (core, cut);
        });
        host.join();

        const int loads = core.statesLoaded;
        // The restore completes on the message thread; waiting for statesLoaded to grow, then for
        // everything queued, gives the cut block its turn as well.
        ASSERT_TRUE (dispatchUntil ([&] { return core.statesLoaded > loads; }));
        dispatchWhatIsQueued();

        const auto& attributes = core.getDocumentState().getAttributes();
        EXPECT_TRUE (hasValuesOf (core, good.values));
        EXPECT_EQ (attributes.getName(), "good");
        EXPECT_EQ (attributes.getNotes(), "good notes");
        EXPECT_EQ (attributes.getTags(), "good,tagged");
        EXPECT_EQ (scene.text, "good scene");
        EXPECT_EQ (core.getMidiPrograms()->getNumLinks(), 3);
        // Slot 3 holds the second link (i = 1 gives 1·3).
        EXPECT_EQ (core.getMidiPrograms()->getName (3), "good");
        juce::MemoryBlock written;
        core.getStateInformation (written);
        EXPECT_TRUE (isOneOf (written, { &good }));
    }
}

// The cut block is refused on either thread: the document, Scene, links, undo history and
// statesLoaded stay, and exactly one log line is added.
TEST (StateHandOver, ARefusedBlockChangesNothingAndLeavesALine)
{
    const auto good = makeFullHostState ("good", 0.05f, 3);
    const auto cut = cutOff (good.block);

    for (const bool fromHostThread : { false, true })
    {
        SCOPED_TRACE (fromHostThread ? "host thread" : "message thread");
        TextSection scene;
        TestCore core;
        core.getSectionRegistry().add ("Scene", &scene);
        restore (core, good.block);
        // An undoable gain edit after the restore, so a refusal that cleared the undo history
        // would show.
        core.performAction (makeParamChangeAction (core, gainParam, core.getValue (gainParam), 0.25f), false);
        ASSERT_TRUE (core.getUndoHistory()->canUndo());

        const auto before = core.getDocumentState().createPresetXml();
        const int loads = core.statesLoaded;
        const int lines = logLinesOf (core).size();

        if (fromHostThread)
        {
            std::thread host ([&] { restore (core, cut); });
            host.join();
        }
        else
        {
            restore (core, cut);
        }
        dispatchWhatIsQueued();

        EXPECT_TRUE (core.getDocumentState().createPresetXml()->isEquivalentTo (before.get(), false));
        EXPECT_EQ (scene.text, "good scene");
        EXPECT_EQ (core.getMidiPrograms()->getNumLinks(), 3);
        EXPECT_EQ (core.statesLoaded, loads);
        EXPECT_TRUE (core.getUndoHistory()->canUndo()) << "the edit can still be undone";
        EXPECT_FALSE (core.isSuspended());

        const auto after = logLinesOf (core);
        ASSERT_EQ (after.size(), lines + 1);
        EXPECT_TRUE (after[lines].startsWith ("Host state not restored: ")) << after[lines];
    }
}

// A restore on the message thread applies at once; the older block posted from the host thread
// must not be applied when the loop runs afterward.
TEST (StateHandOver, ANewerStateOnTheMessageThreadDropsAnOlderOneStillWaiting)
{
    TestCore core;
    const auto older = stateWithLane (0.1);
    const auto newer = stateWithLane (0.9);

    std::thread host ([&] { restore (core, older); });
    host.join();
    restore (core, newer);
    EXPECT_FLOAT_EQ (core.getValue (1), 0.9f);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (core.getValue (1), 0.9f) << "the older block never overwrites the newer";
}

// 160 threads each restore one of 8 blocks, 20 rounds, with Lane1 from 0.1 to 0.8.
TEST (StateHandOver, BlocksFromManyHostThreadsLeaveTheNewestAfterTheMessageThreadRuns)
{
    TestCore core;
    std::vector<juce::MemoryBlock> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back (stateWithLane (0.1 * (i + 1)));

    std::vector<std::thread> hosts;
    for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < blocks.size(); ++i)
            hosts.emplace_back ([&, i] { restore (core, blocks[i]); });
    for (auto& t : hosts)
        t.join();

    // The last one posted is the one applied; which that is depends on the threads' order, but it
    // is one of the blocks, and nothing is left waiting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const float lane = core.getValue (1);
    bool known = false;
    for (int i = 0; i < 8; ++i)
        known = known || std::abs (lane - static_cast<float> (0.1 * (i + 1))) < 1e-6f;
    EXPECT_TRUE (known) << lane;

    // A second 50 ms run loads nothing more, so no restore was left waiting.
    const auto loads = core.statesLoaded;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (core.statesLoaded, loads);
}

// On the host thread, parameters read back the state's values as soon as the call returns, before
// the message thread has run.
TEST (StateHandOver, ParametersReadBackAStateAsSoonAsAHostThreadHasSetIt)
{
    const auto hosted = makeHostState ("hosted", 0.05f, 3);
    TestCore core;
    core.performAction (makeParamChangeAction (core, firstLaneParam, core.getValue (firstLaneParam), 0.9f), false);
    ASSERT_TRUE (core.getUndoHistory()->canUndo());
    std::vector<float> readBack;

    std::thread host ([&] {
        restore (core, hosted.block);
        readBack = valuesOf (core);
    });
    host.join();

    ASSERT_EQ (readBack.size(), hosted.values.size());
    for (size_t i = 0; i < readBack.size(); ++i)
        EXPECT_NEAR (readBack[i], hosted.values[i], 1e-6f) << "parameter " << i;

    // What the host writes before the message thread has run is the state it set.
    juce::MemoryBlock written;
    core.getStateInformation (written);
    EXPECT_TRUE (isOneOf (written, { &hosted }));

    // The message thread restores the rest of the document; the values stay.
    const int loads = core.statesLoaded;
    ASSERT_TRUE (dispatchUntil ([&] { return core.statesLoaded > loads; }));
    EXPECT_EQ (core.getDocumentState().getAttributes().getName(), "hosted");
    EXPECT_EQ (core.getMidiPrograms()->getNumLinks(), 3);
    // The completed restore leaves nothing to undo; the edit made before it is gone from the
    // history.
    EXPECT_FALSE (core.getUndoHistory()->canUndo());
    EXPECT_TRUE (hasValuesOf (core, hosted.values));
    core.getStateInformation (written);
    EXPECT_TRUE (isOneOf (written, { &hosted }));
}

// Automation set on the host thread right after a restore keeps its value when the message thread
// completes that restore, while the other parameters still come from the state.
TEST (StateHandOver, ParametersSetRightAfterAStateOutliveTheRestOfItsRestore)
{
    const auto hosted = makeHostState ("hosted", 0.05f, 1);
    TestCore core;

    std::thread host ([&] {
        restore (core, hosted.block);
        core.getParameters()[firstLaneParam]->setValue (0.77f); // the host's automation
    });
    host.join();

    const int loads = core.statesLoaded;
    ASSERT_TRUE (dispatchUntil ([&] { return core.statesLoaded > loads; }));
    EXPECT_FLOAT_EQ (core.getValue (firstLaneParam), 0.77f);
    EXPECT_FLOAT_EQ (core.getValue (gainParam), hosted.values[gainParam]);
}

// A reset to defaults on the message thread before the posted restore runs does not cancel that
// restore, which is applied afterward.
TEST (StateHandOver, APresetLoadedBeforeTheMessageThreadCatchesUpGivesWayToTheState)
{
    const auto hosted = makeHostState ("hosted", 0.05f, 1);
    TestCore core;

    std::thread host ([&] { restore (core, hosted.block); });
    host.join();
    core.resetToDefaultState();

    const int loads = core.statesLoaded;
    ASSERT_TRUE (dispatchUntil ([&] { return core.statesLoaded > loads; }));
    EXPECT_TRUE (hasValuesOf (core, hosted.values)) << "the block is restored whole, as it was set last";
    EXPECT_EQ (core.getDocumentState().getAttributes().getName(), "hosted");
}

// With 40 and 90 links the two states differ in list size and link names, so a state written
// halfway through a restore would be caught as torn.
TEST (StateHandOver, StatesWrittenOnAHostThreadWhileTheMessageThreadRestoresAreWhole)
{
    const auto a = makeHostState ("a", 0.1f, 40);
    const auto b = makeHostState ("b", 0.6f, 90);
    TestCore core;
    restore (core, a.block);

    std::atomic<bool> stop { false };
    std::atomic<int> written { 0 };
    std::atomic<int> torn { 0 };
    std::thread host ([&] {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            core.getStateInformation (state);
            if (! isOneOf (state, { &a, &b }))
                ++torn;
            ++written;
        }
    });

    for (int round = 0; round < 120; ++round)
        restore (core, round % 2 == 0 ? b.block : a.block);
    // Waits until the host thread has written at least two more states after the last restore, so
    // it also samples the settled state.
    const int seen = written.load();
    while (written.load() < seen + 2)
        std::this_thread::yield();
    stop.store (true);
    host.join();

    EXPECT_EQ (torn.load(), 0);
}

// A host thread restores and at once reads values and writes states, while the message thread
// completes restores and writes states too; no read may be torn or stale.
TEST (StateHandOver, HostThreadsReadBackTheirStatesWhileTheMessageThreadCatchesUp)
{
    const auto a = makeHostState ("a", 0.1f, 40);
    const auto b = makeHostState ("b", 0.6f, 90);
    TestCore core;
    restore (core, a.block);

    std::atomic<bool> done { false };
    std::atomic<int> wrongValues { 0 };
    std::atomic<int> torn { 0 };
    std::thread host ([&] {
        for (int round = 0; round < 60; ++round)
        {
            const auto& state = round % 2 == 0 ? b : a;
            restore (core, state.block);
            if (! hasValuesOf (core, state.values))
                ++wrongValues;
            juce::MemoryBlock written;
            core.getStateInformation (written);
            if (! isOneOf (written, { &state }))
                ++torn;
        }
        done.store (true);
    });

    // The message thread completes restores and writes states meanwhile.
    int messageTorn = 0;
    EXPECT_TRUE (dispatchUntil ([&] {
        juce::MemoryBlock written;
        core.getStateInformation (written);
        if (! isOneOf (written, { &a, &b }))
            ++messageTorn;
        return done.load();
    }));
    host.join();

    EXPECT_EQ (wrongValues.load(), 0);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (messageTorn, 0);
}
