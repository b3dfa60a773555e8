/*
 * Drives PluginCore through TestCore for loading presets, default and host states, saving,
 * partsets, MIDI program lists and the log lines each of these writes. The helpers above the tests
 * do four jobs: they write small preset files into the user library, map library URLs to files,
 * wrap XML in state blobs as a host would hand them over, and drain the engine's event queue.
 * Several tests check where URLs that climb out of a library root with ".." end up: as a host
 * state they become "[Host]", and as a preset, link or default they are refused. Others check that
 * any refused input leaves the document exactly as it was.
 */
#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/midi/MidiProgramCache.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/finder/Batch.h"
#include "storage/finder/FolderScan.h"
#include "storage/library/FileSystem.h"
#include "storage/log/InstanceLog.h"
#include "storage/log/LogFile.h"
#include "storage/partsets/PartsetRegistry.h"
#include "storage/presets/PresetFileParser.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/RecentPresets.h"
#include "storage/presets/StateBlob.h"
#include "storage/presets/XmlChildren.h"
#include "tests/core/plugin/TestCore.h"
#include "tests/storage/presets/PresetTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace core_testing;

namespace
{
// Resolves a library URL such as "[User]/ops/x.xml" through the core's own file system, so files
// written here are the ones the core reads; the file is not checked for existence.
juce::File fileOf (PluginCore& core, const juce::String& url)
{
    return filesystem::toFile (core.getFileSystem().resolve (url));
}

/** Writes a user preset that sets the first lane, and returns its library URL. */
juce::String writePreset (PluginCore& core, const juce::String& name, float lane)
{
    // The preset goes into the "ops" folder under the [User] root, and that folder is created
    // before the file is written.
    const auto url = "[User]/ops/" + name + ".xml";
    const auto file = fileOf (core, url);
    file.getParentDirectory().createDirectory();
    juce::XmlElement program ("Program");
    program.setAttribute ("Version", 2);
    program.setAttribute ("Application", "Pellin2");
    program.setAttribute ("Name", name);
    // Version 2 and Application "Pellin2" are what the loader accepts; CorruptStatesChangeNothing
    // shows that another application or Version 3 is refused.
    program.createNewChildElement ("Parameters")->setAttribute ("Lane1", lane);
    EXPECT_TRUE (program.writeTo (file));
    return url;
}

// Produces a block in the same blob format that getStateInformation writes, so it can be passed to
// setStateInformation as a host would.
juce::MemoryBlock stateOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    presets::writeStateBlob (xml, block);
    return block;
}

// Hands the block over as a host would; the size is narrowed to int because setStateInformation
// takes an int.
void restore (PluginCore& core, const juce::MemoryBlock& block)
{
    core.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Builds a host-state program with Lane1 at 0.25; an empty fileUrl leaves out FileUrl, and such a
// state gets the path "[Host]" (first case of HostStatesCarryOnlyUrlsInsideTheLibrary).
std::unique_ptr<juce::XmlElement> stateProgram (const juce::String& fileUrl)
{
    auto xml = juce::parseXML ("<Program Version=\"2\" Application=\"Pellin2\" Name=\"from host\">"
                               "<Parameters Lane1=\"0.25\"/></Program>");
    if (fileUrl.isNotEmpty())
        xml->setAttribute ("FileUrl", fileUrl);
    return xml;
}
/** Takes every event waiting for the engine and counts the refresh events among them. */
int takeRefreshEvents (PluginCore& core)
{
    // drain moves every waiting event into the vector; only refresh events are counted, so other
    // events a load queues do not change the result.
    std::vector<EngineEvent> events;
    events.reserve (1 << 16);
    core.getEventQueue().drain (events);
    return static_cast<int> (std::count_if (events.begin(), events.end(),
                                            [] (const EngineEvent& e) { return e.type == EngineEvent::refresh; }));
}
} // namespace

// Each of five ways of replacing the document queues exactly one refresh, including a preset load
// that fails because the file does not exist.
TEST (PresetOperations, EveryLoadRefreshesTheEngineOnce)
{
    TestCore core;
    const auto url = writePreset (core, "refreshed", 0.2f);
    const auto state = stateOf (*stateProgram ({}));

    struct Case
    {
        const char* what;
        std::function<void()> load;
    };
    const Case cases[] = {
        { "default state", [&] { core.resetToDefaultState(); } },
        { "preset", [&] { EXPECT_TRUE (core.loadPreset (url)); } },
        { "preset that cannot be read", [&] { EXPECT_FALSE (core.loadPreset ("[User]/ops/none.xml")); } },
        { "host state", [&] { restore (core, state); } },
        { "state applied again", [&] { core.reapplyState(); } },
    };
    // Drains whatever was queued while the core was built, so the first case starts from zero.
    takeRefreshEvents (core);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.load();
        // Each case drains after itself, so an extra or missing refresh is reported under that
        // case's trace.
        EXPECT_EQ (takeRefreshEvents (core), 1);
    }
}

// Loading the URL that is already the current path is skipped while the document is unmodified,
// but it does reload once the document has been edited.
TEST (PresetOperations, TheCurrentUnmodifiedPresetIsNotLoadedAgain)
{
    TestCore core;
    const auto url = writePreset (core, "again", 0.4f);
    ASSERT_TRUE (core.loadPreset (url));
    // Parameter 2 is set and then the modified flag is cleared by hand, so the document looks
    // untouched while holding a value the file does not have.
    core.setValue (2, 0, 0.5f);
    core.getModifiedFlag()->setModified (false);
    ASSERT_TRUE (core.getUndoHistory() != nullptr);

    // statesLoaded counts the states applied to the document; an unchanged count shows the second
    // load was skipped, not merely repeated with the same result.
    const int loads = core.statesLoaded;
    EXPECT_TRUE (core.loadPreset (url));
    EXPECT_EQ (core.statesLoaded, loads) << "nothing loaded";
    // Still 0.5, because a reload would have put parameter 2 back to 0.0, as the check after the
    // edit shows.
    EXPECT_FLOAT_EQ (core.getValue (2), 0.5f);

    core.setValue (2, 0, 0.7f); // an edit marks the document modified
    EXPECT_TRUE (core.loadPreset (url));
    EXPECT_EQ (core.statesLoaded, loads + 1);
    // The file sets only Lane1, so a real reload puts parameter 2 back to 0.0 and parameter 1 to
    // the file's 0.4.
    EXPECT_EQ (core.getValue (2), 0.0f);
    EXPECT_FLOAT_EQ (core.getValue (1), 0.4f);

    // The failed read returns false and leaves the path on the URL loaded before it.
    EXPECT_FALSE (core.loadPreset ("[User]/ops/missing.xml"));
    EXPECT_EQ (core.getDocumentState().getAttributes().getPath(), url) << "a failed read changes nothing";
}

// A host state's FileUrl becomes the document path only when it stays inside a library root. An
// empty URL, a climb out with "..", or a missing slash after the root all give "[Host]", and the
// parameters load either way.
TEST (PresetOperations, HostStatesCarryOnlyUrlsInsideTheLibrary)
{
    TestCore core;
    const auto url = writePreset (core, "inside", 0.1f);
    ASSERT_TRUE (core.loadPreset (url));

    juce::MemoryBlock block;
    // getStateInformation writes the current path back as the state's FileUrl attribute.
    core.getStateInformation (block);
    auto xml = presets::readStateBlob (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (xml->getStringAttribute ("FileUrl"), url);

    struct Case
    {
        const char* fileUrl;
        const char* path;
    };
    // "[UsBk]/../x.xml/1" escapes even though it ends in a bank index, and "[User]relative.xml"
    // lacks the slash after the root; "[Fact]/3" is kept as given.
    const Case cases[] = {
        { "", "[Host]" },
        { "[User]/ops/inside.xml", "[User]/ops/inside.xml" },
        { "[User]/../../../outside.xml", "[Host]" },
        { "[User]/ops/../../../outside.xml", "[Host]" },
        { "[UsBk]/../x.xml/1", "[Host]" },
        { "[User]relative.xml", "[Host]" },
        { "[Fact]/3", "[Fact]/3" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileUrl);
        restore (core, stateOf (*stateProgram (c.fileUrl)));
        EXPECT_EQ (core.getDocumentState().getAttributes().getPath(), c.path);
        EXPECT_FLOAT_EQ (core.getValue (1), 0.25f) << "the state still loads";
    }

    // A state from outside the library gives nothing to save to.
    restore (core, stateOf (*stateProgram ("[User]/../../../outside.xml")));
    // With the path mapped to "[Host]" there is no file to save to, so after the edit the modified
    // flag stays set and no outside.xml appears above the [User] folder.
    core.setValue (1, 0, 0.9f);
    core.saveCurrentPreset();
    EXPECT_TRUE (core.getModifiedFlag()->isModified());
    EXPECT_FALSE (
        fileOf (core, "[User]").getParentDirectory().getParentDirectory().getChildFile ("outside.xml").exists());
}

// Six blocks are each refused: a ten-byte literal, a program from another application, a newer
// version, a bank whose CurrentProgram 3 has no program, a Partset root and an empty block.
TEST (PresetOperations, CorruptStatesChangeNothing)
{
    TestCore core;
    core.setValue (1, 0, 0.3f);
    core.getDocumentState().getAttributes().setName ("kept");
    // The link is checked on its own after each restore, alongside the preset XML comparison.
    core.getMidiPrograms()->setLink (4, "four", "[Fact]/4");
    // The snapshot is taken once and every block is compared with it, so a change left behind by
    // any one block also fails the cases after it.
    const auto before = core.getDocumentState().createPresetXml();

    auto foreign = stateProgram ({});
    foreign->setAttribute ("Application", "Other");
    auto newer = stateProgram ({});
    newer->setAttribute ("Version", 3);
    auto bank = juce::parseXML ("<Bank CurrentProgram=\"3\"><Program/></Bank>");
    // The length 10 is given explicitly because the literal contains zero bytes, which would end a
    // C string early.
    const juce::MemoryBlock blocks[] = {
        juce::MemoryBlock ("VC2!\x05\0\0\0<a", 10), stateOf (*foreign),  stateOf (*newer), stateOf (*bank),
        stateOf (juce::XmlElement ("Partset")),     juce::MemoryBlock(),
    };
    for (const auto& block : blocks)
    {
        restore (core, block);
        EXPECT_TRUE (core.getDocumentState().createPresetXml()->isEquivalentTo (before.get(), false));
        EXPECT_EQ (core.getMidiPrograms()->getUrl (4), "[Fact]/4");
        EXPECT_FALSE (core.isSuspended());
    }
}

// A bank state loads only the program at CurrentProgram, and index 0 when the attribute is
// missing. With two programs, indexes -1, -2 and 2 have no program and are refused.
TEST (PresetOperations, BankStatesLoadOnlyTheProgramAtTheirCurrentPosition)
{
    TestCore core;
    core.setValue (1, 0, 0.3f);
    core.getDocumentState().getAttributes().setName ("kept");
    const auto before = core.getDocumentState().createPresetXml();

    const auto bankWith = [] (const char* current) {
        auto bank = juce::parseXML ("<Bank><Program Version=\"2\" Application=\"Pellin2\" Name=\"first\">"
                                    "<Parameters Lane1=\"0.1\"/></Program><Program Version=\"2\" "
                                    "Application=\"Pellin2\" Name=\"second\"><Parameters Lane1=\"0.2\"/>"
                                    "</Program></Bank>");
        if (current != nullptr)
            bank->setAttribute ("CurrentProgram", current);
        return stateOf (*bank);
    };
    struct Case
    {
        const char* current; // null: no attribute
        const char* loaded;  // null: refused
    };
    const Case cases[] = {
        { nullptr, "first" }, { "0", "first" },  { "1", "second" },
        { "-1", nullptr },    { "-2", nullptr }, { "2", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current != nullptr ? c.current : "none");
        const auto block = bankWith (c.current);
        if (c.loaded == nullptr)
        {
            // Calling restoreState on PresetIO directly throws this runtime_error, whereas
            // restore, called next, lets no exception escape and leaves the document equal to the
            // snapshot.
            try
            {
                core.getPresetIO().restoreState (block.getData(), static_cast<int> (block.getSize()));
                ADD_FAILURE() << "a position without a program must be refused";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ (e.what(),
                              "Pellin2 state could not be restored because it does not appear to "
                              "contain valid preset data.");
            }
            restore (core, block);
            EXPECT_TRUE (core.getDocumentState().createPresetXml()->isEquivalentTo (before.get(), false));
        }
        else
        {
            restore (core, block);
            EXPECT_EQ (core.getDocumentState().getAttributes().getName(), c.loaded);
            // Restores the snapshot so the next case again starts from "kept" with Lane1 at 0.3.
            restore (core, stateOf (*before));
        }
    }
}

// Saving writes the current values and the MIDI program list into the loaded preset's file, clears
// the modified flag and puts the URL first in the recent list.
TEST (PresetOperations, SavingWritesThePresetWithItsProgramList)
{
    TestCore core;
    const auto url = writePreset (core, "saved", 0.1f);
    ASSERT_TRUE (core.loadPreset (url));
    core.setValue (1, 0, 0.6f);
    core.getMidiPrograms()->setLink (2, "two", "[Fact]/2");
    core.saveCurrentPreset();

    EXPECT_FALSE (core.getModifiedFlag()->isModified());
    EXPECT_EQ (core.getRecentPresets().get (0), url);
    const auto written = juce::parseXML (fileOf (core, url));
    ASSERT_NE (written, nullptr);
    EXPECT_DOUBLE_EQ (written->getChildByName ("Parameters")->getDoubleAttribute ("Lane1"), 0.6f);
    EXPECT_NE (written->getChildByName ("MIDIProgramChangeList"), nullptr);

    // A factory preset cannot be saved: the document stays modified and no recent entry is made.
    core.getRecentPresets().load (core.getSettings());
    restore (core, stateOf (*stateProgram ("[Fact]/7")));
    core.setValue (1, 0, 0.2f);
    core.saveCurrentPreset();
    EXPECT_TRUE (core.getModifiedFlag()->isModified());
    EXPECT_EQ (core.getRecentPresets().get (0), url);
}

// Loading a partset changes its parameters as one undo step. An id with no registered descriptor,
// or a factory index with no partset, still returns true but adds nothing to the undo history.
TEST (PresetOperations, PartsetsAreOneUndoStepAndUnknownIdsChangeNothing)
{
    TestCore core;
    auto& registry = core.getPartsetRegistry();
    PartsetDescriptor lanes;
    lanes.kindName = "Lanes";
    lanes.parameterIndices = { 1, 2 };
    lanes.attributeNames = { "A", "B" };
    // Partset id 0 covers parameters 1 and 2, named A and B in its XML; the single factory partset
    // sets them to 0.5 and 0.75 and is addressed as "[FPrt]/1".
    registry.registerPartset (0, lanes);
    registry.setFactoryPartsets ("Lanes",
                                 "<Partsets><Partset Version=\"2\" Application=\"Pellin2\" Name=\"f\">"
                                 "<Parameters A=\"0.5\" B=\"0.75\"/></Partset></Partsets>");

    core.setValue (1, 0, 0.1f);
    // With the history cleared first, canUndo being false after one undo shows the partset load
    // added exactly one step.
    core.getUndoHistory()->clear();
    EXPECT_TRUE (core.loadPartset (0, "[FPrt]/1"));
    EXPECT_FLOAT_EQ (core.getValue (1), 0.5f);
    EXPECT_FLOAT_EQ (core.getValue (2), 0.75f);
    core.undo();
    EXPECT_FLOAT_EQ (core.getValue (1), 0.1f);
    EXPECT_EQ (core.getValue (2), 0.0f);
    EXPECT_FALSE (core.canUndo());

    // Id 7 has no descriptor, yet the call answers true and records nothing to undo.
    EXPECT_TRUE (core.loadPartset (7, "[FPrt]/1")) << "unknown ids still answer true";
    EXPECT_FALSE (core.canUndo());
    // There is no second factory partset, so again no undo step is recorded.
    EXPECT_TRUE (core.loadPartset (0, "[FPrt]/2"));
    EXPECT_FALSE (core.canUndo());

    // A saved partset file loads back through the library.
    const auto saved = core.getDocumentState().createPartsetXml (registry.getDescriptor (0));
    saved->setAttribute ("Name", "mine");
    const auto file = fileOf (core, "[Part]/Lanes/mine.xml");
    ASSERT_TRUE (saved->writeTo (file));
    core.setValue (1, 0, 0.9f);
    EXPECT_TRUE (core.loadPartset (0, "[Part]/Lanes/mine.xml"));
    EXPECT_FLOAT_EQ (core.getValue (1), 0.1f);
}

// A program-list link that escapes the library is neither cached nor loaded on a program change,
// while a link inside it loads through the MIDI program loader.
TEST (PresetOperations, ProgramListUrlsOutsideTheLibraryAreNeverRead)
{
    TestCore core;
    // Prepared at 44100 Hz with 64-sample blocks, matching the 64-sample buffer passed to
    // processBlock below.
    core.prepareToPlay (44100.0, 64);
    const auto inside = writePreset (core, "linked", 0.8f);
    const auto outsideFile = fileOf (core, "[User]").getParentDirectory().getChildFile ("escaped.xml");
    juce::XmlElement escaped ("Program");
    escaped.setAttribute ("Application", "Pellin2");
    escaped.setAttribute ("Version", 2);
    escaped.createNewChildElement ("Parameters")->setAttribute ("Lane1", 0.33);
    ASSERT_TRUE (escaped.writeTo (outsideFile));

    auto& programs = *core.getMidiPrograms();
    programs.setLink (1, "in", inside);
    programs.setLink (2, "out", "[User]/../escaped.xml");
    // After sendChange the cache holds link 1; link 2, which points above the [User] folder, is
    // not cached.
    programs.sendChange();
    EXPECT_NE (core.getMidiProgramCache()->getPreset (1), nullptr);
    EXPECT_EQ (core.getMidiProgramCache()->getPreset (2), nullptr);

    // Program 2 comes first and must leave Lane1 at its default 0.0; program 1 then loads 0.8.
    for (const int program : { 2, 1 })
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        core.processBlock (buffer, midi);
        // Runs the message loop in 5 ms steps, at most 200 of them, until the loader reports it is
        // idle; the assert then catches a load that never finished.
        for (int i = 0; i < 200 && core.getMidiProgramLoader()->isBusy(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_FALSE (core.getMidiProgramLoader()->isBusy());
        EXPECT_FLOAT_EQ (core.getValue (1), program == 1 ? 0.8f : 0.0f) << program;
    }
    // The path follows the preset the last program change loaded.
    EXPECT_EQ (core.getDocumentState().getAttributes().getPath(), inside);
}

// A FIFO where a linked preset would be must not block the restore or a load by URL, because
// opening it for reading with no writer would wait.
TEST (PresetOperations, AProgramListLinkToANamedPipeDoesNotHoldUpTheRestore)
{
    TestCore core;
    const auto linked = writePreset (core, "beside-pipe", 0.6f);
    const auto pipe = fileOf (core, "[User]/ops/pipe.xml");
    // mkfifo creates a named pipe readable and writable by the owner, which ties this test to
    // POSIX systems.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    auto state = stateProgram ({});
    auto* list = state->createNewChildElement ("MIDIProgramChangeList");
    list->setAttribute ("Version", 2);
    // Index 4 links to the pipe and index 5 to a real preset, so the test can show the readable
    // link is still cached beside the refused one.
    for (const auto& [index, url] : { std::pair { 4, juce::String ("[User]/ops/pipe.xml") }, std::pair { 5, linked } })
    {
        auto* link = list->createNewChildElement ("Link");
        link->setAttribute ("Index", index);
        xmlAddTextChild (*link, "Name", "linked");
        xmlAddTextChild (*link, "Url", url);
    }

    // The restore, and loading the link by URL, run here on the message thread. Should a read wait
    // on the pipe for a writer, the watchdog becomes that writer after the deadline, so the test
    // fails instead of hanging.
    std::mutex mutex;
    std::condition_variable restored;
    bool done = false, heldUp = false;
    // Waits up to 60 s for done. Only after that does it set heldUp and open the pipe for writing,
    // without blocking, every 50 ms, giving a stuck reader a writer so it returns, until done is
    // set.
    std::thread watchdog ([&] {
        std::unique_lock lock (mutex);
        if (restored.wait_for (lock, std::chrono::seconds (60), [&] { return done; }))
            return;
        heldUp = true;
        while (! restored.wait_for (lock, std::chrono::milliseconds (50), [&] { return done; }))
            if (const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);
    });

    restore (core, stateOf (*state));
    const bool loadedByUrl = core.loadPreset ("[User]/ops/pipe.xml");
    {
        // done is set under the mutex before notify_all, so the watchdog's predicate cannot miss
        // it between checks.
        const std::lock_guard lock (mutex);
        done = true;
    }
    restored.notify_all();
    watchdog.join();

    EXPECT_FALSE (heldUp) << "a read waited on the pipe";
    EXPECT_EQ (core.getMidiPrograms()->getUrl (4), "[User]/ops/pipe.xml") << "the link itself is kept";
    EXPECT_EQ (core.getMidiProgramCache()->getPreset (4), nullptr);
    EXPECT_NE (core.getMidiProgramCache()->getPreset (5), nullptr);
    EXPECT_FALSE (loadedByUrl) << "loading it by URL is refused";
    // The last log line is the refusal from loadPreset, the same text a missing file produces.
    const auto lines = logLinesOf (core);
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[lines.size() - 1], "Preset could not be loaded.");
}

// Notes and a name that need escaping must come back unchanged through a host state, the XML
// preset, a VST program file wrapping the state, and a folder scan.
TEST (PresetOperations, LongNotesBeyondAsciiReadBackThroughEveryReader)
{
    // 2000 lines of Japanese, 28000 characters: the preset document writes each character and each
    // line break as a character reference, some 218 kB.
    juce::String notes;
    for (int line = 0; line < 2000; ++line)
    {
        for (int k = 0; k < 13; ++k)
            notes << juce::String::charToString (static_cast<juce::juce_wchar> (0x3042 + (line + k) % 80));
        notes << "\n";
    }
    // The name's UTF-8 bytes lie beyond ASCII, and it also contains "&" and "<", which XML must
    // escape.
    const auto name = juce::String (juce::CharPointer_UTF8 ("\xe9\x95\xb7\xe3\x81\x84 & <notes>"));

    TestCore core;
    const juce::String url ("[User]/ops/long notes.xml");
    fileOf (core, url).getParentDirectory().createDirectory();
    auto& attributes = core.getDocumentState().getAttributes();
    attributes.setName (name);
    attributes.setNotes (notes);
    // Setting the path by hand gives saveCurrentPreset this URL to write to without loading
    // anything first.
    attributes.setPath (url);
    // The link name is the name plus the first 100 characters of the notes, so the program list's
    // text is round-tripped as well.
    core.getMidiPrograms()->setLink (7, name + notes.substring (0, 100), url);
    core.saveCurrentPreset();
    ASSERT_TRUE (fileOf (core, url).existsAsFile());
    juce::MemoryBlock state;
    core.getStateInformation (state);

    // A host keeps the state in program files of its own making.
    const preset_testing::Bytes block (static_cast<const std::uint8_t*> (state.getData()),
                                       static_cast<const std::uint8_t*> (state.getData()) + state.getSize());
    // The same state block is wrapped in a VST program file beside the XML, so it can be loaded as
    // "[UsFp]/ops/long notes.fxp".
    ASSERT_TRUE (preset_testing::writeBytes (fileOf (core, "[User]/ops/long notes.fxp"),
                                             preset_testing::makeVstFile (false, block)));

    const auto notesOf = [] (TestCore& c) { return c.getDocumentState().getAttributes().getNotes(); };
    {
        TestCore restored;
        restore (restored, state);
        EXPECT_TRUE (notesOf (restored) == notes) << "host state";
        EXPECT_EQ (restored.getDocumentState().getAttributes().getName(), name);
        EXPECT_EQ (restored.getMidiPrograms()->getName (7), name + notes.substring (0, 100));
        EXPECT_NE (restored.getMidiProgramCache()->getPreset (7), nullptr) << "the linked preset is cached";
    }
    // Both files are loaded into fresh cores, so nothing carries over from the core that wrote
    // them.
    for (const auto& loaded : { url, juce::String ("[UsFp]/ops/long notes.fxp") })
    {
        SCOPED_TRACE (loaded);
        TestCore other;
        ASSERT_TRUE (other.loadPreset (loaded));
        EXPECT_TRUE (notesOf (other) == notes);
        EXPECT_EQ (other.getDocumentState().getAttributes().getName(), name);
    }

    const filesystem::PresetFileParser parser;
    presetfinder::CollectingCallback found;
    // Scans "[User]/ops" and keeps only entries whose parsed name and notes match exactly, so a
    // reader that truncates or alters either text drops its entry from the list.
    presetfinder::scanFolder ({}, "[User]/ops", found, { core.getFileSystem(), core.getFactoryPresets(), parser });
    std::vector<juce::String> listed;
    for (const auto& preset : found.presets)
        if (preset.notes == notes && preset.name == name)
            listed.push_back (preset.url);
    EXPECT_EQ (listed, (std::vector<juce::String> { url, "[UsFp]/ops/long notes.fxp" })) << "folder scan";
}

// A DefaultPreset setting that escapes the library is ignored when a core starts: the path, name,
// Lane1 and recent list show nothing from that file.
TEST (PresetOperations, ADefaultPresetOutsideTheLibraryIsNotLoaded)
{
    juce::String escaping = "[User]/../../escaped-default.xml";
    {
        TestCore core;
        const auto outside =
            fileOf (core, "[User]").getParentDirectory().getParentDirectory().getChildFile ("escaped-default.xml");
        juce::XmlElement program ("Program");
        program.setAttribute ("Version", 2);
        program.setAttribute ("Application", "Pellin2");
        program.setAttribute ("Name", "escaped");
        program.createNewChildElement ("Parameters")->setAttribute ("Lane1", 0.5);
        ASSERT_TRUE (program.writeTo (outside));
        // Saved through the first core's settings, so the second TestCore finds the value when it
        // is constructed.
        core.getSettings()->setValue ("DefaultPreset", escaping);
        ASSERT_TRUE (core.getSettings()->saveIfNeeded());
    }

    TestCore core;
    EXPECT_NE (core.getDocumentState().getAttributes().getPath(), escaping);
    EXPECT_NE (core.getDocumentState().getAttributes().getName(), "escaped");
    EXPECT_EQ (core.getValue (1), 0.0f);
    EXPECT_FALSE (core.getRecentPresets().getAll().contains (escaping));

    // Removes the setting again, so cores built later do not start with it.
    core.getSettings()->removeValue ("DefaultPreset");
    core.getSettings()->saveIfNeeded();
}

// Each load logs "Loading preset from" with the URL and then a result line. Each save logs the
// resolved file path and then its result.
TEST (PresetOperations, LoadsAndSavesWriteTheirLogLinesAndErrorTexts)
{
    TestCore core;
    const auto url = writePreset (core, "logged", 0.2f);
    const auto foreign = "[User]/ops/foreign.xml";
    {
        juce::XmlElement program ("Program");
        program.setAttribute ("Version", 2);
        program.setAttribute ("Application", "Other");
        program.createNewChildElement ("Parameters");
        ASSERT_TRUE (program.writeTo (fileOf (core, foreign)));
    }
    const int before = logLinesOf (core).size();

    EXPECT_TRUE (core.loadPreset (url));
    EXPECT_FALSE (core.loadPreset ("[User]/ops/none.xml"));
    EXPECT_FALSE (core.loadPreset (foreign));
    core.setValue (1, 0, 0.3f);
    core.saveCurrentPreset();
    // "[Fact]/999" fails, so the path stays on the earlier URL and the next save writes to the
    // same file again.
    core.loadPreset ("[Fact]/999");
    core.setValue (1, 0, 0.4f);
    core.saveCurrentPreset();

    const auto lines = logLinesOf (core);
    juce::StringArray written;
    for (int i = before; i < lines.size(); ++i)
        written.add (lines[i]);
    const auto path = core.getFileSystem().resolve (url);
    const juce::StringArray expected {
        "Loading preset from " + url,
        "Preset loaded OK",
        "Loading preset from [User]/ops/none.xml",
        "Preset could not be loaded.",
        "Loading preset from " + juce::String (foreign),
        "Preset could not be loaded because it was not created for Pellin2.",
        "Saving preset to " + path,
        "Preset saved OK",
        "Loading preset from [Fact]/999",
        "Preset could not be loaded.",
        "Saving preset to " + path,
        "Preset saved OK",
    };
    EXPECT_EQ (written, expected) << written.joinIntoString ("\n");

    // A program list that cannot be read stays as it was, and the log says why.
    core.loadMidiProgramList (foreign);
    const auto listLines = logLinesOf (core);
    EXPECT_EQ (listLines[listLines.size() - 1],
               "MIDI program list not loaded from " + juce::String (foreign) +
                   ": Preset could not be loaded because it was not created for Pellin2.");

    // A preset that names no file cannot be saved: the line shows the empty path.
    restore (core, stateOf (*stateProgram ("[Fact]/2")));
    core.setValue (1, 0, 0.5f);
    core.saveCurrentPreset();
    const auto after = logLinesOf (core);
    ASSERT_GE (after.size(), 2);
    EXPECT_EQ (after[after.size() - 2], "Saving preset to ");
    EXPECT_EQ (after[after.size() - 1],
               "Preset could not be saved because Pellin2 cannot write to the specified file.");
}
