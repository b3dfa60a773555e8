/*
 * Drives the editor with real X11 key events through the xinput helpers, plus direct keyPressed
 * calls where the window manager would take the keys, and checks which shortcuts send header
 * commands, start a new preset, reset the size, reach the undo history, toggle MIDI learn, are
 * swallowed, or are ignored while a mouse button is held. KeyEditor records each header command
 * before forwarding it, and counts new presets instead of making them. SetUp shows the editor in
 * an 862x645 window, focuses it and sends a lone Shift, and press refocuses the native window
 * before every key.
 */
#include "core/midi/MidiMappings.h"
#include "core/plugin/PluginCore.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/ParamChangeAction.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include "tests/editor/commands_frame/XInput.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace editortest;

namespace
{
/** An editor that records the commands it sends to the core and the new presets it starts. */
class KeyEditor : public EditorBase
{
public:
    // The product hook handles nothing and parameter or document changes are ignored, so only the
    // frame's own key handling is tested.
    explicit KeyEditor (PluginCore& core) : EditorBase (core, nullptr, {}) { restoreUiScale(); }
    ~KeyEditor() override { stopFrameTimer(); }

    bool handleProductCommand (int, int) override { return false; }
    void onParameterChanged (int, float) override {}
    void onDocumentChanged() override {}

    // Records the id, then forwards it so the command still acts on the core, as the MIDI learn
    // test needs.
    bool sendHeaderCommand (int commandId) override
    {
        sent.push_back (commandId);
        return EditorBase::sendHeaderCommand (commandId);
    }

    void newPreset() override { ++newPresets; }

    std::vector<int> sent;
    int newPresets = 0;
};

using KeySym = unsigned long;

class EditorKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = makeProcessor();
        ASSERT_NE (core, nullptr);
        editor = std::make_unique<KeyEditor> (*core);
        shown = std::make_unique<ShownWindow> (*editor, 862, 645);
        ASSERT_TRUE (focus (*editor));
        // The server's input focus follows the window manager's activation a little later, and
        // the first key event of a new window can be lost on the way: a lone Shift goes first.
        ASSERT_TRUE (xinput::focusWindow (editor->getPeer()->getNativeHandle()));
        pump (100);
        ASSERT_TRUE (xinput::pressKey (XK_Shift_L));
        pump (200);
    }

    void TearDown() override
    {
        dismissModalComponents();
        shown.reset();
        editor.reset();
        core.reset();
    }

    /** Presses the key and waits until the editor saw something happen, or a short while. */
    void press (KeySym key, std::vector<KeySym> modifiers = {})
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (xinput::focusWindow (peer->getNativeHandle()));
        pump (30);
        ASSERT_TRUE (focus (*editor));
        ASSERT_TRUE (xinput::pressKey (key, modifiers));
        pump (150);
    }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<KeyEditor> editor;
    std::unique_ptr<ShownWindow> shown;
};
} // namespace

TEST_F (EditorKeysTest, CommandKeysSendTheirCommands)
{
    struct Row
    {
        KeySym key;
        std::vector<KeySym> modifiers;
        int command;
    };
    const Row rows[] = {
        { XK_s, { XK_Control_L, XK_Shift_L }, EditorBase::saveAsCommand },
        { XK_s, { XK_Control_L }, EditorBase::saveCommand },
        { XK_o, { XK_Control_L }, EditorBase::browsePresetsCommand },
        { XK_comma, { XK_Control_L }, EditorBase::preferencesCommand },
    };

    for (const auto& row : rows)
    {
        editor->sent.clear();
        // A previous row may have opened a dialog, such as preferences, that would take the next
        // key.
        dismissModalComponents();
        ASSERT_TRUE (focus (*editor));
        press (row.key, row.modifiers);
        ASSERT_FALSE (editor->sent.empty()) << row.command;
        // Only the first command sent is checked; the key may lead to more.
        EXPECT_EQ (editor->sent.front(), row.command);
    }
}

TEST_F (EditorKeysTest, ShiftAltKeys)
{
    // Shift+Alt keys belong to the window manager under test (it moves windows between
    // desktops), so these go straight to the editor as its window would pass them on.
    using juce::KeyPress;
    using juce::ModifierKeys;
    const auto mods = ModifierKeys (ModifierKeys::shiftModifier | ModifierKeys::altModifier);

    EXPECT_TRUE (editor->keyPressed (KeyPress (KeyPress::leftKey, mods, 0)));
    EXPECT_TRUE (editor->keyPressed (KeyPress (KeyPress::rightKey, mods, 0)));
    EXPECT_TRUE (editor->keyPressed (KeyPress ('a', mods, 0)));
    // Right arrow without modifiers is not handled and sends nothing.
    EXPECT_FALSE (editor->keyPressed (KeyPress (KeyPress::rightKey)));
    EXPECT_EQ (editor->sent,
               (std::vector<int> { EditorBase::previousPresetCommand, EditorBase::nextPresetCommand,
                                   EditorBase::compareCommand }));
}

TEST_F (EditorKeysTest, NewAndResetSizeActDirectly)
{
    // Ctrl+N calls newPreset directly rather than sending a header command.
    press (XK_n, { XK_Control_L });
    EXPECT_EQ (editor->newPresets, 1);
    EXPECT_TRUE (editor->sent.empty());

    // After scaling to 1.5, Ctrl+Shift+R brings the scale back to 1.0 and the editor back to
    // 862x645.
    editor->setUiScale (1.5);
    ASSERT_TRUE (focus (*editor));
    press (XK_r, { XK_Control_L, XK_Shift_L });
    EXPECT_DOUBLE_EQ (editor->getUiScale(), 1.0);
    EXPECT_EQ (editor->getWidth(), 862);
    EXPECT_EQ (editor->getHeight(), 645);
}

TEST_F (EditorKeysTest, UndoAndRedoKeysReachTheHistory)
{
    ParameterReader& reader = *core;
    ParameterChanger& changer = *core;
    ActionHandler& actions = *core;
    ASSERT_GT (reader.getNumParameters(), 0);

    const float before = reader.getValue (0);
    // The new value is far from the old: a value below 0.5 goes to 0.9, otherwise to 0.1.
    const float after = before < 0.5f ? 0.9f : 0.1f;
    actions.performAction (makeParamChangeAction (changer, 0, before, after), false);
    ASSERT_FLOAT_EQ (reader.getValue (0), after);

    press (XK_z, { XK_Control_L });
    EXPECT_FLOAT_EQ (reader.getValue (0), before);

    press (XK_y, { XK_Control_L });
    EXPECT_FLOAT_EQ (reader.getValue (0), after);

    // Ctrl+Z undoes and Ctrl+Shift+Z redoes, so the value ends at after again.
    press (XK_z, { XK_Control_L });
    press (XK_z, { XK_Control_L, XK_Shift_L });
    EXPECT_FLOAT_EQ (reader.getValue (0), after);
    // Undo and redo keys go to the history directly, never as header commands.
    EXPECT_TRUE (editor->sent.empty());
}

TEST_F (EditorKeysTest, MidiLearnKeyFollowsTheLearnState)
{
    press (XK_m, { XK_Control_L });

    // Without MIDI learn the key sends nothing and the test ends there.
    if (! core->isMidiLearnEnabled())
    {
        EXPECT_TRUE (editor->sent.empty());
        return;
    }

    ASSERT_EQ (editor->sent.size(), 1u);
    EXPECT_EQ (editor->sent[0], EditorBase::startMidiLearnCommand);
    ASSERT_NE (core->getMidiMappings(), nullptr);
    EXPECT_TRUE (core->getMidiMappings()->isLearning());

    // A second Ctrl+M stops learning again.
    press (XK_m, { XK_Control_L });
    ASSERT_EQ (editor->sent.size(), 2u);
    EXPECT_EQ (editor->sent[1], EditorBase::stopMidiLearnCommand);
    EXPECT_FALSE (core->getMidiMappings()->isLearning());
}

TEST_F (EditorKeysTest, DeleteAndBackspaceAreSwallowedOnlyWithoutModifiers)
{
    // Straight through keyPressed, as a parent would pass the key on, to see the answer.
    struct Row
    {
        juce::KeyPress key;
        bool handled;
    };
    // Delete and backspace are swallowed only when bare; with Ctrl or Alt, and for other keys, the
    // editor declines them.
    const Row rows[] = {
        { juce::KeyPress (juce::KeyPress::deleteKey), true },
        { juce::KeyPress (juce::KeyPress::backspaceKey), true },
        { juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress ('x'), false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (editor->keyPressed (row.key), row.handled) << row.key.getTextDescription();

    EXPECT_TRUE (editor->sent.empty());
}

TEST_F (EditorKeysTest, KeysAreIgnoredWhileAMouseButtonIsHeld)
{
    const auto centre = editor->getScreenBounds().getCentre();
    // Holds the real left button down at the editor's centre so a mouse drag is in progress.
    ASSERT_TRUE (xinput::setLeftButton (centre.x, centre.y, true));
    pumpUntil ([] { return juce::Desktop::getInstance().getNumDraggingMouseSources() > 0; });

    const bool draggingSeen = juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
    // Checked only if the drag was seen; failure is reported after the release below, so the
    // button is never left held.
    if (draggingSeen)
    {
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_TRUE (editor->sent.empty());
    }

    ASSERT_TRUE (xinput::setLeftButton (centre.x, centre.y, false));
    pumpUntil ([] { return juce::Desktop::getInstance().getNumDraggingMouseSources() == 0; });
    EXPECT_TRUE (draggingSeen);
    // With the button released, a bare delete is handled again.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}
