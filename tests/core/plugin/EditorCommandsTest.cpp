/*
 * Checks how the core routes editor commands, using a fake editor that is both an overlay host and
 * a command handler, built through the core's editor factory. Commands the core handles itself
 * first close the editor's overlays and never reach its handler. Other commands pass to the
 * handler, whose answer becomes the core's. In a VST3 wrapper the learn commands pass through as
 * well, and an editor of neither kind takes no commands.
 */
#include "core/interfaces/OverlayHost.h"
#include "core/interfaces/UICommandHandler.h"
#include "core/midi/MidiMappings.h"
#include "core/undo/AbstractAction.h"
#include "tests/core/plugin/TestCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace core_testing;

namespace
{
/** An editor frame as the core sees it: overlays to close and commands to take. */
class FakeEditor final : public juce::AudioProcessorEditor, public OverlayHost, public UICommandHandler
{
public:
    explicit FakeEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}

    void closeOverlay() override { ++overlaysClosed; }
    bool handleCommand (int commandId, int argument) override
    {
        commands.push_back ({ commandId, argument });
        // Answers false only for command 9999, so a test can see the handler's result come back
        // through the core.
        return commandId != 9999;
    }

    int overlaysClosed = 0;
    std::vector<std::pair<int, int>> commands;
};

/** A plain editor that is neither. */
class OtherEditor final : public juce::AudioProcessorEditor
{
public:
    explicit OtherEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};

class NoOpAction final : public AbstractAction
{
public:
    bool perform() override { return true; }
    bool undo() override { return true; }
};

class EditorCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_unique<TestCore>();
        core->makeEditor = [] (TestCore& c) { return new FakeEditor (c); };
        // The fixture owns the editor the core created, and TearDown destroys it before the core
        // it refers to.
        editor.reset (dynamic_cast<FakeEditor*> (core->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        core.reset();
    }

    std::unique_ptr<TestCore> core;
    std::unique_ptr<FakeEditor> editor;
};
} // namespace

TEST_F (EditorCommandsTest, OtherCommandsGoToTheEditor)
{
    EXPECT_TRUE (core->handleCommand (1234, 7));
    EXPECT_FALSE (core->handleCommand (9999, 0));
    ASSERT_EQ (editor->commands.size(), 2u);
    EXPECT_EQ (editor->commands[0], std::make_pair (1234, 7));
    EXPECT_EQ (editor->overlaysClosed, 0) << "commands the core does not handle leave overlays alone";
}

TEST_F (EditorCommandsTest, CoreCommandsCloseOverlaysFirst)
{
    EXPECT_TRUE (core->handleCommand (commands::midiLearnOn, 0));
    EXPECT_TRUE (core->getMidiMappings()->isLearning());
    EXPECT_TRUE (core->handleCommand (commands::midiLearnOff, 0));
    EXPECT_FALSE (core->getMidiMappings()->isLearning());
    EXPECT_TRUE (core->handleCommand (commands::compareAB, 0));
    // Each of the three core commands closes the overlay once, and none reaches the editor's
    // handler.
    EXPECT_EQ (editor->overlaysClosed, 3);
    EXPECT_TRUE (editor->commands.empty());

    core->performAction (std::make_shared<NoOpAction>(), false);
    core->undo();
    core->redo();
    // The action, undo and redo together add two closes, taking the count from 3 to 5.
    EXPECT_EQ (editor->overlaysClosed, 5);
}

TEST (EditorCommandsVst3Test, LearnCommandsFallThroughToTheEditor)
{
    // The wrapper type applies to the next processor built, so it is set only for this core and
    // put back at once.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto core = std::make_unique<TestCore>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    core->makeEditor = [] (TestCore& c) { return new FakeEditor (c); };
    std::unique_ptr<FakeEditor> editor (dynamic_cast<FakeEditor*> (core->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);

    EXPECT_TRUE (core->handleCommand (commands::midiLearnOn, 3));
    ASSERT_EQ (editor->commands.size(), 1u);
    EXPECT_EQ (editor->commands[0], std::make_pair (commands::midiLearnOn, 3));
    // The overlay is still closed once, but learning does not start in the core.
    EXPECT_EQ (editor->overlaysClosed, 1);
    EXPECT_FALSE (core->getMidiMappings()->isLearning());
    editor.reset();
}

TEST (EditorCommandsOtherEditorTest, AnotherKindOfEditorTakesNoCommands)
{
    auto core = std::make_unique<TestCore>();
    core->makeEditor = [] (TestCore& c) { return new OtherEditor (c); };
    std::unique_ptr<juce::AudioProcessorEditor> editor (core->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // With no command handler in the editor, an unhandled command returns false, while a core
    // command still succeeds.
    EXPECT_FALSE (core->handleCommand (1234, 0));
    EXPECT_TRUE (core->handleCommand (commands::compareAB, 0));
    editor.reset();
}
