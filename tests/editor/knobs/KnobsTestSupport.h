#pragma once

#include "core/plugin/PluginCore.h"
#include "editor/widgets/Widget.h"
#include "tests/editor/frame/EditorTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class UndoHistory;

namespace knobstest
{
/** The panel's fill behind the controls, so that snapshots are opaque; apart from every colour the
    controls draw. */
const juce::Colour background (0xff1c1c24);

/** What a host sees of gestures, per parameter index. */
struct HostView final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    std::map<int, int> begins, ends;
};

/** A container widget filled with the body colour, as the product's pages are. */
struct Panel : Widget
{
    void paint (juce::Graphics& g) override { g.fillAll (background); }
};

/** An editor that owns the panel the controls live in. */
struct PanelEditor : editortest::TestEditor
{
    explicit PanelEditor (PluginCore& core);
    ~PanelEditor() override;

    std::unique_ptr<Widget> panel;
};

/**
    A real processor and a real editor on screen at scale 1, its widget types registered by the
    product's registration, and a panel in which the tests make controls through the editor's
    widget factory. Mouse events enter through the window's peer, as a user's do.
*/
class ProductControlsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** A control of the type made by the factory in the panel, bound to the parameters. */
    template <typename T>
    T* make (int typeId, std::vector<int> parameters, juce::Point<int> at)
    {
        return dynamic_cast<T*> (makeWidget (typeId, std::move (parameters), at));
    }
    Widget* makeWidget (int typeId, std::vector<int> parameters, juce::Point<int> at);

    /** One event of the main mouse at a point of the component, with the keys and buttons held. */
    void mouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods);
    /** Enters the component from a corner of the panel and stops at the point. */
    void hover (juce::Component& target, juce::Point<int> local);
    /** Moves to the point, presses and releases there. */
    void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys keys = {});
    /** Leaves every control, to the panel's far corner. */
    void moveAway();

    /** Sets a value as the host does and waits for the frame ticks to hand it to the controls. */
    void automate (int index, float value);
    /** Two frame periods, so that a pending parameter broadcast reaches the controls. */
    void settle();

    float valueOf (int index) const;
    int undoSteps() const;
    UndoHistory& history() const;

    /** The panel area of the component as the panel paints it, at the given scale. */
    juce::Image snapshotOf (juce::Component& c, float scale = 1.0f);

    static inline const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<PanelEditor> editor;
    std::unique_ptr<editortest::EditorWindow> window;
    Widget* panel = nullptr;
    int panelId = 0;
    HostView host;
};

/** The pixel on a circle around the centre at the angle (radians, clockwise from the top). */
juce::Point<int> pointOnCircle (juce::Point<float> centre, float radius, float angle);
} // namespace knobstest
