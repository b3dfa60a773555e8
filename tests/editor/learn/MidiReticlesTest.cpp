/*
 * Exercises MidiReticles, which adds a Reticle child over each control of a panel for MIDI learn,
 * and the reticles themselves. Each test creates a plugin core, resets its shared MIDI mappings
 * and builds a manager over a PerFrame ticker, the core, its shortcuts and a learn colour. The
 * tests drive the mappings, learn commands, real mouse clicks through the window peer and key
 * presses. They then check visibility, the learn target, spinner and delete button, tooltips and
 * labels, undo cursor steps and rendered pixels. Frames advance only when a test calls
 * perFrame.callListeners, so pulse and spinner states are exact.
 */
#include "editor/learn/MidiReticles.h"

#include "core/interfaces/UICommandHandler.h"
#include "core/plugin/PluginCore.h"
#include "core/undo/UndoHistory.h"
#include "core/util/ModifiedFlag.h"
#include "storage/packages/FontHolder.h"
#include "tests/toolkit/GuiTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Factory of the plugin under test; each SetUp takes ownership of a new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using Reticle = MidiReticles::MidiReticle;
using Mapping = MidiMappings::Mapping;

// The learn colour is given to the manager, the green background lets painting tests tell
// unpainted pixels apart, and labelColour is the label ink the tests look for.
const juce::Colour learnColour { 0xff1976d2 };
const juce::Colour background { 0xff00ff00 };
const juce::Colour labelColour { 0xfff0f0f0 };

/** The component the reticles are added to; it owns every child, as an editor panel does, and
    counts its paints so that a test sees whether a reticle asked for a repaint. */
struct Panel : juce::Component
{
    // Deletes the controls and reticles added as raw children, since addChildComponent does not
    // take ownership of them.
    ~Panel() override { deleteAllChildren(); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    // Adds a raw child control with the given bounds; passing false leaves it hidden, so its
    // reticle must stay hidden while learning.
    juce::Component* addControl (juce::Rectangle<int> bounds, bool visible = true)
    {
        auto* control = new juce::Component();
        addChildComponent (control);
        control->setBounds (bounds);
        control->setVisible (visible);
        return control;
    }

    int paints = 0;
};

// The semibold typeface at getFontSize (-3), the font the tests measure reticle labels with.
juce::Font labelFont() { return FontHolder::getInstance()->getSemiboldTypeface().withHeight (getFontSize (-3)); }

/** The outline colour of the learn target after this many frames. */
juce::Colour pulseColour (juce::Colour c, int frames)
{
    // u runs from 0 to 1 over each 40 frames, and the brightening 3 * min (u, 1 - u) forms a
    // triangle that peaks mid-cycle. Frames 0 and 39 give 0, frames 19 and 20 both give 3 * 19 /
    // 39 ≈ 1.46, and frame 40 starts over at 0.
    const auto u = static_cast<float> (frames % 40) / 39.0f;
    return c.brighter (3.0f * std::min (u, 1.0f - u));
}

class MidiReticlesTest : public ::testing::Test
{
protected:
    // The mappings are reset before anything is built, so no mapping or learn state from an
    // earlier test can show up. The manager is made last, over the panel shown in a 400 by 300
    // window.
    void SetUp() override
    {
        processor.reset (createPluginFilter());
        core = dynamic_cast<PluginCore*> (processor.get());
        ASSERT_NE (core, nullptr);
        ASSERT_TRUE (core->isMidiLearnEnabled());
        mappings = core->getMidiMappings();
        ASSERT_NE (mappings, nullptr);

        // Mappings live in the settings, which every test of this process shares.
        mappings->clearAll();
        mappings->setLearning (false);
        mappings->setLearnTarget (-1);
        mappings->setPerChannel (false);

        panel = std::make_unique<Panel>();
        window = std::make_unique<ShownWindow> (*panel, 400, 300);
        reticles = std::make_unique<MidiReticles> (*mappings, perFrame, *core, core->getShortcuts(), learnColour);
    }

    void TearDown() override
    {
        // Clearing here leaves no mapping for the next test; the null check covers a SetUp that
        // stopped before mappings was set.
        if (mappings != nullptr)
            mappings->clearAll();

        // The manager goes before the window and the panel, and the panel's destructor then
        // deletes the reticles it holds as children.
        reticles.reset();
        window.reset();
        panel.reset();
        processor.reset();
    }

    /** A reticle over a new control of the panel, with the control's bounds. */
    Reticle* addCovered (int index, juce::Rectangle<int> bounds, bool controlVisible = true)
    {
        auto* control = panel->addControl (bounds, controlVisible);
        auto* reticle = reticles->add (*panel, index, control);
        reticle->setBounds (bounds);
        return reticle;
    }

    // Runs a core command with a zero second argument and reports whether the core handled it.
    bool command (int id) { return core->handleCommand (id, 0); }

    /** A real click of the main mouse source at a point of the component, through the window. */
    static void click (juce::Component& c, juce::Point<int> local,
                       juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        // Events go to the window's peer in its top-level coordinates, so hit-testing picks the
        // receiving component as with a real mouse: a move with no buttons, a press with the given
        // button, then a release.
        auto* peer = c.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->getComponent().getLocalPoint (&c, local).toFloat();
        const auto send = [&] (juce::ModifierKeys mods) {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };
        send ({});
        send (button);
        send ({});
    }

    static void clickCentre (juce::Component& c) { click (c, c.getLocalBounds().getCentre()); }

    // The peer routes the key to the focused component, so a test must focus the reticle first.
    bool key (const juce::KeyPress& k) { return panel->getPeer()->handleKeyPress (k); }

    // Position of the undo history cursor; each undoable action moves it by one.
    int cursor() const { return core->getUndoHistory()->getCursor(); }

    std::unique_ptr<juce::AudioProcessor> processor;
    PluginCore* core = nullptr;
    MidiMappings* mappings = nullptr;
    PerFrame perFrame;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<ShownWindow> window;
    std::unique_ptr<MidiReticles> reticles;
};

//==============================================================================
TEST_F (MidiReticlesTest, LearningShowsReticlesOnlyOverShowingControlsUntilTheNextRefresh)
{
    // free has no control, so only the learning state decides whether it shows.
    auto* shown = addCovered (3, { 10, 10, 60, 60 });
    auto* hidden = addCovered (4, { 80, 10, 60, 60 }, false);
    auto* free = reticles->add (*panel, 5, nullptr);
    free->setBounds (150, 10, 60, 60);

    for (auto* r : { shown, hidden, free })
    {
        EXPECT_EQ (r->getParentComponent(), panel.get());
        EXPECT_FALSE (r->isVisible());
        EXPECT_TRUE (r->isAlwaysOnTop());
    }
    // The manager lists its reticles in the order they were added.
    EXPECT_EQ (reticles->getReticles(), (std::vector<Reticle*> { shown, hidden, free }));

    // While learning is off a refresh shows nothing.
    reticles->refreshVisibility();
    EXPECT_FALSE (shown->isVisible());

    // Turning learning on shows every reticle whose control is showing at once, plus the one
    // without a control; the reticle of the hidden control stays hidden.
    ASSERT_TRUE (command (commands::midiLearnOn));
    EXPECT_TRUE (mappings->isLearning());
    EXPECT_TRUE (shown->isVisible());
    EXPECT_FALSE (hidden->isVisible());
    EXPECT_TRUE (free->isVisible());

    // A control that appears (another tab) stays uncovered until the frame refreshes.
    hidden->getControl()->setVisible (true);
    EXPECT_FALSE (hidden->isVisible());
    reticles->refreshVisibility();
    EXPECT_TRUE (hidden->isVisible());

    // Hiding a control also takes a refresh before its reticle hides.
    shown->getControl()->setVisible (false);
    reticles->refreshVisibility();
    EXPECT_FALSE (shown->isVisible());

    // Turning learning off hides every reticle, whatever the state of its control.
    ASSERT_TRUE (command (commands::midiLearnOff));
    EXPECT_FALSE (mappings->isLearning());
    for (auto* r : { shown, hidden, free })
        EXPECT_FALSE (r->isVisible());
}

TEST_F (MidiReticlesTest, AReticleAddedWhileLearningShowsAtOnceWhenItsControlShows)
{
    ASSERT_TRUE (command (commands::midiLearnOn));
    auto* shown = addCovered (3, { 10, 10, 60, 60 });
    auto* hidden = addCovered (4, { 80, 10, 60, 60 }, false);
    EXPECT_TRUE (shown->isVisible());
    EXPECT_FALSE (hidden->isVisible());

    // A control inside a hidden parent is not showing either.
    auto* tab = new Panel();
    // addChildComponent leaves the tab hidden, so its inner control is not showing even though the
    // control itself is visible.
    panel->addChildComponent (tab);
    auto* inner = tab->addControl ({ 0, 0, 20, 20 });
    auto* inTab = reticles->add (*tab, 6, inner);
    EXPECT_FALSE (inTab->isVisible());
}

TEST_F (MidiReticlesTest, ClickingAReticleMakesItTheLearnTargetWithASpinner)
{
    ASSERT_TRUE (command (commands::midiLearnOn));
    auto* a = addCovered (7, { 10, 10, 80, 60 });
    auto* b = addCovered (8, { 100, 10, 80, 60 });
    // Waits until the window shows the reticles, since a click through the peer reaches only
    // showing components.
    ASSERT_TRUE (pumpUntil ([&] { return a->isShowing() && b->isShowing(); }));
    EXPECT_EQ (a->getSpinner(), nullptr);

    clickCentre (*a);
    EXPECT_EQ (mappings->getLearnTarget(), 7);
    EXPECT_TRUE (a->isTarget());
    EXPECT_FALSE (b->isTarget());
    ASSERT_NE (a->getSpinner(), nullptr);
    // The 18 by 18 spinner sits at the centre of the 80 by 60 reticle: 40 - 9 and 30 - 9 give 31
    // and 21.
    EXPECT_EQ (a->getSpinner()->getBounds(), juce::Rectangle<int> (31, 21, 18, 18));
    EXPECT_TRUE (a->getSpinner()->isVisible());

    // The pulse runs with the frames and a second click does not restart it.
    for (int i = 0; i < 7; ++i)
        perFrame.callListeners();
    // Only the target counts frames.
    EXPECT_EQ (a->getFrameCount(), 7);
    EXPECT_EQ (b->getFrameCount(), 0);
    clickCentre (*a);
    EXPECT_TRUE (a->isTarget());
    EXPECT_EQ (a->getFrameCount(), 7);

    // Any button picks another reticle; the old target loses its spinner.
    click (*b, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (mappings->getLearnTarget(), 8);
    EXPECT_FALSE (a->isTarget());
    EXPECT_EQ (a->getSpinner(), nullptr);
    EXPECT_TRUE (b->isTarget());
    EXPECT_NE (b->getSpinner(), nullptr);
    // The new target counts from 0, while the old one keeps its 7 and no longer advances.
    EXPECT_EQ (b->getFrameCount(), 0);
    perFrame.callListeners();
    EXPECT_EQ (a->getFrameCount(), 7);
    EXPECT_EQ (b->getFrameCount(), 1);

    // The target follows the mappings whoever sets it.
    mappings->setLearnTarget (-1);
    EXPECT_FALSE (b->isTarget());
    EXPECT_EQ (b->getSpinner(), nullptr);
}

TEST_F (MidiReticlesTest, AControllerArrivingWhileLearningMapsTheClickedTarget)
{
    // Runs once in omni mode and once per channel; each pass clears the mappings, prepares the
    // processor afresh and releases it at the end.
    for (const bool perChannel : { false, true })
    {
        SCOPED_TRACE (perChannel);
        mappings->clearAll();
        mappings->setPerChannel (perChannel);
        processor->setPlayConfigDetails (2, 2, 44100.0, 128);
        processor->prepareToPlay (44100.0, 128);

        ASSERT_TRUE (command (commands::midiLearnOn));
        auto* reticle = addCovered (12, { 10, 10, 80, 60 });
        ASSERT_TRUE (pumpUntil ([&] { return reticle->isShowing(); }));
        clickCentre (*reticle);
        ASSERT_TRUE (reticle->isTarget());
        const auto actionsBefore = cursor();

        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer midi;
        // Controller 7 with value 100 on MIDI channel 3, at sample 5 of the 128-sample block.
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 5);
        processor->processBlock (buffer, midi);

        // The learnt mapping reaches the reticle only while the message loop is pumped.
        ASSERT_TRUE (pumpUntil ([&] { return reticle->getMapping().has_value(); }));
        // Per-channel mode keeps channel 3; omni stores channel 0, which the tooltip calls omni
        // channel.
        const Mapping expected { 7, static_cast<std::uint8_t> (perChannel ? 3 : 0) };
        EXPECT_EQ (*reticle->getMapping(), expected);
        EXPECT_EQ (reticle->getTooltip(),
                   perChannel ? "Mapped to controller 7, channel 3" : "Mapped to controller 7, omni channel");
        EXPECT_NE (reticle->getDeleteButton(), nullptr);
        // Learning a controller ends the learn: the target is cleared and the spinner removed.
        EXPECT_EQ (mappings->getLearnTarget(), -1);
        EXPECT_FALSE (reticle->isTarget());
        EXPECT_EQ (reticle->getSpinner(), nullptr);
        EXPECT_EQ (cursor(), actionsBefore + 1);

        // Learning is one undoable step.
        core->undo();
        EXPECT_FALSE (mappings->isMapped (12));
        EXPECT_FALSE (reticle->getMapping().has_value());
        EXPECT_EQ (reticle->getDeleteButton(), nullptr);
        EXPECT_EQ (reticle->getTooltip(), "");

        processor->releaseResources();
        command (commands::midiLearnOff);
    }
}

TEST_F (MidiReticlesTest, TheDeleteButtonRemovesTheMappingAsOneUndoableStep)
{
    ASSERT_TRUE (command (commands::midiLearnOn));
    auto* reticle = addCovered (20, { 10, 10, 100, 60 });
    // Setting a mapping while learning gives the reticle its delete button at once, in the
    // top-right corner: 100 - 20 = 80 across and 2 down.
    mappings->setMapping (20, { 21, 5 });
    ASSERT_NE (reticle->getDeleteButton(), nullptr);
    EXPECT_EQ (reticle->getDeleteButton()->getBounds(), juce::Rectangle<int> (80, 2, 20, 20));
    EXPECT_EQ (reticle->getTooltip(), "Mapped to controller 21, channel 5");
    ASSERT_TRUE (pumpUntil ([&] { return reticle->getDeleteButton()->isShowing(); }));

    // The modified flag starts false and a learn target is set, so the test can check that the
    // removal clears the target and leaves the flag false.
    core->getModifiedFlag()->setModified (false);
    mappings->setLearnTarget (3);
    const auto actionsBefore = cursor();

    clickCentre (*reticle->getDeleteButton());
    // The button is deleted with the mapping, so its click only posts the removal.
    EXPECT_TRUE (mappings->isMapped (20));
    ASSERT_TRUE (pumpUntil ([&] { return ! mappings->isMapped (20); }));
    EXPECT_EQ (reticle->getDeleteButton(), nullptr);
    EXPECT_FALSE (reticle->getMapping().has_value());
    EXPECT_EQ (reticle->getTooltip(), "");
    EXPECT_EQ (mappings->getLearnTarget(), -1);
    EXPECT_EQ (cursor(), actionsBefore + 1);
    // Neither the removal nor, below, its undo marks the plugin as modified.
    EXPECT_FALSE (core->getModifiedFlag()->isModified());

    // Undo restores controller 21 on channel 5 both in the mappings and on the reticle, together
    // with its button and tooltip.
    core->undo();
    ASSERT_TRUE (mappings->isMapped (20));
    EXPECT_EQ (*mappings->getMapping (20), (Mapping { 21, 5 }));
    EXPECT_EQ (*reticle->getMapping(), (Mapping { 21, 5 }));
    EXPECT_NE (reticle->getDeleteButton(), nullptr);
    EXPECT_EQ (reticle->getTooltip(), "Mapped to controller 21, channel 5");
    EXPECT_FALSE (core->getModifiedFlag()->isModified());

    core->redo();
    EXPECT_FALSE (mappings->isMapped (20));
    EXPECT_EQ (reticle->getDeleteButton(), nullptr);
}

TEST_F (MidiReticlesTest, TheDeleteKeysOfTheFocusedReticleRemoveItsMapping)
{
    ASSERT_TRUE (command (commands::midiLearnOn));
    auto* reticle = addCovered (30, { 10, 10, 100, 60 });
    ASSERT_TRUE (pumpUntil ([&] { return reticle->isShowing(); }));

    // Both Delete and Backspace remove the mapping. Each pass maps the parameter again and clicks
    // the reticle, making it the learn target, before focusing it.
    for (const auto& k : { juce::KeyPress (juce::KeyPress::deleteKey), juce::KeyPress (juce::KeyPress::backspaceKey) })
    {
        SCOPED_TRACE (k.getTextDescription());
        mappings->setMapping (30, { 74, 0 });
        clickCentre (*reticle);
        ASSERT_TRUE (focus (*reticle));
        const auto actionsBefore = cursor();

        EXPECT_TRUE (key (k));
        // The removal completes only once the message loop runs, as with the delete button.
        ASSERT_TRUE (pumpUntil ([&] { return ! mappings->isMapped (30); }));
        EXPECT_EQ (cursor(), actionsBefore + 1);
        EXPECT_EQ (mappings->getLearnTarget(), -1);
        EXPECT_FALSE (reticle->isTarget());
    }

    // Other keys are left to the editor; other commands are ignored.
    mappings->setMapping (30, { 74, 0 });
    EXPECT_FALSE (reticle->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (reticle->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    const auto actionsBefore = cursor();
    // The reticle does not act on command id 2, so after pumping the mapping and the cursor are
    // unchanged.
    reticle->handleCommandMessage (2);
    pump();
    EXPECT_TRUE (mappings->isMapped (30));
    EXPECT_EQ (cursor(), actionsBefore);

    // The key follows the shortcut registry.
    core->getShortcuts().setEnabled ("edit--delete", false);
    // With the shortcut disabled the reticle declines the key and leaves it to the editor.
    EXPECT_FALSE (reticle->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    core->getShortcuts().setEnabled ("edit--delete", true);
    EXPECT_TRUE (reticle->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_TRUE (pumpUntil ([&] { return ! mappings->isMapped (30); }));
}

TEST_F (MidiReticlesTest, UndoingADeleteOfAnUnmappedParameterLeavesItUnmapped)
{
    ASSERT_TRUE (command (commands::midiLearnOn));
    auto* reticle = addCovered (40, { 10, 10, 100, 60 });
    const auto actionsBefore = cursor();

    // Delete on an unmapped parameter still records an undo step once the loop runs, and undoing
    // that step does not create a mapping.
    reticle->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    ASSERT_TRUE (pumpUntil ([&] { return cursor() == actionsBefore + 1; }));
    EXPECT_FALSE (mappings->isMapped (40));

    core->undo();
    EXPECT_FALSE (mappings->isMapped (40));
    EXPECT_FALSE (reticle->getMapping().has_value());
    EXPECT_EQ (reticle->getDeleteButton(), nullptr);
}

TEST_F (MidiReticlesTest, DeletesInQuickSuccessionAreSeparateUndoSteps)
{
    // Learning is off here, and the delete key still acts.
    auto* a = addCovered (50, { 10, 10, 100, 60 });
    auto* b = addCovered (51, { 120, 10, 100, 60 });
    mappings->setMapping (50, { 1, 0 });
    mappings->setMapping (51, { 2, 9 });
    const auto actionsBefore = cursor();

    // The two removals are posted back to back and land as two undo steps; undo reverses them
    // newest first, b's before a's.
    a->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    b->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    ASSERT_TRUE (pumpUntil ([&] { return ! mappings->isMapped (50) && ! mappings->isMapped (51); }));
    EXPECT_EQ (cursor(), actionsBefore + 2);

    core->undo();
    EXPECT_FALSE (mappings->isMapped (50));
    EXPECT_EQ (*mappings->getMapping (51), (Mapping { 2, 9 }));
    core->undo();
    EXPECT_EQ (*mappings->getMapping (50), (Mapping { 1, 0 }));
    EXPECT_EQ (cursor(), actionsBefore);
}

TEST_F (MidiReticlesTest, TheSameMappingSetAgainChangesNothingAndDoesNotRepaint)
{
    ASSERT_TRUE (command (commands::midiLearnOn));
    auto* reticle = addCovered (60, { 10, 10, 100, 60 });
    mappings->setMapping (60, { 74, 0 });
    auto* button = reticle->getDeleteButton();
    ASSERT_NE (button, nullptr);
    // Waits for a first paint, then pumps 300 times so no repaint is pending before the count is
    // taken.
    ASSERT_TRUE (pumpUntil ([&] { return panel->paints > 0; }));
    pump (300);

    const auto paints = panel->paints;
    // An equal mapping triggers no repaint and keeps the same button object.
    mappings->setMapping (60, { 74, 0 });
    pump (300);
    EXPECT_EQ (panel->paints, paints);
    EXPECT_EQ (reticle->getDeleteButton(), button);

    // Another channel is a change.
    mappings->setMapping (60, { 74, 2 });
    EXPECT_TRUE (pumpUntil ([&] { return panel->paints > paints; }));
    // A channel change repaints but keeps the same button object.
    EXPECT_EQ (reticle->getDeleteButton(), button);
    EXPECT_EQ (reticle->getTooltip(), "Mapped to controller 74, channel 2");

    // Removing another parameter's mapping, or an absent one, touches nothing.
    mappings->removeMapping (61);
    EXPECT_EQ (*reticle->getMapping(), (Mapping { 74, 2 }));
    mappings->removeMapping (60);
    EXPECT_FALSE (reticle->getMapping().has_value());
    // Removing it a second time leaves it unmapped and without a button.
    mappings->removeMapping (60);
    EXPECT_EQ (reticle->getDeleteButton(), nullptr);
}

TEST_F (MidiReticlesTest, LearningNotificationsBringTheDeleteButtonOfAMappedReticle)
{
    // The mapping exists before the reticle is made, so its tooltip is known at construction.
    mappings->setMapping (70, { 11, 0 });

    // Made directly, a reticle waits for a learning notification for its button.
    auto* direct = new Reticle (*mappings, perFrame, *core, core->getShortcuts(), learnColour, 70, nullptr);
    // The panel takes the reticle as a child and deletes it in its destructor.
    panel->addChildComponent (direct);
    direct->setBounds (10, 10, 100, 60);
    EXPECT_EQ (direct->getDeleteButton(), nullptr);
    EXPECT_EQ (direct->getSpinner(), nullptr);
    EXPECT_EQ (direct->getTooltip(), "Mapped to controller 11, omni channel");

    mappings->setLearning (true);
    ASSERT_NE (direct->getDeleteButton(), nullptr);
    EXPECT_EQ (direct->getDeleteButton()->getBounds(), juce::Rectangle<int> (80, 2, 20, 20));
    // Turning learning off keeps the button.
    mappings->setLearning (false);
    EXPECT_NE (direct->getDeleteButton(), nullptr);

    // The manager gives a new reticle the children its state asks for at once.
    mappings->setLearnTarget (70);
    mappings->setLearning (true);
    // With learn target 70 and learning on, add gives the new reticle its target state, button,
    // spinner and visibility at once.
    auto* added = reticles->add (*panel, 70, nullptr);
    EXPECT_TRUE (added->isTarget());
    EXPECT_NE (added->getDeleteButton(), nullptr);
    EXPECT_NE (added->getSpinner(), nullptr);
    EXPECT_TRUE (added->isVisible());
}

//==============================================================================
TEST (MidiReticleTexts, TooltipsNameTheControllerAndTheChannel)
{
    // Channel 0 reads as omni; channels 1 to 16 are named by number.
    EXPECT_EQ (getMappingText ({ 7, 0 }), "Mapped to controller 7, omni channel");
    EXPECT_EQ (getMappingText ({ 0, 1 }), "Mapped to controller 0, channel 1");
    EXPECT_EQ (getMappingText ({ 127, 16 }), "Mapped to controller 127, channel 16");
}

TEST (MidiReticleTexts, TheLabelFallsBackToShorterFormsAsTheLimitShrinks)
{
    const auto font = labelFont();
    struct Case
    {
        Mapping mapping;
        const char* full;
        const char* shorter;
        const char* shortest;
    };

    // Each mapping has three forms: the full one with CC and OMNI or CH, a shorter one with X for
    // omni, and the controller number alone.
    for (const auto& c : { Case { { 74, 0 }, "CC74/OMNI", "74/X", "74" }, Case { { 7, 3 }, "CC7/CH3", "7/3", "7" },
                           Case { { 120, 16 }, "CC120/CH16", "120/16", "120" } })
    {
        SCOPED_TRACE (c.full);
        const auto full = font.getStringWidthFloat (c.full);
        const auto shorter = font.getStringWidthFloat (c.shorter);
        // A limit half a pixel above the full width admits the full form.
        EXPECT_EQ (chooseMappingLabel (c.mapping, font, full + 0.5f), c.full);
        // Below the limit, not at it.
        EXPECT_EQ (chooseMappingLabel (c.mapping, font, full), c.shorter);
        EXPECT_EQ (chooseMappingLabel (c.mapping, font, shorter + 0.5f), c.shorter);
        EXPECT_EQ (chooseMappingLabel (c.mapping, font, shorter), c.shortest);
        // Zero and negative limits still give the shortest form rather than nothing.
        EXPECT_EQ (chooseMappingLabel (c.mapping, font, 0.0f), c.shortest);
        EXPECT_EQ (chooseMappingLabel (c.mapping, font, -10.0f), c.shortest);
    }
}

TEST_F (MidiReticlesTest, AReticleLabelsItsControllerAsWidthAllows)
{
    const auto font = labelFont();
    // The limits are whole pixels and the text must be narrower than the limit.
    const auto full = static_cast<int> (std::floor (font.getStringWidthFloat ("CC74/OMNI")));
    const auto shorter = static_cast<int> (std::floor (font.getStringWidthFloat ("74/X")));

    auto* reticle = addCovered (80, { 0, 0, 200, 60 });
    // With no mapping there is no label.
    EXPECT_EQ (reticle->getLabelText(), "");
    mappings->setMapping (80, { 74, 0 });

    struct Case
    {
        int width, height;
        const char* label;
    };

    // Wide reticles leave 24 pixels for the delete button, narrow ones read along their height.
    for (const auto& c : { Case { full + 25, 30, "CC74/OMNI" }, Case { full + 24, 30, "74/X" },
                           Case { shorter + 25, 30, "74/X" }, Case { shorter + 24, 30, "74" }, Case { 25, 30, "74" },
                           Case { 24, full + 21, "CC74/OMNI" }, Case { 24, full + 20, "74/X" },
                           Case { 20, shorter + 21, "74/X" }, Case { 20, shorter + 20, "74" }, Case { 10, 10, "74" } })
    {
        reticle->setSize (c.width, c.height);
        EXPECT_EQ (reticle->getLabelText(), juce::String (c.label)) << c.width << " x " << c.height;
    }

    // The learn target shows no label.
    reticle->setSize (200, 60);
    mappings->setLearnTarget (80);
    EXPECT_EQ (reticle->getLabelText(), "");
}

TEST_F (MidiReticlesTest, ChildrenAreLaidOutForTheReticleSize)
{
    struct Case
    {
        int width, height;
        bool mapped;
        juce::Rectangle<int> spinner, button;
    };

    // The rows come in pairs around a threshold. At height 30, width 43 centres the spinner
    // across, and width 42 moves it to x = 2. For narrow reticles, height 43 centres it down, and
    // height 42 drops it to y = 20. The delete button always sits at width - 20 and 2, e.g. 80, 2
    // for a width of 100.
    const Case cases[] = {
        { 100, 60, true, { 41, 21, 18, 18 }, { 80, 2, 20, 20 } },
        { 43, 30, true, { 12, 6, 18, 18 }, { 23, 2, 20, 20 } },
        { 42, 30, true, { 2, 6, 18, 18 }, { 22, 2, 20, 20 } },
        { 25, 80, true, { 2, 31, 18, 18 }, { 5, 2, 20, 20 } },
        { 24, 42, true, { 3, 20, 18, 18 }, { 2, 2, 20, 20 } },
        { 20, 42, true, { 1, 20, 18, 18 }, { 0, 2, 20, 20 } },
        { 20, 43, true, { 1, 12, 18, 18 }, { 0, 2, 20, 20 } },
        { 20, 30, false, { 1, 6, 18, 18 }, {} },
        { 40, 30, false, { 11, 6, 18, 18 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Each case starts with no target and no mappings, then sets the mapping before the
        // target, so the spinner is placed beside an existing button.
        mappings->setLearnTarget (-1);
        mappings->clearAll();
        auto* reticle = addCovered (90, { 0, 0, c.width, c.height });

        if (c.mapped)
            mappings->setMapping (90, { 1, 1 });
        mappings->setLearnTarget (90);

        ASSERT_NE (reticle->getSpinner(), nullptr);
        EXPECT_EQ (reticle->getSpinner()->getBounds(), c.spinner);
        if (c.mapped)
        {
            ASSERT_NE (reticle->getDeleteButton(), nullptr);
            EXPECT_EQ (reticle->getDeleteButton()->getBounds(), c.button);
        }
        else
        {
            EXPECT_EQ (reticle->getDeleteButton(), nullptr);
        }

        // Resizing lays the children out again.
        reticle->setSize (c.width + 100, c.height + 100);
        EXPECT_EQ (reticle->getSpinner()->getBounds(),
                   juce::Rectangle<int> ((c.width + 100) / 2 - 9, (c.height + 100) / 2 - 9, 18, 18));
        // Deleting the reticle frees it before the next case adds a new one for the same
        // parameter.
        delete reticle;
    }
}

TEST_F (MidiReticlesTest, ASpinnerBesideARemovedButtonReturnsToTheCentre)
{
    auto* reticle = addCovered (91, { 0, 0, 20, 40 });
    mappings->setMapping (91, { 1, 1 });
    mappings->setLearnTarget (91);
    // In the 20 by 40 reticle the spinner sits below the button at y = 20; once the mapping goes,
    // it returns to the centre: 10 - 9 and 20 - 9 give 1 and 11.
    EXPECT_EQ (reticle->getSpinner()->getY(), 20);
    mappings->removeMapping (91);
    EXPECT_EQ (reticle->getSpinner()->getBounds(), juce::Rectangle<int> (1, 11, 18, 18));
}

//==============================================================================
TEST_F (MidiReticlesTest, AWideMappedReticleDrawsItsFillOutlineBandAndLabel)
{
    const juce::Colour colour (0xffc03050);
    // A second manager with its own colour; its reticle has no control and is painted straight
    // into an image.
    MidiReticles own (*mappings, perFrame, *core, core->getShortcuts(), colour);
    auto* reticle = own.add (*panel, 100, nullptr);
    reticle->setBounds (0, 0, 120, 60);

    // The fill is the colour at alpha 0.425 over the background, and the label band is the colour
    // at alpha 0.9 over that fill.
    const auto fill = background.overlaidWith (colour.withAlpha (0.425f));
    const auto band = fill.overlaidWith (colour.withAlpha (0.9f));

    auto image = render (
        120, 60, [&] (juce::Graphics& g) { reticle->paint (g); }, background);
    // There is a one-pixel outline in the full colour at each edge, then a one-pixel gap of
    // background inside it, then the fill.
    EXPECT_EQ (image.getPixelAt (0, 30), colour);
    EXPECT_EQ (image.getPixelAt (119, 30), colour);
    EXPECT_EQ (image.getPixelAt (60, 0), colour);
    EXPECT_EQ (image.getPixelAt (60, 59), colour);
    EXPECT_EQ (image.getPixelAt (1, 30), background);
    EXPECT_EQ (image.getPixelAt (118, 30), background);
    EXPECT_TRUE (isNear (image.getPixelAt (2, 30), fill));
    EXPECT_TRUE (isNear (image.getPixelAt (60, 40), fill));
    // While unmapped there is no label ink anywhere.
    EXPECT_EQ (countNear (image, labelColour, { 0, 0, 120, 60 }, 40), 0);

    mappings->setMapping (100, { 74, 0 });
    image = render (
        120, 60, [&] (juce::Graphics& g) { reticle->paint (g); }, background);
    EXPECT_EQ (reticle->getLabelText(), "CC74/OMNI");
    // Once mapped, the band covers the top down to row 21, and row 23 is fill again.
    EXPECT_TRUE (isNear (image.getPixelAt (2, 2), band));
    EXPECT_TRUE (isNear (image.getPixelAt (117, 21), band));
    EXPECT_TRUE (isNear (image.getPixelAt (60, 23), fill));
    EXPECT_TRUE (isNear (image.getPixelAt (60, 40), fill));

    // The text sits left in the band and keeps clear of the delete button's corner.
    const auto text = countNear (image, labelColour, { 4, 2, 96, 20 }, 40);
    EXPECT_GT (text, 10);
    EXPECT_EQ (countNear (image, labelColour, { 100, 0, 20, 60 }, 40), 0);
    EXPECT_EQ (countNear (image, labelColour, { 0, 22, 120, 38 }, 40), 0);
    saveArtefact (image, "reticle-wide-mapped");

    // The learn target shows no label.
    mappings->setLearnTarget (100);
    image = render (
        120, 60, [&] (juce::Graphics& g) { reticle->paint (g); }, background);
    EXPECT_EQ (countNear (image, labelColour, { 0, 0, 120, 60 }, 40), 0);
    EXPECT_TRUE (isNear (image.getPixelAt (10, 10), fill));
}

TEST_F (MidiReticlesTest, ANarrowMappedReticleWritesItsLabelUpward)
{
    auto* reticle = addCovered (101, { 0, 0, 20, 120 });
    mappings->setMapping (101, { 74, 0 });
    ASSERT_EQ (reticle->getLabelText(), "CC74/OMNI");

    const auto fill = background.overlaidWith (learnColour.withAlpha (0.425f));
    const auto bandColour = fill.overlaidWith (learnColour.withAlpha (0.9f));
    // a is the length of the band down the narrow reticle: the label's width plus 22, capped at
    // 116 for the 120-high reticle.
    const auto a = std::min (116, labelFont().getStringWidth ("CC74/OMNI") + 22);

    const auto image = render (
        20, 120, [&] (juce::Graphics& g) { reticle->paint (g); }, background);
    saveArtefact (image, "reticle-narrow-mapped");
    EXPECT_TRUE (isNear (image.getPixelAt (2, 2), bandColour));
    // The band runs from the top to row a + 1, and the fill resumes at row a + 3.
    EXPECT_TRUE (isNear (image.getPixelAt (17, a + 1), bandColour));
    EXPECT_TRUE (isNear (image.getPixelAt (10, a + 3), fill));

    const auto isText = [] (juce::Colour c) { return isNear (c, labelColour, 40); };
    juce::RectangleList<int> textPixels;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 20; ++x)
            if (isText (image.getPixelAt (x, y)))
                textPixels.addWithoutMerging ({ x, y, 1, 1 });

    const auto textArea = textPixels.getBounds();
    ASSERT_FALSE (textArea.isEmpty());
    // The ink is more than three times taller than wide, stays within columns 2 to 18 and ends by
    // row a - 2.
    EXPECT_GT (textArea.getHeight(), 3 * textArea.getWidth());
    EXPECT_GE (textArea.getX(), 2);
    EXPECT_LE (textArea.getRight(), 18);
    EXPECT_LE (textArea.getBottom(), a - 2);

    // The same text laid out level, turned a quarter counter-clockwise so that it reads upward from
    // the bottom of the band, covers the same pixels (up to the smoothing of turned glyphs, and
    // better than one pixel off); turned the other way it does not.
    const auto level = render (a - 2, 16, [&] (juce::Graphics& g) {
        g.setFont (labelFont());
        g.setColour (labelColour);
        g.drawText ("CC74/OMNI", 0, 0, a - 2, 16, juce::Justification::centredLeft, true);
    });
    saveArtefact (level, "reticle-narrow-level");

    // Counts the level pixels whose text or non-text state differs from that of the screen pixel
    // given by screenOf.
    const auto mismatches = [&] (auto&& screenOf) {
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < a - 2; ++x)
                count +=
                    isText (level.getPixelAt (x, y)) != isText (image.getPixelAt (screenOf (x, y).x, screenOf (x, y).y))
                    ? 1
                    : 0;
        return count;
    };

    int levelText = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < a - 2; ++x)
            levelText += isText (level.getPixelAt (x, y)) ? 1 : 0;
    ASSERT_GT (levelText, 20);

    // The upward mapping sends level (x, y) to column y + 2 and row a - 3 - x, so the start of the
    // text lands at the bottom of the band. The opposite turn must mismatch more than three times
    // as often.
    const auto upward = mismatches ([&] (int x, int y) { return juce::Point<int> (y + 2, a - 3 - x); });
    EXPECT_LT (upward, levelText / 2);
    EXPECT_GT (mismatches ([&] (int x, int y) { return juce::Point<int> (17 - y, x + 2); }), 3 * upward);

    // Shifting the upward mapping by one pixel in any direction must more than double the
    // mismatches, which pins the placement to the pixel.
    for (const auto& shift :
         { juce::Point<int> (1, 0), juce::Point<int> (-1, 0), juce::Point<int> (0, 1), juce::Point<int> (0, -1) })
        EXPECT_GT (mismatches ([&] (int x, int y) { return juce::Point<int> (y + 2, a - 3 - x) + shift; }), 2 * upward)
            << shift.toString();
}

TEST_F (MidiReticlesTest, TheTargetOutlinePulsesWithTheFrames)
{
    auto* reticle = addCovered (110, { 0, 0, 80, 50 });
    // Waits for the panel, then for the reticle once learning shows it, since the click needs a
    // showing target.
    ASSERT_TRUE (pumpUntil ([&] { return reticle->getParentComponent()->isShowing(); }));
    mappings->setLearning (true);
    ASSERT_TRUE (pumpUntil ([&] { return reticle->isShowing(); }));
    clickCentre (*reticle);
    ASSERT_TRUE (reticle->isTarget());

    int frames = 0;
    // The sampled frames cover both halves of the pulse and its wrap: 19 and 20 straddle the peak,
    // and 39 and 40 the return to the plain colour.
    for (const int target : { 0, 10, 19, 20, 39, 40, 59 })
    {
        while (frames < target)
        {
            perFrame.callListeners();
            ++frames;
        }

        ASSERT_EQ (reticle->getFrameCount(), target);
        const auto image = render (
            80, 50, [&] (juce::Graphics& g) { reticle->paint (g); }, background);
        // The left-edge and top-edge outline pixels must match pulseColour within 1.
        EXPECT_TRUE (isNear (image.getPixelAt (0, 25), pulseColour (learnColour, target), 1)) << target;
        EXPECT_TRUE (isNear (image.getPixelAt (40, 0), pulseColour (learnColour, target), 1)) << target;
    }

    // The mid-cycle colour differs from the plain colour and frame 40 equals it, so the pulse both
    // changes the outline and wraps.
    EXPECT_NE (pulseColour (learnColour, 20), learnColour);
    EXPECT_EQ (pulseColour (learnColour, 40), learnColour);
}

TEST_F (MidiReticlesTest, TheSpinnerTurnsOneFifthOfARadianPerFrame)
{
    auto* reticle = addCovered (120, { 0, 0, 80, 50 });
    // Setting the target through the mappings gives the reticle a spinner without learning on and
    // without a click.
    mappings->setLearnTarget (120);
    auto* spinner = reticle->getSpinner();
    ASSERT_NE (spinner, nullptr);

    const auto draw = [&] {
        return render (
            18, 18, [&] (juce::Graphics& g) { spinner->paint (g); }, juce::Colours::black);
    };

    const auto first = draw();
    // Counts the arc's ink pixels; at least 20 are needed for the later comparison to mean
    // anything.
    const auto arc = countNear (first, labelColour, { 0, 0, 18, 18 }, 60);
    EXPECT_GT (arc, 20);
    // A ring: nothing is drawn around the centre.
    EXPECT_EQ (countDarker (first, 0.0f, { 0, 0, 18, 18 }), 0);
    // The 8 by 8 centre stays black, so the arc is a ring.
    EXPECT_TRUE (isUniform (first.getClippedImage ({ 5, 5, 8, 8 }), juce::Colours::black));

    // Five radians of the circle are drawn and the gap moves on with the frames.
    for (int i = 0; i < 10; ++i)
        perFrame.callListeners();
    const auto turned = draw();
    // Ten frames turn the ring 2 radians. The ink count must stay within a fifth of the first
    // count, while more than 10 pixels change.
    EXPECT_NEAR (countNear (turned, labelColour, { 0, 0, 18, 18 }, 60), arc, arc / 5);
    int differing = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            differing += first.getPixelAt (x, y) != turned.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 10);
    saveArtefact (turned, "reticle-spinner");
}

//==============================================================================
TEST_F (MidiReticlesTest, ReticlesDeletedWithTheirParentAreForgotten)
{
    // The panel owns tab until the test deletes it, and deleting tab deletes its reticle as a
    // child.
    auto* tab = new Panel();
    panel->addAndMakeVisible (tab);
    tab->setBounds (0, 0, 200, 100);
    auto* control = tab->addControl ({ 0, 0, 50, 50 });
    auto* inTab = reticles->add (*tab, 130, control);
    auto* kept = addCovered (131, { 250, 0, 50, 50 });
    ASSERT_EQ (reticles->getReticles().size(), 2u);

    mappings->setLearning (true);
    EXPECT_TRUE (inTab->isVisible());
    delete tab;

    // The manager forgets the deleted reticle. The refresh, the learning toggles and the mapping
    // of 130 that follow all go through the manager or the mappings without reaching it, while
    // kept still shows.
    EXPECT_EQ (reticles->getReticles(), std::vector<Reticle*> { kept });
    reticles->refreshVisibility();
    mappings->setLearning (false);
    mappings->setLearning (true);
    mappings->setMapping (130, { 1, 0 });
    EXPECT_TRUE (kept->isVisible());

    // A reticle whose control went away no longer shows.
    delete kept->getControl();
    // getControl reports null once its control is deleted, and the next refresh hides the reticle.
    EXPECT_EQ (kept->getControl(), nullptr);
    reticles->refreshVisibility();
    EXPECT_FALSE (kept->isVisible());
}

TEST_F (MidiReticlesTest, ReticlesOutliveTheirManager)
{
    auto* reticle = addCovered (140, { 0, 0, 100, 50 });
    // The manager goes first; the reticle stays a child of the panel and still follows the
    // mappings and the frames.
    reticles.reset();

    mappings->setLearning (true);
    mappings->setMapping (140, { 9, 0 });
    EXPECT_NE (reticle->getDeleteButton(), nullptr);
    mappings->setLearnTarget (140);
    EXPECT_TRUE (reticle->isTarget());
    perFrame.callListeners();
    EXPECT_EQ (reticle->getFrameCount(), 1);

    // Deleting a reticle unregisters it and its spinner from the lists.
    delete reticle;
    // After the deletion no frame listener remains, and the later learning, mapping and frame
    // calls must not reach the deleted reticle.
    EXPECT_TRUE (perFrame.getListeners().empty());
    mappings->setLearning (false);
    mappings->setMapping (140, { 10, 0 });
    perFrame.callListeners();
}
} // namespace
