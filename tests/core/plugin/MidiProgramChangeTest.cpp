/*
 * Tests the path from a MIDI program change to a loaded preset. The program list links program
 * numbers to preset URLs, a cache reads each linked preset, and a loader thread applies the preset
 * for a change the audio thread hands it. The fixture writes user presets into the library and
 * processes 64-sample blocks, telling from the core's sub-block record whether a block ran or was
 * skipped. waitUntilIdle pumps the message loop because the loader takes the message-manager lock
 * to apply a preset.
 */
#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/midi/MidiProgramCache.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/sections/Section.h"
#include "core/sections/SectionRegistry.h"
#include "core/util/ModifiedFlag.h"
#include "storage/library/FileSystem.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace core_testing;

namespace
{
/** Writes a user preset that sets the first lane, and returns its library URL. */
juce::String writeUserPreset (PluginCore& core, const juce::String& name, float lane)
{
    // resolve turns the library URL into a file path, and the folder is created first so writeTo
    // can succeed.
    const auto url = "[User]/" + name + ".xml";
    const juce::File file (core.getFileSystem().resolve (url));
    file.getParentDirectory().createDirectory();
    juce::XmlElement program ("Program");
    // Version and Application mark the file as a preset of this program; the refusal test changes
    // Application to make a foreign preset.
    program.setAttribute ("Version", 2);
    program.setAttribute ("Application", "Pellin2");
    program.setAttribute ("Name", name);
    program.createNewChildElement ("Parameters")->setAttribute ("Lane1", lane);
    EXPECT_TRUE (program.writeTo (file));
    return url;
}

/** A section that refuses every element it is given, so that applying a preset with it fails. */
struct RefusingSection final : Section
{
    bool doSave (juce::XmlElement&) override { return false; }
    // Load returning false is what makes a preset with a Refusing element fail to apply.
    bool doLoad (const juce::XmlElement&) override { return false; }
    void doLoadDefault() override {}
    void doUnload() override {}
};

/** Counts the states applied, for threads other than the loader to read. */
struct LoadCountingCore final : TestCore
{
    void stateLoaded() override
    {
        TestCore::stateLoaded();
        // Counted after the base class has finished, so a thread that sees the count rise knows
        // the state has been applied.
        loads.fetch_add (1);
    }

    std::atomic<int> loads { 0 };
};

class MidiProgramChangeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_unique<TestCore>();
        core->prepareToPlay (44100.0, 128);
    }

    /** One 64-sample block of constant 1 and 2; true when the core processed it. */
    bool process (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            buffer.setSample (0, i, 1.0f);
            buffer.setSample (1, i, 2.0f);
        }
        // A skipped block adds no sub-block, so the count tells a processed block from a skipped
        // one.
        const auto before = core->subBlocks.size();
        core->processBlock (buffer, midi);
        return core->subBlocks.size() != before;
    }

    static juce::MidiBuffer programChange (int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 10);
        return midi;
    }

    /** Lets the loader thread take the message-manager lock until it is idle again. */
    void waitUntilIdle()
    {
        // At most 200 turns of 5 ms, about a second, before the assertion reports a loader still
        // busy.
        for (int i = 0; i < 200 && core->getMidiProgramLoader()->isBusy(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_FALSE (core->getMidiProgramLoader()->isBusy());
    }

    RefusingSection refusing; // outlives the core, which may list it among its sections
    std::unique_ptr<TestCore> core;
};
} // namespace

TEST_F (MidiProgramChangeTest, ChangesAreIgnoredUntilTheListHasALink)
{
    // With no link yet, the loader thread is not started, and a program change neither skips its
    // block nor makes the loader busy.
    EXPECT_FALSE (core->getMidiProgramLoader()->isThreadRunning());
    EXPECT_TRUE (process (programChange (5)));
    EXPECT_FALSE (core->getMidiProgramLoader()->isThreadRunning());
    EXPECT_FALSE (core->getMidiProgramLoader()->isBusy());
}

TEST_F (MidiProgramChangeTest, AProgramChangeLoadsItsPresetWhileBlocksAreSkipped)
{
    const auto url = writeUserPreset (*core, "five", 0.7f);
    auto& programs = *core->getMidiPrograms();
    programs.setLink (5, "five", url);
    programs.sendChange();
    // The first link sent starts the loader thread and has the cache read the linked preset before
    // any change arrives.
    ASSERT_TRUE (core->getMidiProgramLoader()->isThreadRunning());
    ASSERT_NE (core->getMidiProgramCache()->getPreset (5), nullptr);

    const int loadsBefore = core->statesLoaded;
    EXPECT_FALSE (process (programChange (5))) << "the block that carries the change is skipped";
    waitUntilIdle();
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.7f);
    EXPECT_EQ (core->getDocumentState().getAttributes().getPath(), url);
    // The load goes through the normal state path: one state is applied and the document path
    // becomes the preset URL.
    EXPECT_EQ (core->statesLoaded, loadsBefore + 1);
    EXPECT_FALSE (core->isSuspended());
    EXPECT_TRUE (process());

    // A program without a link loads nothing and the loader becomes idle again.
    EXPECT_FALSE (process (programChange (6)));
    // The unlinked change still skipped its block; the loader then goes idle with no state
    // applied.
    waitUntilIdle();
    EXPECT_EQ (core->statesLoaded, loadsBefore + 1);
    EXPECT_TRUE (process());
}

// A stand-in audio thread notes a change the moment the loader has applied the one before, while
// the loader is about to go idle, and asks at once whether the loader is busy. It must be, from the
// change until its preset has been applied, or that block runs with the old preset.
TEST (MidiProgramLoaderRace, TheLoaderIsBusyFromEachChangeUntilItsPresetIsApplied)
{
    LoadCountingCore core;
    core.prepareToPlay (44100.0, 128);
    const auto url = writeUserPreset (core, "five", 0.7f);
    core.getMidiPrograms()->setLink (5, "five", url);
    core.getMidiPrograms()->sendChange();
    auto* loader = core.getMidiProgramLoader();
    ASSERT_TRUE (loader->isThreadRunning());

    std::atomic<bool> done { false };
    std::atomic<int> changes { 0 }, idleTooSoon { 0 };
    std::thread audio ([&] {
        while (! done.load())
        {
            const int before = core.loads.load();
            loader->programChangeReceived (5);
            changes.fetch_add (1);
            // Idle is a fault only if no load has happened since the change was sent; if the
            // loader already applied it, idle is correct.
            if (! loader->isBusy() && core.loads.load() == before)
                idleTooSoon.fetch_add (1);

            // Waits for the loader to apply this change before sending the next, so each change
            // follows a finished load.
            while (! done.load() && core.loads.load() == before)
            {}

            // A delay that sweeps the moments after the load, where the loader goes idle.
            for (int spin = changes.load() % 256; spin > 0; --spin)
                idleTooSoon.load();
        }
    });

    // Pumps the message loop for up to three seconds so the loader can apply, stopping early at
    // the first fault.
    const auto until = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < until && idleTooSoon.load() == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    done.store (true);
    audio.join();

    EXPECT_EQ (idleTooSoon.load(), 0) << "of " << changes.load() << " changes";
    EXPECT_GT (changes.load(), 100);
    for (int i = 0; i < 200 && loader->isBusy(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FALSE (loader->isBusy());
}

TEST_F (MidiProgramChangeTest, TheCacheReadsEachLinkedPresetOnce)
{
    const auto url = writeUserPreset (*core, "shared", 0.3f);
    auto& programs = *core->getMidiPrograms();
    auto& cache = *core->getMidiProgramCache();
    programs.setLink (1, "a", url);
    programs.setLink (2, "b", url);
    programs.sendChange();
    // Two programs linking the same URL share one cached preset, so both lookups return the same
    // pointer.
    EXPECT_EQ (cache.getNumCachedPresets(), 1);
    EXPECT_EQ (cache.getPreset (1), cache.getPreset (2));

    programs.removeLink (1);
    programs.sendChange();
    // Removing one link keeps the entry the other program still uses; removing both empties the
    // cache.
    EXPECT_EQ (cache.getNumCachedPresets(), 1);
    EXPECT_EQ (cache.getPreset (1), nullptr);

    programs.removeLink (2);
    programs.sendChange();
    EXPECT_EQ (cache.getNumCachedPresets(), 0);
}

TEST_F (MidiProgramChangeTest, TheProgramListComesWithAPreset)
{
    const auto url = writeUserPreset (*core, "withlist", 0.1f);
    {
        juce::XmlElement program ("Program");
        program.setAttribute ("Version", 2);
        program.setAttribute ("Application", "Pellin2");
        program.createNewChildElement ("Parameters")->setAttribute ("Lane1", 0.1f);
        presets::MidiPrograms list;
        list.setLink (9, "nine", "[User]/nine.xml");
        list.writeXml (program);
        ASSERT_TRUE (program.writeTo (juce::File (core->getFileSystem().resolve (url))));
    }
    // Reading only the list sets the links but leaves the lane at 0.
    core->loadMidiProgramList (url);
    EXPECT_TRUE (core->getMidiPrograms()->hasLink (9));
    EXPECT_EQ (core->getMidiPrograms()->getUrl (9), "[User]/nine.xml");
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.0f) << "the document is not touched";

    EXPECT_TRUE (core->loadPreset (url));
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.1f);
    // Loading the preset itself applies its values and leaves the document unmodified.
    EXPECT_FALSE (core->getModifiedFlag()->isModified());
}

TEST_F (MidiProgramChangeTest, AProgramChangeThatDoesNotTakeLeavesALine)
{
    // Registering the section makes a preset carrying a Refusing element fail to apply.
    core->getSectionRegistry().add ("Refusing", &refusing);
    const auto foreign = writeUserPreset (*core, "foreign", 0.6f);
    const auto refused = writeUserPreset (*core, "refused", 0.6f);
    {
        auto xml = juce::parseXML (juce::File (core->getFileSystem().resolve (foreign)));
        // Another Application value makes the file a preset of another program.
        xml->setAttribute ("Application", "Other");
        ASSERT_TRUE (xml->writeTo (juce::File (core->getFileSystem().resolve (foreign))));
        xml = juce::parseXML (juce::File (core->getFileSystem().resolve (refused)));
        // An element for the refusing section makes applying this preset fail.
        xml->createNewChildElement ("Refusing");
        ASSERT_TRUE (xml->writeTo (juce::File (core->getFileSystem().resolve (refused))));
    }

    struct Case
    {
        const char* what;
        juce::String url;
    };
    const Case cases[] = {
        { "no such file", "[User]/missing.xml" },
        { "a preset of another program", foreign },
        { "a preset whose section cannot be applied", refused },
    };
    auto& programs = *core->getMidiPrograms();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Relinking program 5 to each case's URL and sending the change has the cache try that
        // file.
        programs.setLink (5, "five", c.url);
        programs.sendChange();
        ASSERT_TRUE (core->getMidiProgramLoader()->isThreadRunning());
        // Only lines logged after this point count, so each case is checked for its own line.
        const int before = logLinesOf (*core).size();

        EXPECT_FALSE (process (programChange (5)));
        waitUntilIdle();

        const auto lines = logLinesOf (*core);
        int told = 0;
        for (int i = before; i < lines.size(); ++i)
            told += lines[i].startsWith ("MIDI program 5 not loaded") ? 1 : 0;
        EXPECT_EQ (told, 1) << lines.joinIntoString ("\n");
        // A failed load still lets the core resume.
        EXPECT_FALSE (core->isSuspended());
    }
}
