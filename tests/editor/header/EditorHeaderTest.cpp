/*
 * Tests the plugin editor's header and footer. They check the layout in unit coordinates and at
 * several UI scales, and which footer parts exist for each wrapper and option set. They also check
 * how the preset name, MIDI lamp, undo/redo and other buttons follow the core's state and real
 * mouse clicks, and the tooltips, focus order and drawing colours. The fixture makes a fresh core
 * per test and removes the stored scale and graphics engine settings, so one test's saved scale
 * cannot reach the next. HeaderEditor subclasses EditorBase to record header commands, product
 * commands, new-preset calls and options-menu requests, so routing can be checked without menus or
 * dialogs. Helpers send real mouse events through the window peer and change parameters through
 * the undo system, as a user would.
 */
#include "core/interfaces/UICommandHandler.h"
#include "core/presets/DocumentState.h"
#include "core/presets/PresetAttributes.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/ParamChangeAction.h"
#include "core/util/ModifiedFlag.h"
#include "editor/commands/SvgCommandButton.h"
#include "editor/commands/UndoRedoButton.h"
#include "editor/frame/TopMenuButton.h"
#include "editor/meters/MidiIndicator.h"
#include "editor/text/ProgramNameComponent.h"
#include "editor/text/TempoWidget.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace editortest;

namespace
{
/** A processor made as the given host wrapper makes it. */
std::unique_ptr<PluginCore> makeProcessorAs (juce::AudioProcessor::WrapperType type)
{
    // The wrapper type is a static setting read while the processor is built, so it must be set
    // before createPluginFilter and reset to undefined right after. Otherwise processors made
    // later in the same run would inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // If the processor is not a PluginCore, returning here lets the first unique_ptr delete it.
    auto* core = dynamic_cast<PluginCore*> (processor.get());
    if (core == nullptr)
        return nullptr;

    // Ownership moves from the AudioProcessor pointer to the PluginCore pointer, so the object
    // always has exactly one owner and is deleted through the derived pointer.
    processor.release();
    return std::unique_ptr<PluginCore> (core);
}

/** An editor built with the given options that records the commands its header buttons send and
    those that reach the product. */
class HeaderEditor : public EditorBase
{
public:
    HeaderEditor (PluginCore& core, const EditorBaseOptions& options = {}) : EditorBase (core, nullptr, options)
    {
        restoreUiScale();
    }

    // Stops the frame timer in the derived destructor, while the recording members still exist and
    // before the base part is torn down.
    ~HeaderEditor() override { stopFrameTimer(); }

    // Records every product command and reports it as handled. The button test expects none of its
    // clicks to arrive here.
    bool handleProductCommand (int commandId, int) override
    {
        productCommands.push_back (commandId);
        return true;
    }

    void onParameterChanged (int, float) override {}
    void onDocumentChanged() override {}

    // Records the id and then forwards it, so the command still takes effect; the A/B check relies
    // on the core really swapping states.
    bool sendHeaderCommand (int commandId) override
    {
        sentCommands.push_back (commandId);
        return EditorBase::sendHeaderCommand (commandId);
    }

    // Counts the call but still runs the base behaviour, so "New" really resets the preset.
    void newPreset() override
    {
        ++newPresets;
        EditorBase::newPreset();
    }

    // Only counts and never calls the base, so clicking the options button opens no menu during a
    // test.
    void showOptionsMenu() override { ++optionsMenus; }

    std::vector<int> productCommands;
    std::vector<int> sentCommands;
    int newPresets = 0;
    int optionsMenus = 0;
};

/** Records the commands of the command widgets in place of the core. */
struct CommandRecorder : UICommandHandler
{
    // Keeps each (command, argument) pair in arrival order and claims it as handled, so nothing
    // reaches the core.
    bool handleCommand (int commandId, int argument) override
    {
        received.emplace_back (commandId, argument);
        return true;
    }

    std::vector<std::pair<int, int>> received;
};

/** Plays a left click of the real mouse source at the centre of a component of the shown editor. */
void clickOn (juce::Component& target)
{
    // A peer exists only once the editor is shown in a window, so callers must create an
    // EditorWindow first.
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    // Mouse events are given in the peer component's coordinates, so the target's local centre is
    // mapped there, through any scaling. For example, the undo button at (336, 4, 22, 22) in the
    // header has its local centre at (11, 11).
    const auto centre = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
    const auto send = [peer, centre] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // Moving over the control first, then pressing, then releasing gives the button a normal
    // hover, down and up sequence. The pauses let each event be handled before the next.
    send ({});
    pump (20);
    send (juce::ModifierKeys::leftButtonModifier);
    pump (20);
    send ({});
    pump (20);
    // Move away, so that the next click on the same control is a new one.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 700.0f, 300.0f }, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    pump (20);
}

/** The area of a component of the editor in the editor's own (scaled) pixels. */
juce::Rectangle<int> areaInEditor (EditorBase& editor, juce::Component& c)
{
    // getLocalArea maps through every parent and its transform, so the result shows the scaled
    // size a user sees rather than the child's unit bounds.
    return editor.getLocalArea (&c, c.getLocalBounds());
}

// Returns 0 when the core has any parameter and -1 otherwise; callers must check for -1 before
// using the index.
int firstAutomatableIndex (PluginCore& core)
{
    ParameterReader& reader = core;
    return reader.getNumParameters() > 0 ? 0 : -1;
}

/** Changes one parameter through an undoable action, as a clicked control does. */
void editParameter (PluginCore& core, int index, float newValue)
{
    ParameterReader& reader = core;
    ParameterChanger& changer = core;
    ActionHandler& actions = core;
    // Passing both the current and the new value lets undo put back the exact old value, as the
    // undo/redo test checks.
    actions.performAction (makeParamChangeAction (changer, index, reader.getValue (index), newValue), false);
}

struct EditorHeaderTest : ::testing::Test
{
    void SetUp() override
    {
        // A new core per test keeps undo history, shortcuts and document state from leaking
        // between tests.
        core = makeProcessor();
        ASSERT_NE (core, nullptr);
        settingsOf (*core).removeValue (EditorBase::uiScaleKey);
        settingsOf (*core).removeValue (EditorBase::appUiScaleKey);
        settingsOf (*core).removeValue (EditorBase::gfxEngineKey);
    }

    std::unique_ptr<PluginCore> core;
};
} // namespace

//==============================================================================
TEST_F (EditorHeaderTest, HeaderAndFooterPartsSitAtTheirUnitBoundsAtScaleOne)
{
    // Default options: scale 1 and a footer.
    HeaderEditor editor (*core);
    ASSERT_EQ (editor.getUiScale(), 1.0);
    ASSERT_NE (editor.getHeader(), nullptr);
    ASSERT_NE (editor.getFooter(), nullptr);

    // Gaps between neighbours collapse to the larger of the two.
    const struct
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } table[] = {
        { "header", editor.getHeader(), { 0, 0, 862, 30 } },
        { "New", editor.getNewButton(), { 8, 4, 32, 22 } },
        { "previous", editor.getPreviousButton(), { 48, 4, 14, 22 } },
        { "preset name", editor.getProgramNameField(), { 66, 1, 240, 28 } },
        { "next", editor.getNextButton(), { 310, 4, 14, 22 } },
        { "undo", editor.getUndoButton(), { 336, 4, 22, 22 } },
        { "redo", editor.getRedoButton(), { 361, 4, 22, 22 } },
        { "A/B", editor.getABButton(), { 395, 4, 26, 22 } },
        { "Save", editor.getSaveButton(), { 429, 4, 40, 22 } },
        { "Save as...", editor.getSaveAsButton(), { 477, 4, 52, 22 } },
        { "options", editor.getOptionsButton(), { 832, 4, 22, 22 } },
        { "footer", editor.getFooter(), { 0, 621, 862, 24 } },
        { "MIDI lamp", editor.getMidiIndicator(), { 832, 0, 22, 22 } },
    };

    for (const auto& row : table)
    {
        ASSERT_NE (row.component, nullptr) << row.name;
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name;
        EXPECT_TRUE (row.component->isVisible()) << row.name;
        // At scale 1 a unit is a pixel of the editor.
        auto* parent = row.component->getParentComponent();
        // Header and footer sit directly in the body, so their bounds are already editor pixels.
        // Other controls are children of the header or footer and need their parent's offset
        // added. For example, the MIDI lamp at (832, 0) in a footer at (0, 621) lands at (832,
        // 621) in the editor.
        const auto offset = parent == &editor.getBody() ? juce::Point<int>() : parent->getPosition();
        EXPECT_EQ (areaInEditor (editor, *row.component), row.bounds + offset) << row.name;
    }

    EXPECT_EQ (editor.getHeader()->getParentComponent(), &editor.getBody());
    EXPECT_EQ (editor.getFooter()->getParentComponent(), &editor.getBody());
    EXPECT_TRUE (editor.getHeader()->isAlwaysOnTop());
    EXPECT_TRUE (editor.getFooter()->isAlwaysOnTop());
    // The default processor gets no tempo widget; the wrapper test shows it appears only for the
    // standalone wrapper.
    EXPECT_EQ (editor.getTempoWidget(), nullptr);
}

TEST_F (EditorHeaderTest, HeaderAndFooterFollowTheUnitCoordinatesWhenScaled)
{
    HeaderEditor editor (*core);

    for (const double scale : { 0.5, 1.5, 2.0 })
    {
        // Each scale is set on the same editor one after another, so the layout must follow
        // changes both up and down.
        editor.setUiScale (scale);
        ASSERT_DOUBLE_EQ (editor.getUiScale(), scale);

        const auto expect = [&] (juce::Component* c, juce::Rectangle<int> unitArea, const char* name) {
            ASSERT_NE (c, nullptr) << name;
            const auto area = areaInEditor (editor, *c);
            // Unit areas are scaled and rounded, with one pixel of tolerance for rounding. For
            // example, at 1.5 the preset name (66, 1, 240, 28) becomes (99, 1.5, 360, 42) and
            // rounds to about (99, 2, 360, 42).
            const auto wanted = (unitArea.toDouble() * scale).toNearestInt();
            EXPECT_NEAR (area.getX(), wanted.getX(), 1) << name << " at " << scale;
            EXPECT_NEAR (area.getY(), wanted.getY(), 1) << name << " at " << scale;
            EXPECT_NEAR (area.getWidth(), wanted.getWidth(), 1) << name << " at " << scale;
            EXPECT_NEAR (area.getHeight(), wanted.getHeight(), 1) << name << " at " << scale;
        };

        expect (editor.getHeader(), { 0, 0, 862, 30 }, "header");
        expect (editor.getProgramNameField(), { 66, 1, 240, 28 }, "preset name");
        expect (editor.getOptionsButton(), { 832, 4, 22, 22 }, "options");
        expect (editor.getFooter(), { 0, 621, 862, 24 }, "footer");
        expect (editor.getMidiIndicator(), { 832, 621, 22, 22 }, "MIDI lamp");

        // The units themselves do not change.
        EXPECT_EQ (editor.getHeader()->getBounds(), juce::Rectangle<int> (0, 0, 862, 30));
        // Scaling is applied above these components, so the lamp keeps its footer-relative unit
        // bounds at every scale.
        EXPECT_EQ (editor.getMidiIndicator()->getBounds(), juce::Rectangle<int> (832, 0, 22, 22));
    }
}

TEST_F (EditorHeaderTest, ATallerHeaderCentresItsControlsAndANarrowOneHidesWhatNoLongerFits)
{
    // A 50-unit header centres its controls vertically. A 22-high button gets y = (50 - 22) / 2 =
    // 14, and the 28-high name field gets y = (50 - 28) / 2 = 11.
    HeaderEditor editor (*core, EditorBaseOptions().withHeaderHeight (50));
    EXPECT_EQ (editor.getHeader()->getBounds(), juce::Rectangle<int> (0, 0, 862, 50));
    EXPECT_EQ (editor.getNewButton()->getY(), 14);
    EXPECT_EQ (editor.getUndoButton()->getY(), 14);
    EXPECT_EQ (editor.getOptionsButton()->getY(), 14);
    EXPECT_EQ (editor.getProgramNameField()->getY(), 11);

    // Laid out over a narrower bar, the row keeps what fits from the left and hides the rest.
    editor.getHeader()->setSize (400, 50);
    // Only the header layout is rerun over 400 units. Redo ends at 361 + 22 = 383 and still fits,
    // while A/B would end at 395 + 26 = 421 and is hidden, along with everything after it.
    editor.getHeaderLayout().layout (editor.getHeader()->getLocalBounds());
    EXPECT_TRUE (editor.getNextButton()->isVisible());
    EXPECT_TRUE (editor.getRedoButton()->isVisible());
    EXPECT_FALSE (editor.getABButton()->isVisible());
    EXPECT_FALSE (editor.getSaveButton()->isVisible());
    EXPECT_FALSE (editor.getSaveAsButton()->isVisible());

    // A full resize restores the 862-unit header and lays the row out again, bringing the hidden
    // buttons back.
    editor.resized();
    EXPECT_EQ (editor.getHeader()->getWidth(), 862);
    EXPECT_TRUE (editor.getSaveAsButton()->isVisible());
}

TEST_F (EditorHeaderTest, FooterPartsDependOnTheWrapperAndTheOptions)
{
    // Each row gives the wrapper, the showFooter option, and whether a footer, MIDI lamp and tempo
    // widget should exist. Without showFooter no part exists for any wrapper tried.
    const struct
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool showFooter;
        bool footer, lamp, tempo;
    } table[] = {
        { juce::AudioProcessor::wrapperType_VST, true, true, true, false },
        { juce::AudioProcessor::wrapperType_Standalone, true, true, true, true },
        { juce::AudioProcessor::wrapperType_VST3, true, true, false, false },
        { juce::AudioProcessor::wrapperType_Standalone, false, false, false, false },
        { juce::AudioProcessor::wrapperType_VST, false, false, false, false },
    };

    for (const auto& row : table)
    {
        // A separate processor per row, since the wrapper type is fixed when the processor is
        // created.
        auto processor = makeProcessorAs (row.wrapper);
        ASSERT_NE (processor, nullptr);
        EditorBaseOptions options;
        options.showFooter = row.showFooter;
        HeaderEditor editor (*processor, options);
        const auto label = juce::String ("wrapper ") + juce::String (static_cast<int> (row.wrapper)) +
            (row.showFooter ? " with footer" : " without footer");

        EXPECT_EQ (editor.getFooter() != nullptr, row.footer) << label;
        EXPECT_EQ (editor.getMidiIndicator() != nullptr, row.lamp) << label;
        EXPECT_EQ (editor.getTempoWidget() != nullptr, row.tempo) << label;

        if (row.lamp)
        {
            EXPECT_EQ (editor.getMidiIndicator()->getParentComponent(), editor.getFooter()) << label;
            EXPECT_EQ (editor.getMidiIndicator()->getBounds(), juce::Rectangle<int> (832, 0, 22, 22)) << label;
        }

        if (row.tempo)
        {
            EXPECT_EQ (editor.getTempoWidget()->getParentComponent(), editor.getFooter()) << label;
            // The tempo widget ends at 765 + 64 = 829, just left of the lamp at 832.
            EXPECT_EQ (editor.getTempoWidget()->getBounds(), juce::Rectangle<int> (765, 0, 64, 22)) << label;
        }

        // Resizing works whatever the footer holds.
        editor.setUiScale (1.5);
        editor.setUiScale (1.0);
        EXPECT_EQ (editor.getHeader()->getBounds(), juce::Rectangle<int> (0, 0, 862, 30)) << label;
    }
}

TEST_F (EditorHeaderTest, PresetNameShowsTheDocumentNameWithAStarWhileModified)
{
    HeaderEditor editor (*core);
    auto& attributes = core->getDocumentState().getAttributes();
    auto* name = editor.getProgramNameField();
    ASSERT_NE (name, nullptr);
    // The modified flag is reached through the ProcessCoreCallback side of the core.
    auto* modified = static_cast<ProcessCoreCallback&> (*core).getModifiedFlag();
    ASSERT_NE (modified, nullptr);
    ASSERT_FALSE (modified->isModified());

    const auto initial = attributes.getName();
    EXPECT_FALSE (initial.isEmpty());
    EXPECT_EQ (name->getPresetName(), initial);

    // An edit raises the modified flag, whose broadcast updates the field.
    const auto index = firstAutomatableIndex (*core);
    ASSERT_GE (index, 0);
    ParameterReader& reader = *core;
    // Moves the value to the far side of 0.5, so the edit is a real change whatever the start
    // value is.
    editParameter (*core, index, reader.getValue (index) > 0.5f ? 0.1f : 0.9f);
    // The field updates after a broadcast rather than during the edit, so the check waits for it.
    ASSERT_TRUE (pumpUntil ([&] { return name->getPresetName() == initial + "*"; })) << name->getPresetName();

    // Renaming the document changes the field, keeping the star.
    attributes.setName ("Harbour Lights");
    ASSERT_TRUE (pumpUntil ([&] { return name->getPresetName() == "Harbour Lights*"; })) << name->getPresetName();

    // Loading a preset shows its name, unmodified.
    ASSERT_TRUE (editor.getPresetLoader().loadPreset ("[Fact]/2"));
    ASSERT_TRUE (pumpUntil ([&] { return name->getPresetName() == attributes.getName(); })) << name->getPresetName();
    EXPECT_FALSE (name->getPresetName().endsWith ("*"));
    EXPECT_NE (name->getPresetName(), "Harbour Lights");

    // The flag alone, raised from another thread, reaches the field through the status broadcaster.
    std::thread ([modified] { modified->setModified (true); }).join();
    ASSERT_TRUE (pumpUntil ([&] { return name->getPresetName() == attributes.getName() + "*"; }));
    // Clearing the flag removes the star again.
    modified->setModified (false);
    ASSERT_TRUE (pumpUntil ([&] { return name->getPresetName() == attributes.getName(); }));
}

TEST_F (EditorHeaderTest, MidiInputLightsTheLampThroughTheStatusBroadcaster)
{
    HeaderEditor editor (*core);
    auto* lamp = editor.getMidiIndicator();
    ASSERT_NE (lamp, nullptr);
    EditorWindow window (editor);

    // Prepared so that processBlock can run; released at the end of the test.
    core->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer quiet;
    // A block with no MIDI events must leave the lamp dark, even after a long pause.
    core->processBlock (buffer, quiet);
    pump (200);
    EXPECT_FALSE (lamp->isInputLit());

    juce::MidiBuffer midi;
    // A note-on at sample 10 of the 256-sample block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
    core->processBlock (buffer, midi);
    ASSERT_TRUE (pumpUntil ([&] { return lamp->isInputLit(); }));
    EXPECT_FALSE (lamp->isOutputLit());
    // The editor took the flag.
    EXPECT_FALSE (core->takeMidiInActivity());

    // Six frames later it is dark again.
    ASSERT_TRUE (pumpUntil ([&] { return ! lamp->isInputLit(); }));
    // Pairs with prepareToPlay above.
    core->releaseResources();
}

TEST_F (EditorHeaderTest, WithoutALampMidiActivityIsStillTaken)
{
    EditorBaseOptions options;
    options.showFooter = false;
    HeaderEditor editor (*core, options);
    ASSERT_EQ (editor.getMidiIndicator(), nullptr);

    core->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    core->processBlock (buffer, midi);
    pump (300);
    // Even with no footer and no lamp, the activity flag is cleared after the pause. A flag left
    // set would return true here.
    EXPECT_FALSE (core->takeMidiInActivity());
    core->releaseResources();
}

TEST_F (EditorHeaderTest, UndoAndRedoButtonsFollowTheHistoryAndActOnRealClicks)
{
    HeaderEditor editor (*core);
    EditorWindow window (editor);
    // Lets the window manager's first answers to the new window pass before the clicks.
    pump (400);
    auto* undo = editor.getUndoButton();
    auto* redo = editor.getRedoButton();
    ASSERT_NE (undo, nullptr);
    ASSERT_NE (redo, nullptr);
    EXPECT_FALSE (undo->isRedoButton());
    EXPECT_TRUE (redo->isRedoButton());
    // Undo and redo carry widget ids 1025 and 1026.
    EXPECT_EQ (undo->getWidgetId(), 1025);
    EXPECT_EQ (redo->getWidgetId(), 1026);

    UndoHandler& history = *core;
    // The undo state at startup may lag the history, so the test waits until the button matches
    // canUndo.
    ASSERT_TRUE (pumpUntil ([&] { return undo->isAvailable() == history.canUndo(); }));
    EXPECT_FALSE (redo->isAvailable());

    const auto index = firstAutomatableIndex (*core);
    ParameterReader& reader = *core;
    const auto before = reader.getValue (index);
    const auto after = before > 0.5f ? 0.1f : 0.9f;
    // The edit goes through the undo system, so undo becomes available and redo stays off.
    editParameter (*core, index, after);
    ASSERT_TRUE (pumpUntil ([&] { return undo->isAvailable(); }));
    EXPECT_FALSE (redo->isAvailable());

    // A real click on undo must put back the value from before the edit.
    clickOn (*undo);
    // The click may reach the button a frame late on a loaded display.
    pumpUntil ([&] { return std::abs (reader.getValue (index) - before) <= 1.0e-6f; });
    EXPECT_NEAR (reader.getValue (index), before, 1.0e-6f);
    ASSERT_TRUE (pumpUntil ([&] { return redo->isAvailable(); }));

    // Redo reapplies the edited value and leaves undo available with nothing left to redo.
    clickOn (*redo);
    pumpUntil ([&] { return std::abs (reader.getValue (index) - after) <= 1.0e-6f; });
    EXPECT_NEAR (reader.getValue (index), after, 1.0e-6f);
    ASSERT_TRUE (pumpUntil ([&] { return ! redo->isAvailable() && undo->isAvailable(); }));
}

TEST_F (EditorHeaderTest, HeaderButtonsSendTheirCommandsOnRealClicks)
{
    HeaderEditor editor (*core);
    EditorWindow window (editor);
    // Lets the window manager's first answers to the new window pass before the clicks.
    pump (400);

    // The preset step buttons are command widgets that send their ids to the core themselves.
    ASSERT_NE (editor.getPreviousButton(), nullptr);
    ASSERT_NE (editor.getNextButton(), nullptr);
    // The step buttons carry ids 1001 and 1002 and send them to the core directly, not through
    // sendHeaderCommand.
    EXPECT_EQ (editor.getPreviousButton()->getWidgetId(), 1001);
    EXPECT_EQ (editor.getNextButton()->getWidgetId(), 1002);
    UICommandHandler* coreHandler = core.get();
    EXPECT_EQ (editor.getPreviousButton()->getUICommandHandler(), coreHandler);
    EXPECT_EQ (editor.getNextButton()->getUICommandHandler(), coreHandler);

    CommandRecorder recorder;
    // Sending the step commands to a recorder keeps the clicks from actually loading presets. The
    // handlers are restored afterwards.
    editor.getPreviousButton()->setUICommandHandler (&recorder);
    editor.getNextButton()->setUICommandHandler (&recorder);
    clickOn (*editor.getPreviousButton());
    clickOn (*editor.getNextButton());
    // Each step click sends its id with argument 0, in click order.
    EXPECT_EQ (recorder.received, (std::vector<std::pair<int, int>> { { 1001, 0 }, { 1002, 0 } }));
    editor.getPreviousButton()->setUICommandHandler (coreHandler);
    editor.getNextButton()->setUICommandHandler (coreHandler);

    clickOn (*editor.getSaveButton());
    clickOn (*editor.getSaveAsButton());
    // Save and Save as go through sendHeaderCommand with ids 1020 and 1021.
    EXPECT_EQ (editor.sentCommands, (std::vector<int> { 1020, 1021 }));

    clickOn (*editor.getOptionsButton());
    // The options button calls showOptionsMenu, which this test editor only counts.
    EXPECT_EQ (editor.optionsMenus, 1);

    // "A/B" goes to the core, which swaps a modified document with its saved state.
    const auto index = firstAutomatableIndex (*core);
    ParameterReader& reader = *core;
    const auto saved = reader.getValue (index);
    const auto edited = saved > 0.5f ? 0.1f : 0.9f;
    editParameter (*core, index, edited);
    auto* name = editor.getProgramNameField();
    ASSERT_TRUE (pumpUntil ([&] { return name->getPresetName().endsWith ("*"); }));

    // A/B is checked only after the star shows, so the document is known to be modified. After the
    // click the parameter is back at its saved value.
    clickOn (*editor.getABButton());
    EXPECT_EQ (editor.sentCommands.back(), commands::compareAB);
    EXPECT_NEAR (reader.getValue (index), saved, 1.0e-6f);
    ASSERT_TRUE (pumpUntil ([&] { return ! name->getPresetName().endsWith ("*"); }));

    // "New" goes back to the default preset.
    clickOn (*editor.getNewButton());
    EXPECT_EQ (editor.newPresets, 1);
    EXPECT_EQ (editor.sentCommands, (std::vector<int> { 1020, 1021, commands::compareAB }));
    EXPECT_TRUE (editor.productCommands.empty());
}

TEST_F (EditorHeaderTest, TooltipsCarryTheDescriptionAndTheCurrentKeys)
{
    HeaderEditor editor (*core);
    auto& shortcuts = core->getShortcuts();

    const struct
    {
        juce::SettableTooltipClient* control;
        const char* commandId;
        const char* description;
    } table[] = {
        { editor.getNewButton(), "file--new", "Creates a new preset" },
        { editor.getPreviousButton(), "file--prev", "Loads the previous preset" },
        { editor.getProgramNameField(), "file--open",
          "The name of the currently loaded preset. Click to open a different preset." },
        { editor.getNextButton(), "file--next", "Loads the next preset" },
        { editor.getABButton(), "edit--ab", "Toggles between the current and the saved preset states" },
        { editor.getUndoButton(), "edit--undo", "Undoes the most recent change" },
        { editor.getRedoButton(), "edit--redo", "Redoes the most recent undone change" },
        { editor.getSaveButton(), "file--save", "Saves the current preset with the same details" },
        { editor.getSaveAsButton(), "file--save-as", "Saves the current preset with different details" },
        { editor.getOptionsButton(), "menu--options", "Show the options" },
    };

    for (const auto& row : table)
    {
        ASSERT_NE (row.control, nullptr) << row.commandId;
        const auto tip = row.control->getTooltip();
        EXPECT_TRUE (tip.startsWith (row.description)) << row.commandId << ": " << tip;
        // Each tooltip must match makeTooltip exactly, which builds it from the description, the
        // shortcut set and the command id.
        EXPECT_EQ (tip, keyboard::makeTooltip (row.description, shortcuts, row.commandId)) << row.commandId;

        // Only commands that have keys assigned get key text at the end.
        if (shortcuts.getNumKeys (row.commandId) > 0)
        {
            EXPECT_TRUE (tip.endsWith (shortcuts.getKeyText (row.commandId))) << row.commandId << ": " << tip;
        }
    }

    // The previous preset command has a key by default; a new key shows in the tooltip at once.
    ASSERT_GT (shortcuts.getNumKeys ("file--prev"), 0);
    const juce::KeyPress extra ('p', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    // A new key followed by sendChange updates the tooltip with no pumping, so the update happens
    // within the change call.
    shortcuts.addKey ("file--prev", extra);
    shortcuts.sendChange();
    EXPECT_TRUE (editor.getPreviousButton()->getTooltip().endsWith (shortcuts.getKeyText ("file--prev")));
    EXPECT_TRUE (shortcuts.getKeyText ("file--prev").contains (extra.getTextDescription().toUpperCase()))
        << shortcuts.getKeyText ("file--prev");

    // With no keys left, the tooltip is just the description.
    shortcuts.clearKeys ("file--next");
    shortcuts.sendChange();
    EXPECT_EQ (editor.getNextButton()->getTooltip(), "Loads the next preset");
    // Puts back the default keys and removes the extra one, so the next-button tooltip ends with
    // its key text again.
    shortcuts.resetToDefault ("file--next");
    shortcuts.removeKey ("file--prev", extra);
    shortcuts.sendChange();
    EXPECT_TRUE (editor.getNextButton()->getTooltip().endsWith (shortcuts.getKeyText ("file--next")));
}

TEST_F (EditorHeaderTest, TabbingFollowsTheHeaderFocusOrder)
{
    HeaderEditor editor (*core);
    const struct
    {
        // Explicit focus orders 1 to 9 follow the row from left to right; options gets 1000 so it
        // comes after every other control.
        juce::Component* component;
        int order;
    } table[] = {
        { editor.getNewButton(), 1 },        { editor.getPreviousButton(), 2 }, { editor.getProgramNameField(), 3 },
        { editor.getNextButton(), 4 },       { editor.getUndoButton(), 5 },     { editor.getRedoButton(), 6 },
        { editor.getABButton(), 7 },         { editor.getSaveButton(), 8 },     { editor.getSaveAsButton(), 9 },
        { editor.getOptionsButton(), 1000 },
    };

    for (const auto& row : table)
    {
        ASSERT_NE (row.component, nullptr);
        EXPECT_EQ (row.component->getExplicitFocusOrder(), row.order);
    }

    // The header's traverser visits the name field, then next, then undo; options come last.
    auto traverser = editor.getHeader()->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    EXPECT_EQ (traverser->getNextComponent (editor.getProgramNameField()), editor.getNextButton());
    EXPECT_EQ (traverser->getNextComponent (editor.getNextButton()), editor.getUndoButton());
    const auto all = traverser->getAllComponents (editor.getHeader());
    ASSERT_FALSE (all.empty());
    EXPECT_EQ (all.back(), editor.getOptionsButton());
}

TEST_F (EditorHeaderTest, TextButtonsDrawTheirTextInThePaletteColourOfTheirState)
{
    TopMenuButton button ("Save");
    EXPECT_EQ (button.getText(), "Save");
    // The font height is 14.5 raised by one 13th of an octave: 14.5 * 2^(1/13), about 15.29.
    EXPECT_NEAR (button.getFont().getHeight(), 14.5f * std::pow (2.0f, 1.0f / 13.0f), 0.01f);

    const juce::Colour background (0xff1b1b23);
    button.setBounds (0, 0, 40, 22);
    const auto drawn = [&] {
        return render (40, 22, [&] (juce::Graphics& g) {
            g.fillAll (background);
            button.paint (g);
        });
    };

    const struct
    {
        // Normal text uses palette colour 5; hover and pressed both use colour 6.
        brel::Button::State state;
        unsigned paletteIndex;
    } table[] = { { brel::Button::normal, 5 }, { brel::Button::over, 6 }, { brel::Button::down, 6 } };

    for (const auto& row : table)
    {
        button.setState (row.state);
        EXPECT_EQ (button.getTextColour(), theme::colour (row.paletteIndex)) << row.state;
        const auto image = drawn();
        // The text is drawn centred: inked pixels on both halves, none at the far edges.
        EXPECT_GT (countNear (image, button.getTextColour(), { 0, 0, 20, 22 }, 8), 3) << row.state;
        EXPECT_GT (countNear (image, button.getTextColour(), { 20, 0, 20, 22 }, 8), 3) << row.state;
        // Both 2-pixel edge columns must be pure background, 2 * 22 = 44 pixels, showing the text
        // stays clear of the sides.
        EXPECT_EQ (countNear (image, background, { 0, 0, 2, 22 }, 2), 2 * 22) << row.state;
        EXPECT_EQ (countNear (image, background, { 38, 0, 2, 22 }, 2), 2 * 22) << row.state;
        // No focus bar without keyboard focus.
        EXPECT_EQ (countNear (image, theme::colour (3), { 0, 20, 40, 1 }, 8), 0) << row.state;
    }
}

TEST_F (EditorHeaderTest, TextButtonsShowTheirWholeTextInsideTheirBounds)
{
    HeaderEditor editor (*core);
    const juce::Colour background (0xff1b1b23);
    // A 20-pixel margin on each side lets any ink drawn past the button's bounds show up in the
    // image.
    constexpr int margin = 20;

    for (auto* button :
         { editor.getNewButton(), editor.getABButton(), editor.getSaveButton(), editor.getSaveAsButton() })
    {
        ASSERT_NE (button, nullptr);
        const auto text = button->getText();
        SCOPED_TRACE (text);
        const int width = button->getWidth();
        const int height = button->getHeight();
        // Drawn with room on both sides, so that text running past the bounds would show.
        const auto image = render (width + 2 * margin, height, [&] (juce::Graphics& g) {
            g.fillAll (background);
            g.setOrigin (margin, 0);
            button->paint (g);
        });
        const auto ink = boundsNotOfColour (image, background);
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getX(), margin);
        EXPECT_LE (ink.getRight(), margin + width);
        // A dropped last glyph ("A/" for "A/B") leaves the ink well short of the text's width.
        const auto wanted = std::min (button->getFont().getStringWidthFloat (text), static_cast<float> (width));
        EXPECT_GE (static_cast<float> (ink.getWidth()), wanted - 3.0f)
            << ink.getWidth() << " of " << button->getFont().getStringWidthFloat (text);
    }
}

TEST_F (EditorHeaderTest, TabFocusUnderlinesATextButton)
{
    HeaderEditor editor (*core);
    EditorWindow window (editor);
    auto* newButton = editor.getNewButton();
    auto* abButton = editor.getABButton();
    // Tab from redo (order 6) should land on A/B (order 7).
    ASSERT_TRUE (focus (*editor.getRedoButton()));

    // Tab from redo reaches "A/B", which shows the focus as a bar under its text.
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (pumpUntil ([&] { return abButton->hasKeyboardFocus (false); }));
    EXPECT_TRUE (abButton->isShowingFocus());
    EXPECT_FALSE (newButton->isShowingFocus());

    // Counts focus-colour pixels in the row two pixels above the button's bottom, where the focus
    // bar is drawn.
    const auto bar = [] (brel::Button& b) {
        const auto image = b.createComponentSnapshot (b.getLocalBounds(), false, 1.0f);
        return countNear (image, theme::colour (3), { 0, b.getHeight() - 2, b.getWidth(), 1 }, 16);
    };
    const auto textWidth = juce::roundToInt (editor.getABButton()->getFont().getStringWidthFloat ("A/B"));
    // The bar spans the text, so its length is about the width of "A/B", within 2 pixels.
    EXPECT_NEAR (bar (*abButton), textWidth, 2);
    EXPECT_EQ (bar (*newButton), 0);
}

TEST_F (EditorHeaderTest, HeaderIsDrawnInItsColourWithAccentLineAndShadowAsConfigured)
{
    const juce::Colour fill (0xff1b1b23), accent (0xff1a9dc8), background (0xffd8d8d8);
    const struct
    {
        bool accentLine;
        bool shadow;
    } table[] = { { false, true }, { true, true }, { false, false } };

    for (const auto& row : table)
    {
        EditorBaseOptions options;
        options.headerShadow = row.shadow;
        options.withHeaderAccentLine (row.accentLine);
        HeaderEditor editor (*core, options);
        EditorWindow window (editor);
        const auto label = juce::String (row.accentLine ? "accent" : "plain") + (row.shadow ? ", shadow" : "");

        // A column clear of every header control.
        const int x = 700;
        // The window is drawn after it opens, so the screen is read again until the fill shows at
        // row 10.
        juce::Image screen;
        ASSERT_TRUE (pumpUntil ([&] {
            screen = readScreen (editor);
            return screen.isValid() && near (screen.getPixelAt (x, 10), fill);
        })) << label;

        EXPECT_TRUE (near (screen.getPixelAt (x, 2), fill)) << label;
        EXPECT_TRUE (near (screen.getPixelAt (x, 27), fill)) << label;
        // Row 29 is the header's last row (height 30); the accent line uses it when enabled,
        // otherwise the fill continues there.
        EXPECT_TRUE (near (screen.getPixelAt (x, 29), row.accentLine ? accent : fill))
            << label << ": " << screen.getPixelAt (x, 29).toDisplayString (true);

        // Below the header: the body's background, darkened near the edge while the header casts
        // its shadow.
        EXPECT_TRUE (near (screen.getPixelAt (x, 200), background)) << label;
        // Row 31 is just below the header. With the shadow it must be clearly darker than the
        // body's background; without it, the background itself.
        const auto underEdge = screen.getPixelAt (x, 31);
        if (row.shadow)
        {
            EXPECT_LT (underEdge.getBrightness(), background.getBrightness() - 0.02f)
                << label << ": " << underEdge.toDisplayString (true);
        }
        else
        {
            EXPECT_TRUE (near (underEdge, background)) << label << ": " << underEdge.toDisplayString (true);
        }
    }
}

TEST_F (EditorHeaderTest, HeaderIconsAreRecolouredPerState)
{
    HeaderEditor editor (*core);
    // Counts pixels close to the colour in a 64-pixel render on black. It returns -1 for a missing
    // drawable, so the greater-than-20 checks fail instead of crashing.
    const auto inks = [] (const juce::Drawable* drawable, juce::Colour colour) {
        if (drawable == nullptr)
            return -1;
        const auto image = render (64, 64, [drawable] (juce::Graphics& g) {
            g.fillAll (juce::Colours::black);
            drawable->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
        });
        return countNear (image, colour, image.getBounds(), 1);
    };

    const juce::Colour resting (0xffd8d8d8), dim (0xffc8c8c8), dimmer (0xffc0c0c0);

    // The step buttons use the dim shade when pressed and the dimmer shade on hover.
    for (auto* step : { editor.getPreviousButton(), editor.getNextButton() })
    {
        ASSERT_NE (step, nullptr);
        const auto& pictures = step->getDrawables();
        EXPECT_GT (inks (pictures.normal.get(), resting), 20);
        EXPECT_GT (inks (pictures.down.get(), dim), 20);
        EXPECT_GT (inks (pictures.over.get(), dimmer), 20);
        // Anti-aliased edges blend into other shades; the body of the icon does not.
        EXPECT_LT (inks (pictures.normal.get(), dimmer) * 10, inks (pictures.normal.get(), resting));
    }

    // The options button has a 3-unit inset and the opposite mapping: dim on hover and dimmer when
    // pressed.
    auto* options = editor.getOptionsButton();
    ASSERT_NE (options, nullptr);
    EXPECT_FLOAT_EQ (options->getInset(), 3.0f);
    EXPECT_GT (inks (options->getDrawable (brel::Button::normal), resting), 20);
    EXPECT_GT (inks (options->getDrawable (brel::Button::over), dim), 20);
    EXPECT_GT (inks (options->getDrawable (brel::Button::down), dimmer), 20);
    EXPECT_LT (inks (options->getDrawable (brel::Button::normal), dim) * 10,
               inks (options->getDrawable (brel::Button::normal), resting));
}
