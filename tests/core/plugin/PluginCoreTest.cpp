/*
 * Tests the plugin core through TestCore: the instance log written over its lifetime, how each
 * JUCE wrapper type maps to a product number and to the program-change and MIDI-learn rules,
 * host-facing parameter texts and steps, undo recording, state blocks, presets and the default
 * shortcuts. Each core is built by makeCore, which sets JUCE's process-wide "type of next new
 * plugin" around the TestCore constructor, so construction sees the chosen wrapper. instanceLines
 * reads the shared log file back and keeps only one instance's lines by its tag. ScriptedAction
 * lets a test pick whether an action succeeds, fails or throws. Instances in one process share the
 * log, the settings store and PluginCore::processWrapperType, so several tests check or restore
 * that shared state.
 */
#include "core/interfaces/UICommandHandler.h"
#include "core/midi/MIDIPresetLoaderThread.h"
#include "core/midi/MidiButler.h"
#include "core/plugin/HostParameter.h"
#include "core/plugin/ProxyPlayHead.h"
#include "core/plugin/WrapperType.h"
#include "core/presets/DocumentState.h"
#include "core/presets/MidiPrograms.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/UndoHistory.h"
#include "core/util/AsyncBroadcaster.h"
#include "core/util/ModifiedFlag.h"
#include "storage/library/FileSystem.h"
#include "storage/log/InstanceLog.h"
#include "storage/log/LogFile.h"
#include "storage/presets/RecentPresets.h"
#include "storage/presets/StateBlob.h"
#include "tests/core/plugin/FakePlayHead.h"
#include "tests/core/plugin/TestCore.h"
#include "toolkit/keyboard/Shortcuts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace core_testing;

namespace
{
/** Makes the next processor believe it was created by the given wrapper, and resets it after. */
struct ScopedWrapper
{
    // Sets JUCE's static wrapper type, which the next AudioProcessor constructed reads; the guard
    // must still be alive while the core is being built.
    explicit ScopedWrapper (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
    // Puts the static type back to undefined so that processors created later in the process are
    // not tagged with this wrapper.
    ~ScopedWrapper() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

// programChanges and midiLearn go into TestCore::makeOptions; the defaults enable both, so only
// the rule tests need to pass them.
std::unique_ptr<TestCore> makeCore (juce::AudioProcessor::WrapperType type, bool programChanges = true,
                                    bool midiLearn = true)
{
    // Declared before the core is made so the wrapper type is in place during construction; it is
    // reset when this function returns, after the core exists.
    ScopedWrapper wrapper (type);
    return std::make_unique<TestCore> (TestCore::makeOptions (programChanges, midiLearn));
}

/** The texts the instance with this tag wrote into the log, in order. */
juce::StringArray instanceLines (const juce::String& tag)
{
    // Stays empty when no log is open, so callers then see no lines at all.
    juce::StringArray result;
    auto* log = logging::getLog();
    if (log == nullptr)
        return result;

    juce::StringArray lines;
    // The whole log file is read on each call, so it holds the lines of every instance in the
    // process; the tag filter below keeps one instance apart from the others.
    lines.addLines (log->getFile().loadFileAsString());
    for (const auto& line : lines)
    {
        // Looks for the tag followed by a space and keeps the rest of the line; for tag "T1", the
        // line "x T1 Running as vst" gives at = 2 and the result "Running as vst".
        const int at = line.indexOf (tag + " ");
        if (at >= 0)
            result.add (line.substring (at + tag.length() + 1));
    }
    return result;
}

/** An action whose perform result or exception the test chooses. */
class ScriptedAction final : public AbstractAction
{
public:
    // succeed makes perform return true, fail makes it return false, and raise makes it throw.
    enum Outcome
    {
        succeed,
        fail,
        raise
    };

    // changes is what changesDocument reports; the tests below show that only a document-changing
    // action sets the modified flag.
    ScriptedAction (Outcome o, bool changes = true) : outcome (o), changesDoc (changes) {}

    bool perform() override
    {
        // Counted before the throw so that a test can see that a raising action was still run.
        ++performed;
        if (outcome == raise)
            throw std::runtime_error ("broken");
        return outcome == succeed;
    }
    // Undo always succeeds, so undo and redo in the tests depend only on the history.
    bool undo() override { return true; }
    bool changesDocument() const override { return changesDoc; }

    Outcome outcome;
    bool changesDoc;
    // How many times perform ran, over every path that called it.
    int performed = 0;
};
} // namespace

//==============================================================================
TEST (PluginCoreTest, LifecycleWritesTheInstanceLinesInOrder)
{
    // Kept outside the block because the log is read after the core is destroyed, which is when
    // "Instance closed" is written.
    juce::String tag;
    {
        auto core = makeCore (juce::AudioProcessor::wrapperType_VST);
        tag = core->getInstanceLog().getTag();

        FakePlayHead head;
        // A transport that is playing at 120 BPM from position zero.
        head.position = FakePlayHead::playingAt (120.0, 0.0);
        core->setPlayHead (&head);
        // Prepared before processing, as a host would be; the prepared counter below checks that
        // it ran once.
        core->prepareToPlay (44100.0, 128);

        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        // One note-on at sample offset 3, which TestCore should record as a single note-on.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        core->processBlock (buffer, midi);
        core->releaseResources();
        core->setPlayHead (nullptr);

        EXPECT_EQ (core->prepared, 1);
        EXPECT_EQ (core->released, 1);
        ASSERT_EQ (core->noteOns.size(), 1u);
    }

    // Only this instance's lines, in the order they were written.
    const auto lines = instanceLines (tag);
    const juce::StringArray expected { "Instance started",
                                       "Running as vst",
                                       "Opening preferences file",
                                       "Preferences opened OK",
                                       "Creating filesystem",
                                       "Opening factory presets",
                                       "Creating document for current state",
                                       "Creating MIDI program change handler",
                                       "Creating audio renderer",
                                       "Setting preset state to default",
                                       "Loading preset from [Fact]/41",
                                       "Instance closed" };
    // Checks that the expected texts appear as an ordered subsequence: each one is searched from
    // at, and other lines may sit in between; if "Running as vst" is found at index 1, the next
    // search starts at index 2.
    int at = 0;
    for (const auto& line : expected)
    {
        // indexOf returns -1 when the text is absent from at onwards, which fails the EXPECT_GE
        // below.
        const int found = lines.indexOf (line, false, at);
        EXPECT_GE (found, at) << "missing or out of order: " << line << "\n" << lines.joinIntoString ("\n");
        // jmax keeps at from moving back after a miss, when found + 1 is 0.
        at = juce::jmax (at, found + 1);
    }
    // The first and last lines must match exactly, not only appear in order.
    EXPECT_EQ (lines[0], "Instance started");
    EXPECT_EQ (lines[lines.size() - 1], "Instance closed");
}

TEST (PluginCoreTest, WrapperTypesMapToTheProductNumbersAndNames)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        int number;
        const char* name;
    };
    // Number 5 is not produced by any type in this table; Unity and LV2 still get numbers of their
    // own but share the name "undefined".
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Undefined, 0, "undefined" },
        { juce::AudioProcessor::wrapperType_VST, 1, "vst" },
        { juce::AudioProcessor::wrapperType_VST3, 2, "vst3" },
        { juce::AudioProcessor::wrapperType_AudioUnit, 3, "au" },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, 4, "au3" },
        { juce::AudioProcessor::wrapperType_AAX, 6, "aax" },
        { juce::AudioProcessor::wrapperType_Standalone, 7, "standalone" },
        { juce::AudioProcessor::wrapperType_Unity, 8, "undefined" },
        { juce::AudioProcessor::wrapperType_LV2, 9, "undefined" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (wrapper::toWrapperNumber (c.type), c.number);
        EXPECT_STREQ (wrapper::getWrapperName (c.number), c.name);
    }
    // Number 5 still has a name even though no wrapper type here maps to it.
    EXPECT_STREQ (wrapper::getWrapperName (5), "rtas");
}

TEST (PluginCoreTest, WrapperRulesForProgramChangesAndMidiLearn)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        bool programOption, learnOption;
        bool programs, learn, mappingsExist, toggleRegistered;
    };
    // Columns after the options: program changes on, MIDI learn on, mappings object exists, learn
    // toggle shortcut registered. VST3 turns off programs and learn even with both options set but
    // keeps the mappings; turning off the program option affects only programs; turning off the
    // learn option removes the mappings and the toggle.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST, true, true, true, true, true, true },
        { juce::AudioProcessor::wrapperType_Standalone, true, true, true, true, true, true },
        { juce::AudioProcessor::wrapperType_VST3, true, true, false, false, true, false },
        { juce::AudioProcessor::wrapperType_VST, false, true, false, true, true, true },
        { juce::AudioProcessor::wrapperType_VST, true, false, true, false, false, false },
    };

    for (const auto& c : cases)
    {
        auto core = makeCore (c.type, c.programOption, c.learnOption);
        // Failures in the loop are labelled with the wrapper number of the current case.
        SCOPED_TRACE (core->getWrapperNumber());
        // processWrapperType is process-wide and each new core overwrites it, so it is checked
        // right after this core is built.
        EXPECT_EQ (PluginCore::processWrapperType.load(), wrapper::toWrapperNumber (c.type));
        EXPECT_EQ (core->isMidiProgramChangeEnabled(), c.programs);
        EXPECT_EQ (core->isMidiLearnEnabled(), c.learn);
        // The program list, loader and cache all exist together, or none of them does.
        EXPECT_EQ (core->getMidiPrograms() != nullptr, c.programs);
        EXPECT_EQ (core->getMidiProgramLoader() != nullptr, c.programs);
        EXPECT_EQ (core->getMidiProgramCache() != nullptr, c.programs);
        EXPECT_EQ (core->getMidiMappings() != nullptr, c.mappingsExist);
        // A registered toggle shows as at least one key bound to its command id.
        EXPECT_EQ (core->getShortcuts().getNumKeys ("menu--toggle-midi-learn") > 0, c.toggleRegistered);

        // Learn commands are the core's only when MIDI learn is on; without an editor the rest
        // answer false.
        EXPECT_EQ (core->handleCommand (commands::midiLearnOn, 0), c.learn);
        // The mappings are null when the learn option is off, so the learning state is checked
        // only when they exist.
        if (auto* mappings = core->getMidiMappings())
        {
            EXPECT_EQ (mappings->isLearning(), c.learn);
        }
        EXPECT_EQ (core->handleCommand (commands::midiLearnOff, 0), c.learn);
        if (auto* mappings = core->getMidiMappings())
        {
            EXPECT_FALSE (mappings->isLearning());
        }
        // An id the core does not know is not handled.
        EXPECT_FALSE (core->handleCommand (4242, 0));
    }
}

TEST (PluginCoreTest, VST3ControllersNeverReachTheMappings)
{
    // Under VST3 the mappings object still exists, so a mapping can be set even though controllers
    // must not move it.
    auto core = makeCore (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_NE (core->getMidiMappings(), nullptr);
    core->getMidiMappings()->setMapping (firstLaneParam, { 20, 0 });
    core->prepareToPlay (44100.0, 128);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Controller 20 at full value; if it reached the mapping the lane would leave 0.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    core->processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.0f);
    // The controller still reaches TestCore's own hook exactly once.
    ASSERT_EQ (core->controllers.size(), 1u);
}

TEST (PluginCoreTest, StartsNotPreparedAtTheDefaultsAndAnswersTheProcessorQuestions)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    auto& state = core->getAudioState();
    EXPECT_FALSE (state.prepared.load());
    EXPECT_EQ (state.cpuLoad.load(), 0.0f);
    // Before any prepare the audio state already reports a 44100 Hz sample rate.
    EXPECT_EQ (state.sampleRate.load(), 44100.0f);
    EXPECT_EQ (state.inputChannels.load(), 0);

    EXPECT_EQ (core->getName(), "Pellin2");
    EXPECT_EQ (core->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (core->acceptsMidi());
    EXPECT_FALSE (core->producesMidi());
    EXPECT_TRUE (core->hasEditor());
    // The host sees exactly one program, and it is the current one.
    EXPECT_EQ (core->getNumPrograms(), 1);
    EXPECT_EQ (core->getCurrentProgram(), 0);
    EXPECT_EQ (core->getEngineVersion(), "2.0.5");
    EXPECT_NE (core->getSettings(), nullptr);

    // Every parameter is at its default after initialise.
    EXPECT_FLOAT_EQ (core->getValue (gainParam), 1.0f);
    EXPECT_EQ (core->getParameters().size(), numParams);
    EXPECT_EQ (core->statesLoaded, 2) << "the default state and the failed default preset each report a load";
}

TEST (PluginCoreTest, PrepareReportsChannelsOnlyWhenTheyChangeAndPublishesTheState)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    core->prepareToPlay (48000.0, 256);
    // The first prepare counts as a channel change and reports two inputs and two outputs.
    EXPECT_EQ (core->channelChanges, 1);
    EXPECT_EQ (core->lastInputs, 2);
    EXPECT_EQ (core->lastOutputs, 2);
    EXPECT_EQ (core->preparedRate, 48000.0);
    EXPECT_EQ (core->preparedBlock, 256);
    EXPECT_TRUE (core->getAudioState().prepared.load());
    EXPECT_EQ (core->getAudioState().sampleRate.load(), 48000.0f);
    EXPECT_EQ (core->getAudioState().outputChannels.load(), 2);

    // A second prepare with another rate and block size but the same channels counts as a prepare
    // and not as a channel change.
    core->prepareToPlay (44100.0, 128);
    EXPECT_EQ (core->channelChanges, 1);
    EXPECT_EQ (core->prepared, 2);

    core->reset();
    EXPECT_EQ (core->resets, 1);
    core->releaseResources();
    // releaseResources clears the published prepared flag that prepareToPlay set.
    EXPECT_FALSE (core->getAudioState().prepared.load());
    EXPECT_EQ (core->released, 1);
}

TEST (PluginCoreTest, HostSeesProgramNamesCutTo23Characters)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    struct Case
    {
        const char* name;
        const char* reported;
    };
    // Names of up to 23 characters pass unchanged; a 30-character name keeps only its first 23.
    const Case cases[] = {
        { "Short", "Short" },
        { "ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUVW" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVW" },
    };
    for (const auto& c : cases)
    {
        core->getDocumentState().getAttributes().setName (c.name);
        // Index 7 lies outside the one program the host sees, yet the current document name is
        // still returned.
        EXPECT_EQ (core->getProgramName (7), c.reported);
    }
}

TEST (PluginCoreTest, HostParameterTextsAreCutAfter16Characters)
{
    struct Case
    {
        const char* text;
        const char* host;
    };
    // cutForHost keeps at most 16 characters: the 16-character text stays, and the 17- and
    // 30-character texts keep their first 16.
    const Case cases[] = {
        { "", "" },
        { "123456789012345", "123456789012345" },
        { "1234567890123456", "1234567890123456" },
        { "12345678901234567", "1234567890123456" },
        { "123456789012345678901234567890", "1234567890123456" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HostParameter::cutForHost (c.text), c.host);

    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    auto* gain = core->getParameters()[gainParam];
    EXPECT_EQ (core->getParameterManager().getValueText (gainParam), "100.0 percent of input");
    // The full text "100.0 percent of input" has 22 characters; the host gets its first 16, "100.0
    // percent of".
    EXPECT_EQ (gain->getCurrentValueAsText(), "100.0 percent of");
    // With a limit of 100 the whole name comes back.
    EXPECT_EQ (gain->getName (100), "Gain");
    // The lanes are named from Lane1, so the third lane, firstLaneParam + 2, is Lane3.
    EXPECT_EQ (core->getParameters()[firstLaneParam + 2]->getName (100), "Lane3");
    EXPECT_EQ (core->getDisplayText (modeParam), "Off");
}

TEST (PluginCoreTest, StepsForTheHostAndForTheEditor)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    struct Case
    {
        int index;
        int host;
        int reader;
    };
    // Continuous parameters give INT_MAX to both the host and the editor; mode has 4 steps for
    // both; the flag gives the host INT_MAX but the editor 1.
    const Case cases[] = {
        { gainParam, INT_MAX, INT_MAX },
        { firstLaneParam, INT_MAX, INT_MAX },
        { modeParam, 4, 4 },
        { flagParam, INT_MAX, 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (core->getParameters()[c.index]->getNumSteps(), c.host) << c.index;
        EXPECT_EQ (core->getNumSteps (c.index), c.reader) << c.index;
    }
    // stepsForHost turns 0 into INT_MAX and passes 2 through unchanged.
    EXPECT_EQ (HostParameter::stepsForHost (0), INT_MAX);
    EXPECT_EQ (HostParameter::stepsForHost (2), 2);
    // Only mode of these two is reported to the host as a meta parameter.
    EXPECT_TRUE (core->getParameters()[modeParam]->isMetaParameter());
    EXPECT_FALSE (core->getParameters()[gainParam]->isMetaParameter());
}

TEST (PluginCoreTest, HostAutomationSetsValuesAndIgnoresNonFiniteOnes)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    auto* lane = core->getParameters()[firstLaneParam];
    lane->setValue (0.25f);
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.25f);

    // NaN and both infinities are rejected on the host path and on the core path alike, leaving
    // the lane at 0.25 each time.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        lane->setValue (bad);
        EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.25f);
        core->setValueNotifyingHost (firstLaneParam, bad);
        EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.25f);
    }

    core->setValueNotifyingHost (firstLaneParam, 0.75f);
    EXPECT_FLOAT_EQ (lane->getValue(), 0.75f);
    // The three-argument core setValue also reaches the value the host parameter reports.
    core->setValue (firstLaneParam, 12, 0.5f);
    EXPECT_FLOAT_EQ (lane->getValue(), 0.5f);
}

TEST (PluginCoreTest, TypedTextsReachTheHookLowerCasedWithoutLeadingBlanks)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    // The text reaches TestCore's parse hook trimmed of leading blanks and lower-cased, as "half",
    // and the hook answers 0.5.
    EXPECT_FLOAT_EQ (core->getValueForText (gainParam, "  HALF"), 0.5f);
    EXPECT_EQ (core->parsedTexts[core->parsedTexts.size() - 1], "half");

    // With 4 steps the mode values are 0, 1/3, 2/3 and 1, so "BP" reads as the third choice, 2/3.
    const float fromModel = core->getParameterManager().getValueForText (modeParam, "  BP");
    EXPECT_FLOAT_EQ (core->getValueForText (modeParam, "  BP"), fromModel);
    EXPECT_EQ (core->parsedTexts[core->parsedTexts.size() - 1], "bp");
    EXPECT_FLOAT_EQ (fromModel, 2.0f / 3.0f);

    EXPECT_EQ (core->getShortChoiceText (modeParam, 1), "Low");
    EXPECT_EQ (core->getChoiceText (modeParam, 1), "Low Pass Filter Mode");
    // No display text is produced for gain at 0.3 through this call.
    EXPECT_EQ (core->getTextForValue (gainParam, 0.3f), "");
}

TEST (PluginCoreTest, TextsTypedIntoTheHostReadAsTheyDoInTheEditor)
{
    // The VST 2 wrapper answers a host's typed text with the parameter's getValueForText and sets
    // what comes back unless it equals the current value.
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    // Gain is set to 0.25 and mode to 2/3 so that the current values differ from the value each
    // matching text produces.
    core->setValue (gainParam, 0, 0.25f);
    core->setValue (modeParam, 0, 2.0f / 3.0f);
    struct Case
    {
        int index;
        const char* text;
        float expected; // negative: the current value, so that nothing changes
    };
    // Gain's display units are percent of input, so "50" gives 0.5 and "250" is clamped to the
    // top, 1.0; for mode, "HP" gives 1 and "low pass" gives 1/3.
    const Case cases[] = {
        { gainParam, "50", 0.5f },                   // display units, not the normalised value
        { gainParam, "75 percent of input", 0.75f }, // the displayed text reads back
        { gainParam, "250", 1.0f },                  // clamped to the range
        { gainParam, "  HALF", 0.5f },               // the product's own parsing comes first
        { gainParam, "1e999", -1.0f },               // no finite number: unchanged
        { modeParam, "HP", 1.0f },
        { modeParam, "low pass", 1.0f / 3.0f },
        { modeParam, "nothing like a mode", -1.0f }, // no choice matches: unchanged
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto* parameter = core->getParameters()[c.index];
        const float current = parameter->getValue();
        const float typed = parameter->getValueForText (c.text);
        // The host parameter and the core's editor path must agree on every text.
        EXPECT_FLOAT_EQ (typed, core->getValueForText (c.index, c.text)) << "the same answer as the editor's";
        EXPECT_FLOAT_EQ (typed, c.expected < 0.0f ? current : c.expected);
        if (c.expected < 0.0f)
        {
            // EXPECT_FLOAT_EQ allows a few units of rounding, so this exact comparison checks for
            // the identical value.
            EXPECT_EQ (typed, current) << "exactly the current value, so the wrapper sets nothing";
        }
    }
}

TEST (PluginCoreTest, ActionsAreRecordedOnlyWhenTheySucceed)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    auto& history = *core->getUndoHistory();
    auto& modified = *core->getModifiedFlag();
    const int before = history.getNumActions();

    // Each outcome is run through both the recording and the non-recording path; a throwing action
    // is caught, since both calls still return false.
    for (const auto outcome : { ScriptedAction::fail, ScriptedAction::raise })
    {
        auto action = std::make_shared<ScriptedAction> (outcome);
        EXPECT_FALSE (core->performAction (action, false));
        EXPECT_FALSE (core->performWithoutHistory (action));
        // Once per path: each call ran perform once and neither retried it.
        EXPECT_EQ (action->performed, 2);
        EXPECT_EQ (history.getNumActions(), before);
        EXPECT_FALSE (modified.isModified());
    }

    // The core mutex was released after the throwing action: another thread can perform.
    bool ok = false;
    // If the lock were still held after the throw, this thread would block and join would not
    // return.
    std::thread other (
        [&] { ok = core->performWithoutHistory (std::make_shared<ScriptedAction> (ScriptedAction::succeed, false)); });
    other.join();
    EXPECT_TRUE (ok);
    EXPECT_FALSE (modified.isModified()) << "an action that does not change the document";

    // A successful action is recorded even when it does not change the document, and the modified
    // flag stays clear.
    EXPECT_TRUE (core->performAction (std::make_shared<ScriptedAction> (ScriptedAction::succeed, false), false));
    EXPECT_EQ (history.getNumActions(), before + 1);
    EXPECT_FALSE (modified.isModified());
    EXPECT_TRUE (core->canUndo());

    // A successful document-changing action is what sets the modified flag.
    EXPECT_TRUE (core->performAction (std::make_shared<ScriptedAction> (ScriptedAction::succeed), false));
    EXPECT_TRUE (modified.isModified());
    core->undo();
    EXPECT_TRUE (core->canRedo());
    core->redo();
    // Redo replays the one undone action, leaving nothing more to redo.
    EXPECT_FALSE (core->canRedo());
}

TEST (PluginCoreTest, CompareCommandTogglesBetweenEditedAndSavedStateWithoutAnEditor)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    // Editing through the host sets the modified flag that the compare command switches on and
    // off.
    core->setValueNotifyingHost (firstLaneParam, 0.8f);
    ASSERT_TRUE (core->getModifiedFlag()->isModified());

    // The first switch shows the saved state: the lane is back at 0 and the flag is clear.
    EXPECT_TRUE (core->handleCommand (commands::compareAB, 0));
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.0f);
    EXPECT_FALSE (core->getModifiedFlag()->isModified());

    // The second switch returns to the edited 0.8 and marks the document modified again.
    EXPECT_TRUE (core->handleCommand (commands::compareAB, 0));
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.8f);
    EXPECT_TRUE (core->getModifiedFlag()->isModified());
}

TEST (PluginCoreTest, MidiActivityIsTakenOncePerBurst)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    core->prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Two notes in one block still count as one activity burst.
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 1);

    EXPECT_FALSE (core->takeMidiInActivity());
    core->processBlock (buffer, midi);
    // Processing MIDI leaves a status broadcast pending for the message thread.
    EXPECT_TRUE (core->getStatusBroadcaster().isPending());
    EXPECT_TRUE (core->takeMidiInActivity());
    // Taking the flag clears it, so a second take without new input is false.
    EXPECT_FALSE (core->takeMidiInActivity());

    // Output activity works the same way: one take after a send, then false.
    core->midiOutputSent();
    EXPECT_TRUE (core->takeMidiOutActivity());
    EXPECT_FALSE (core->takeMidiOutActivity());
}

TEST (PluginCoreTest, StateBlocksRoundTripAndCarryTheProgramList)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    core->setValueNotifyingHost (firstLaneParam + 1, 0.4f);
    // Program 3 is linked so the list can be found in the block and restored on another instance.
    core->getMidiPrograms()->setLink (3, "Three", "[User]/three.xml");

    juce::MemoryBlock block;
    core->getStateInformation (block);
    ASSERT_GT (block.getSize(), 9u);
    // A state block starts with the four bytes "VC2!".
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    const auto xml = presets::readStateBlob (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByName ("MIDIProgramChangeList"), nullptr);
    // The current document is not a user preset, so no FileUrl attribute is written.
    EXPECT_FALSE (xml->hasAttribute ("FileUrl")) << "only user presets carry their URL";

    auto other = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    const int loadsBefore = other->statesLoaded;
    other->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (other->getValue (firstLaneParam + 1), 0.4f);
    // A document restored from the host's block gets the path "[Host]".
    EXPECT_EQ (other->getDocumentState().getAttributes().getPath(), "[Host]");
    EXPECT_TRUE (other->getMidiPrograms()->hasLink (3));
    // Exactly one extra load is reported for the restored block.
    EXPECT_EQ (other->statesLoaded, loadsBefore + 1);
    EXPECT_FALSE (other->isSuspended());

    // A block without a program list empties it.
    core->getMidiPrograms()->clear();
    core->getStateInformation (block);
    other->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_TRUE (other->getMidiPrograms()->isEmpty());
}

TEST (PluginCoreTest, StateBlocksFromAnotherThreadSetTheValuesAndOnlyTheNewestIsRestored)
{
    auto source = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    juce::MemoryBlock first, second;
    source->setValueNotifyingHost (firstLaneParam, 0.2f);
    source->getStateInformation (first);
    source->setValueNotifyingHost (firstLaneParam, 0.6f);
    source->getStateInformation (second);

    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    // Both blocks arrive from a non-message thread, one after the other, as a host might send
    // them.
    std::thread host ([&] {
        core->setStateInformation (first.getData(), static_cast<int> (first.getSize()));
        core->setStateInformation (second.getData(), static_cast<int> (second.getSize()));
    });
    host.join();
    // The values are already set before the message loop has run.
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.6f) << "the values are set on the host's thread";

    const int loadsBefore = core->statesLoaded;
    // Runs the message loop for 50 ms so that the deferred restore can take place.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.6f);
    // Only one deferred restore ran, for the newer block; the older one was dropped.
    EXPECT_EQ (core->statesLoaded, loadsBefore + 1);
}

TEST (PluginCoreTest, InvalidStateBlocksKeepTheInstanceRunning)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    core->setValueNotifyingHost (firstLaneParam, 0.3f);
    const char junk[] = "not a state block";
    // sizeof includes the terminating zero; the block does not start with the state header.
    core->setStateInformation (junk, sizeof (junk));
    EXPECT_FALSE (core->isSuspended());
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.3f) << "a block that cannot be read changes nothing";
}

TEST (PluginCoreTest, RecentPresetsAndMappingsAreStoredWhenTheInstanceCloses)
{
    {
        auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
        core->getRecentPresets().add ("[User]/a.xml");
        core->getMidiMappings()->setMapping (firstLaneParam, { 21, 0 });
    }
    // A new instance reads back what the closed one stored.
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    // The default preset, when the build has a factory bank, is loaded and added in front.
    EXPECT_TRUE (core->getRecentPresets().getAll().contains ("[User]/a.xml"));
    ASSERT_TRUE (core->getMidiMappings()->isMapped (firstLaneParam));
    EXPECT_EQ (core->getMidiMappings()->getMapping (firstLaneParam)->controller, 21);
    // Cleared so that, when this instance closes, the stored mappings are empty again for later
    // tests.
    core->getMidiMappings()->clearAll();
}

TEST (PluginCoreTest, AaxInstancesDoNotLoadTheDefaultPreset)
{
    auto aax = makeCore (juce::AudioProcessor::wrapperType_AAX);
    // An AAX core reports only the default state load and no default preset.
    EXPECT_EQ (aax->statesLoaded, 1) << "only the default state";
    // Number 6 is AAX; standalone (7) and undefined (0) load the default preset.
    EXPECT_FALSE (presets::loadsDefaultPreset (6));
    EXPECT_TRUE (presets::loadsDefaultPreset (7));
    EXPECT_TRUE (presets::loadsDefaultPreset (0));
}

TEST (PluginCoreTest, RegistersTheDefaultShortcuts)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Standalone);
    const auto& s = core->getShortcuts();
    ASSERT_EQ (s.getNumCategories(), 4);
    EXPECT_EQ (s.getCategoryName (0), "File");
    EXPECT_EQ (s.getCategoryName (1), "Edit");
    EXPECT_EQ (s.getCategoryName (2), "Menu");
    EXPECT_EQ (s.getCategoryName (3), "Browser");

    struct Case
    {
        const char* id;
        const char* description;
        int category;
        int mode;
        const char* keyText;
    };
    // Columns: command id, description, category index, mode value and key text; a comma-separated
    // key text lists several keys for one command.
    const Case cases[] = {
        { "file--new", "New", 0, 2, "CTRL + N" },
        { "file--open", "Open", 0, 2, "CTRL + O" },
        { "file--save", "Save", 0, 2, "CTRL + S" },
        { "file--save-as", "Save As", 0, 2, "CTRL + SHIFT + S" },
        { "file--prev", "Prev Preset", 0, 2, "SHIFT + ALT + CURSOR LEFT" },
        { "file--next", "Next Preset", 0, 2, "SHIFT + ALT + CURSOR RIGHT" },
        { "edit--activate", "Activate", 1, 0, "RETURN" },
        { "edit--alt-activate", "Alternate Activate", 1, 0, "SHIFT + RETURN" },
        { "edit--cut", "Cut", 1, 1, "CTRL + X, SHIFT + DELETE" },
        { "edit--copy", "Copy", 1, 1, "CTRL + C, CTRL + INSERT" },
        { "edit--paste", "Paste", 1, 1, "CTRL + V, SHIFT + INSERT" },
        { "edit--delete", "Delete", 1, 0, "DELETE, BACKSPACE" },
        { "edit--duplicate", "Duplicate", 1, 2, "CTRL + D" },
        { "edit--select-all", "Select All", 1, 1, "CTRL + A" },
        { "edit--cancel", "Cancel", 1, 0, "ESCAPE" },
        { "edit--undo", "Undo", 1, 1, "CTRL + Z" },
        { "edit--redo", "Redo", 1, 1, "CTRL + Y, CTRL + SHIFT + Z" },
        { "edit--ab", "A/B", 1, 2, "SHIFT + ALT + A" },
        { "menu--options", "Show Options", 2, 2, "CTRL + ," },
        { "menu--reset-ui-size", "Reset UI Size", 2, 2, "CTRL + SHIFT + R" },
        { "menu--toggle-midi-learn", "Toggle MIDI Learn", 2, 2, "CTRL + M" },
        { "browser--show-as-list", "Show as List", 3, 2, "CTRL + L" },
        { "browser--show-as-grid", "Show as Grid", 3, 2, "CTRL + G" },
    };

    // The count over all categories matches the 23 table rows, so the table covers every
    // registered command.
    int total = 0;
    for (int c = 0; c < s.getNumCategories(); ++c)
        total += s.getNumCommands (c);
    EXPECT_EQ (total, 23);

    // Tracks, per category, the next expected index, so that the table order must match the
    // registration order.
    int position[4] = {};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (s.getDescription (c.id), c.description);
        EXPECT_EQ (s.getCategory (c.id), c.category);
        EXPECT_EQ (s.getMode (c.id), c.mode);
        EXPECT_EQ (s.getKeyText (c.id), c.keyText);
        EXPECT_TRUE (s.isEnabled (c.id));
        EXPECT_EQ (s.getCommandId (c.category, position[c.category]++), c.id) << "registration order";
        // No key is bound to a typed character; each one uses a key code with modifiers.
        for (int k = 0; k < s.getNumKeys (c.id); ++k)
            EXPECT_EQ (s.getKey (c.id, k).getTextCharacter(), 0);
    }

    // Ctrl is JUCE's command modifier; the reset key is registered with a capital R.
    EXPECT_EQ (s.getKey ("file--new", 0).getModifiers().getRawFlags(), juce::ModifierKeys::commandModifier);
    // The reset key is registered with the upper-case letter as its key code.
    EXPECT_EQ (s.getKey ("menu--reset-ui-size", 0).getKeyCode(), 'R');
    // 44 is the character code of the comma in "CTRL + ,".
    EXPECT_EQ (s.getKey ("menu--options", 0).getKeyCode(), 44);
}

TEST (PluginCoreTest, SavingAFactoryPresetFailsAndKeepsTheDocumentModified)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_VST);
    const auto tag = core->getInstanceLog().getTag();
    // A factory path cannot be written to, so saving must fail.
    core->getDocumentState().getAttributes().setPath ("[Fact]/3");
    core->setValueNotifyingHost (firstLaneParam, 0.9f);
    const auto recentBefore = core->getRecentPresets().size();
    core->saveCurrentPreset();
    // The failed save leaves the document modified and adds nothing to the recent list.
    EXPECT_TRUE (core->getModifiedFlag()->isModified());
    EXPECT_EQ (core->getRecentPresets().size(), recentBefore);

    const auto lines = instanceLines (tag);
    // The log line must match exactly; the line after it must be the error text.
    const int at = lines.indexOf ("Saving preset to ");
    ASSERT_GE (at, 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[at + 1], "Preset could not be saved because Pellin2 cannot write to the specified file.");
}

TEST (PluginCoreTest, SavingAUserPresetWritesItAndRecordsIt)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_VST);
    const juce::String url ("[User]/saved.xml");
    // A user path resolves through the file system to a real file, so saving here succeeds.
    core->getDocumentState().getAttributes().setPath (url);
    core->setValueNotifyingHost (firstLaneParam, 0.45f);
    core->saveCurrentPreset();
    EXPECT_FALSE (core->getModifiedFlag()->isModified());
    // The saved preset is put at the front of the recent list.
    EXPECT_EQ (core->getRecentPresets().get (0), url);
    EXPECT_TRUE (juce::File (core->getFileSystem().resolve (url)).existsAsFile());

    // Loading the unmodified current preset is a no-op; after an edit it reloads.
    core->performAction (std::make_shared<ScriptedAction> (ScriptedAction::succeed, false), false);
    const auto actions = core->getUndoHistory()->getNumActions();
    // The document is unmodified, so loading the same preset leaves the history as it was.
    EXPECT_TRUE (core->loadPreset (url));
    EXPECT_EQ (core->getUndoHistory()->getNumActions(), actions);
    core->setValueNotifyingHost (firstLaneParam, 0.1f);
    // After an edit the preset really reloads: the saved 0.45 comes back and the history is
    // emptied.
    EXPECT_TRUE (core->loadPreset (url));
    EXPECT_FLOAT_EQ (core->getValue (firstLaneParam), 0.45f);
    EXPECT_EQ (core->getUndoHistory()->getNumActions(), 0);
}

TEST (PluginCoreTest, AnUnknownPartsetIdUndoesNothingAndStillAnswersTrue)
{
    auto core = makeCore (juce::AudioProcessor::wrapperType_Undefined);
    // A recorded action that changes the document, so that any undo or history change would show.
    core->performAction (std::make_shared<ScriptedAction> (ScriptedAction::succeed), false);
    const auto actions = core->getUndoHistory()->getNumActions();
    // Id 77 matches no partset; the call still answers true and leaves the history and undo
    // untouched.
    EXPECT_TRUE (core->loadPartset (77, "[Part]/x.xml"));
    EXPECT_EQ (core->getUndoHistory()->getNumActions(), actions);
    EXPECT_TRUE (core->canUndo());
}
