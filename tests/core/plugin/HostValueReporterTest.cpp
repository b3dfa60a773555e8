// A host that keeps its own copy of the parameter values follows what the plug-in reports through
// the processor's listeners (JUCE's wrappers turn those into the host's automation calls). After
// every change of values the host did not ask for, the copy must hold every value again; the
// reports come from the message thread, add no undo step and leave the modified mark alone.

#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/library/FileSystem.h"
#include "storage/partsets/PartsetRegistry.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

using namespace core_testing;

namespace
{
/** The host's side: its copy, read once and then updated from every reported change. Like a host
    that passes a reported value back to the plug-in, it sets each reported value again. */
class HostCopy final : public juce::AudioProcessorListener
{
public:
    explicit HostCopy (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            copy.push_back (parameter->getValue());
        processor.addListener (this);
    }

    ~HostCopy() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
            copy[static_cast<size_t> (index)] = value;
        }
        processor.getParameters()[index]->setValue (value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    /** How many parameters differ from the copy. */
    int differences()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        int count = 0;
        const auto& parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (copy[static_cast<size_t> (i)] != parameters[i]->getValue())
                ++count;
        return count;
    }

    int reportsOffMessageThread()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return offMessageThread;
    }

private:
    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::vector<float> copy;
    int offMessageThread = 0;
};

/** Runs the message loop until the condition holds or a minute has passed. */
bool pumpUntil (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Writes a user preset with the lanes and the gain, and returns its library URL. */
juce::String writePreset (PluginCore& core, const juce::String& name, float lane1, float lane2, float gain)
{
    const auto url = "[User]/reports/" + name + ".xml";
    const auto file = filesystem::toFile (core.getFileSystem().resolve (url));
    file.getParentDirectory().createDirectory();
    juce::XmlElement program ("Program");
    program.setAttribute ("Version", 2);
    program.setAttribute ("Application", "Pellin2");
    program.setAttribute ("Name", name);
    auto* values = program.createNewChildElement ("Parameters");
    values->setAttribute ("Lane1", lane1);
    values->setAttribute ("Lane2", lane2);
    values->setAttribute ("Gain", gain);
    EXPECT_TRUE (program.writeTo (file));
    return url;
}

struct Fixture
{
    TestCore core;
    juce::String first, second;
    std::unique_ptr<HostCopy> host;

    Fixture()
    {
        core.prepareToPlay (44100.0, 64);
        first = writePreset (core, "first", 0.2f, 0.3f, 0.4f);
        second = writePreset (core, "second", 0.7f, 0.6f, 0.9f);

        PartsetDescriptor lanes;
        lanes.kindName = "Lanes";
        lanes.parameterIndices = { 1, 2 };
        lanes.attributeNames = { "A", "B" };
        core.getPartsetRegistry().registerPartset (0, lanes);
        core.getPartsetRegistry().setFactoryPartsets ("Lanes",
                                                      "<Partsets><Partset Version=\"2\" Application=\"Pellin2\" "
                                                      "Name=\"f\"><Parameters A=\"0.5\" B=\"0.75\"/></Partset>"
                                                      "</Partsets>");
        host = std::make_unique<HostCopy> (core);
        core.loadPreset (first);
        expectCopyHolds ("after the first preset");
    }

    /** Waits until the host's copy holds every value. */
    void expectCopyHolds (const char* when)
    {
        EXPECT_TRUE (pumpUntil ([&] { return host->differences() == 0; }))
            << host->differences() << " parameters differ from the host's copy " << when;
    }

    void process (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        core.processBlock (buffer, midi);
    }
};

struct LoadCase
{
    const char* name;
    std::function<void (Fixture&)> load;
};

void PrintTo (const LoadCase& c, std::ostream* out) { *out << c.name; }

const LoadCase loads[] = {
    { "preset", [] (Fixture& f) { f.core.loadPreset (f.second); } },
    { "factory bank program", [] (Fixture& f) { f.core.loadPreset ("[Fact]/1"); } },
    { "reset to defaults", [] (Fixture& f) { f.core.resetToDefaultState(); } },
    { "A/B and back",
      [] (Fixture& f) {
          f.core.setValueNotifyingHost (firstLaneParam, 0.95f);
          f.core.handleCommand (commands::compareAB, 0);
          ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.2f);
          f.expectCopyHolds ("after A");
          f.core.handleCommand (commands::compareAB, 0);
          ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.95f);
      } },
    { "audition cancelled",
      [] (Fixture& f) {
          // As the preset browser does: the audition loads, its cancel brings the snapshot back.
          f.core.getDocumentState().beginAudition();
          f.core.loadPreset (f.second);
          f.expectCopyHolds ("while auditioning");
          f.core.getDocumentState().endAudition();
          f.core.reapplyState();
          ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.2f);
      } },
    { "partset audition cancelled",
      [] (Fixture& f) {
          f.core.getDocumentState().beginAudition();
          f.core.loadPartset (0, "[FPrt]/1");
          f.expectCopyHolds ("while auditioning");
          f.core.getDocumentState().endAudition();
          ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.2f);
      } },
    { "partset, undo and redo",
      [] (Fixture& f) {
          f.core.loadPartset (0, "[FPrt]/1");
          f.expectCopyHolds ("after the partset");
          f.core.undo();
          ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.2f);
          f.core.redo();
          ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.5f);
      } },
    { "MIDI program change",
      [] (Fixture& f) {
          auto& programs = *f.core.getMidiPrograms();
          programs.setLink (5, "second", f.second);
          programs.sendChange();
          juce::MidiBuffer midi;
          midi.addEvent (juce::MidiMessage::programChange (1, 5), 10);
          f.process (midi);
          ASSERT_TRUE (pumpUntil ([&] { return f.core.getValue (firstLaneParam) == 0.7f; }));
      } },
};

class HostValueReporterTest : public ::testing::TestWithParam<LoadCase>
{};

TEST_P (HostValueReporterTest, TheHostsCopyHoldsEveryValueAfterTheLoad)
{
    Fixture f;
    ASSERT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.2f);
    auto& host = *f.host;

    GetParam().load (f);
    const bool modified = f.core.getModifiedFlag()->isModified();
    const int actions = f.core.getUndoHistory()->getNumActions();
    const int cursor = f.core.getUndoHistory()->getCursor();

    f.expectCopyHolds ("after the load");
    EXPECT_EQ (host.reportsOffMessageThread(), 0);
    EXPECT_EQ (f.core.getModifiedFlag()->isModified(), modified);
    EXPECT_EQ (f.core.getUndoHistory()->getNumActions(), actions);
    EXPECT_EQ (f.core.getUndoHistory()->getCursor(), cursor);
}

INSTANTIATE_TEST_SUITE_P (Loads, HostValueReporterTest, ::testing::ValuesIn (loads));

TEST (HostValueReporter, AHostStateIsNotReportedBackButLaterLoadsReportAgainstIt)
{
    Fixture f;
    auto& host = *f.host;
    juce::MemoryBlock state;
    f.core.getStateInformation (state);
    f.core.loadPreset (f.second);
    ASSERT_TRUE (pumpUntil ([&] { return host.differences() == 0; }));

    // The host sets a state it saved; the values are the state's, and the host reads them itself.
    f.core.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_FLOAT_EQ (f.core.getValue (firstLaneParam), 0.2f);
    HostCopy reread (f.core);

    // A load after it reports what differs from the state the host set.
    f.core.loadPreset (f.second);
    EXPECT_TRUE (pumpUntil ([&] { return reread.differences() == 0; })) << reread.differences();
}
} // namespace
