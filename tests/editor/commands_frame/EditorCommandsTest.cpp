/*
 * Tests how EditorBase::handleCommand routes command ids: ids the frame does not handle reach the
 * TestEditor's product hook, which records them in commands; dialog commands are passed there
 * instead while another modal component is active; the about, preferences and partset-save
 * commands open modal dialogs; and the manual and web-site commands hand a target to a launcher
 * that RecordingLauncher replaces. Each test builds a processor, editor and window in SetUp and
 * destroys them in reverse order in TearDown, after dismissing any dialog left open.
 */
#include "core/plugin/PluginCore.h"
#include "core/presets/DocumentState.h"
#include "core/presets/PresetAttributes.h"
#include "editor/dialogs/AboutDialogComponent.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace editortest;

namespace
{
/** Records what the editor asks the desktop to open instead of opening it. */
struct RecordingLauncher
{
    // Installs a launcher that only records the target and reports success, so nothing opens on
    // the desktop.
    RecordingLauncher()
    {
        EditorBase::setLauncher ([this] (const juce::String& target) {
            targets.add (target);
            return true;
        });
    }
    // Resets to the empty launcher so later commands do not call into this destroyed object.
    ~RecordingLauncher() { EditorBase::setLauncher ({}); }

    juce::StringArray targets;
};

class EditorCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = makeProcessor();
        ASSERT_NE (core, nullptr);
        editor = std::make_unique<TestEditor> (*core);
        window = std::make_unique<EditorWindow> (*editor);
        pump (50);
    }

    // Open dialogs are dismissed and pumped away first, then the window, editor and core go in the
    // reverse of their creation.
    void TearDown() override
    {
        dismissModalComponents();
        pump (50);
        window.reset();
        editor.reset();
        core.reset();
    }

    int modalCount() const { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<TestEditor> editor;
    std::unique_ptr<EditorWindow> window;
};

/** A component that blocks the frame's dialog commands while it is modal. */
struct ModalBlocker : juce::Component
{
    // Added to the desktop as its own window so it can enter the modal state; false means it does
    // not take keyboard focus.
    ModalBlocker()
    {
        setSize (10, 10);
        addToDesktop (0);
        setVisible (true);
        enterModalState (false);
    }
    // Leaves the modal state when destroyed, so the modal count drops again.
    ~ModalBlocker() override { exitModalState (0); }
};
} // namespace

TEST_F (EditorCommandsTest, CommandsTheProductHandles)
{
    // Ids the frame does not know, and 0 from a dismissed menu, reach the product hook unchanged.
    for (int id : { 0, 1000, 1003, 1025, 4242 })
    {
        editor->commands.clear();
        // The test editor's hook answers true: its answer is what the frame returns.
        EXPECT_TRUE (editor->handleCommand (id, 7)) << id;
        ASSERT_EQ (editor->commands.size(), 1u) << id;
        EXPECT_EQ (editor->commands[0], id);
    }

    editor->commands.clear();
    editor->handleCommand (EditorBase::programChangeListCommand, 0);
    // The program-change-list command reaches the product hook only when MIDI program change is
    // disabled.
    EXPECT_EQ (editor->commands.size(), core->isMidiProgramChangeEnabled() ? 0u : 1u);
}

TEST_F (EditorCommandsTest, DialogCommandsAreRefusedWhileAModalComponentIsActive)
{
    RecordingLauncher launcher;
    ModalBlocker blocker;
    ASSERT_GT (modalCount(), 0);

    struct Row
    {
        int id;
        bool refused;
    };
    // Refused commands are handed to the product hook and open no modal; the manual and web-site
    // commands still work and go through the launcher, which is why two targets are expected at
    // the end.
    const Row rows[] = {
        { EditorBase::preferencesCommand, true },   { EditorBase::aboutCommand, true },
        { EditorBase::browsePresetsCommand, true }, { EditorBase::saveAsCommand, true },
        { EditorBase::openPartsetCommand, true },   { EditorBase::savePartsetCommand, true },
        { EditorBase::manualCommand, false },       { EditorBase::webSiteCommand, false },
    };

    for (const auto& row : rows)
    {
        editor->commands.clear();
        const int modalsBefore = modalCount();
        const bool handled = editor->handleCommand (row.id, 1);
        // Gives any dialog opened asynchronously the chance to appear before the modal count is
        // compared.
        pump (20);

        if (row.refused)
        {
            EXPECT_TRUE (handled) << row.id;
            ASSERT_EQ (editor->commands.size(), 1u) << row.id;
            EXPECT_EQ (editor->commands[0], row.id);
            EXPECT_EQ (modalCount(), modalsBefore) << row.id;
        }
        else
        {
            EXPECT_TRUE (handled) << row.id;
            EXPECT_TRUE (editor->commands.empty()) << row.id;
        }
    }

    EXPECT_EQ (launcher.targets.size(), 2);
}

TEST_F (EditorCommandsTest, AboutPreferencesAndPartsetSaveOpenModalDialogs)
{
    for (int id : { EditorBase::aboutCommand, EditorBase::preferencesCommand, EditorBase::savePartsetCommand })
    {
        ASSERT_EQ (modalCount(), 0) << id;
        editor->commands.clear();
        EXPECT_TRUE (editor->handleCommand (id, 0)) << id;
        // Dialogs may open after handleCommand returns, so the test waits for the modal count to
        // rise.
        EXPECT_TRUE (pumpUntil ([this] { return modalCount() > 0; })) << id;
        EXPECT_TRUE (editor->commands.empty()) << id;
        dismissModalComponents();
        EXPECT_TRUE (pumpUntil ([this] { return modalCount() == 0; })) << id;
    }
}

TEST_F (EditorCommandsTest, ManualAndWebSiteGoThroughTheLauncher)
{
    RecordingLauncher launcher;

    EXPECT_TRUE (editor->handleCommand (EditorBase::webSiteCommand, 0));
    ASSERT_EQ (launcher.targets.size(), 1);
    EXPECT_EQ (launcher.targets[0], about::defaultWebsite);

    // A value stored under the web-site key replaces the default target.
    settingsOf (*core).setValue (about::websiteKey, "https://maker.invalid/pellin");
    EXPECT_TRUE (editor->handleCommand (EditorBase::webSiteCommand, 0));
    ASSERT_EQ (launcher.targets.size(), 2);
    EXPECT_EQ (launcher.targets[1], "https://maker.invalid/pellin");

    // No manual in the test home or the system's documentation: the web site stands in.
    const auto locations = EditorBase::getManualLocations();
    ASSERT_EQ (locations.size(), 3);
    for (const auto& location : locations)
        ASSERT_FALSE (location.exists()) << location.getFullPathName();
    // With none of the three manual locations present, the manual command opens the web site
    // instead.
    EXPECT_TRUE (editor->handleCommand (EditorBase::manualCommand, 0));
    ASSERT_EQ (launcher.targets.size(), 3);
    EXPECT_EQ (launcher.targets[2], "https://maker.invalid/pellin");

    // The user's own documentation folder, below the data home of the test.
    const auto userManual = locations.getFirst();
    // The "-" default makes the second test fail when XDG_DATA_HOME is unset, since no full path
    // begins with "-".
    EXPECT_TRUE (
        userManual.getFullPathName().startsWith (
            juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()) ||
        userManual.getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", "-")));
    // Once the first location exists, the manual command opens that path instead of the web site.
    ASSERT_TRUE (userManual.create().wasOk());
    EXPECT_TRUE (editor->handleCommand (EditorBase::manualCommand, 0));
    ASSERT_EQ (launcher.targets.size(), 4);
    EXPECT_EQ (launcher.targets[3], userManual.getFullPathName());
    // Removes the folder two levels above the created one so later runs find no manual again.
    EXPECT_TRUE (userManual.getParentDirectory().getParentDirectory().deleteRecursively());
    EXPECT_TRUE (editor->commands.empty());
}

TEST_F (EditorCommandsTest, SaveOfAPresetThatIsNotAUserFileFallsBackToSaveAs)
{
    // A new document has no user preset file behind it: saving means choosing new details, which
    // is the preset manager's job, so the command is not handled here and not passed on either.
    core->getDocumentState().getAttributes().setPath ("[Fact]/1");
    EXPECT_FALSE (editor->handleCommand (EditorBase::saveCommand, 0));
    EXPECT_TRUE (editor->commands.empty());
    EXPECT_EQ (modalCount(), 0);
}

TEST_F (EditorCommandsTest, PresetStepsCloseTheOverlayAndDialogsFirst)
{
    for (int id : { EditorBase::previousPresetCommand, EditorBase::nextPresetCommand })
    {
        // An overlay replaces the body as the shown content before each preset step.
        editor->showOverlay (std::make_shared<juce::Component>());
        ASSERT_NE (editor->getContent().getShown(), &editor->getContent().getBody());
        editor->commands.clear();

        EXPECT_TRUE (editor->handleCommand (id, 0)) << id;
        // The step brings the body back and is handled by the frame, not the product hook.
        EXPECT_EQ (editor->getContent().getShown(), &editor->getContent().getBody()) << id;
        EXPECT_TRUE (editor->commands.empty()) << id;
    }
}
