#pragma once

#include "core/plugin/PluginCore.h"
#include "editor/rotary/WexRotary.h"
#include "tests/editor/frame/EditorTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class UndoHistory;

namespace rotarytest
{
/** Voice 1 "Tune": continuous, default 0.5, shown in semitones. */
constexpr int tune = 6;
/** Voice 1 "Feedback": continuous, default 0. */
constexpr int feedback = 4;

/** Type ids the tests register their widgets under; no product type uses them. */
constexpr int knobType = 0x7e01;
constexpr int panelType = 0x7e02;

/** Counts the host gestures of the parameters it listens to, in order ('b' begin, 'e' end). */
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? 'b' : 'e'); }

    int begins() const;
    int ends() const;
    /** True when every begin is followed by its end before the next begin. */
    bool balanced() const;

    std::vector<char> events;
    int values = 0;
};

/** A plain container widget, the parent the knobs live in, as in a product panel. */
struct Panel : Widget
{};

/** An editor that owns a panel the way a product editor owns its layout: closing the editor
    deletes the panel and with it every knob inside. */
struct OwningEditor : editortest::TestEditor
{
    explicit OwningEditor (PluginCore& core);
    ~OwningEditor() override;

    std::unique_ptr<Widget> panel;
};

/**
    A real processor and a real editor on screen holding one WexRotary bound to a parameter. Mouse
    events enter through the window's peer, so JUCE's own dispatch, capture and drag bookkeeping
    run as they do for a user.
*/
class RotaryFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Opens the editor at the scale with the knob bound to the parameter, which starts at the
        value; the undo history is empty and the gesture log listens. */
    void open (double scale, float startValue, int parameter = tune);
    void closeEditor();

    /** Where a point of the knob lies in the window that holds the editor. */
    juce::Point<float> inWindow (juce::Point<int> knobPoint) const;
    /** One mouse event of the main mouse (or of the touch source) at a window position; the
        modifiers are what the keyboard and the buttons hold at that moment. */
    void send (juce::Point<float> windowPosition, juce::ModifierKeys mods, bool touch = false);
    void press (juce::Point<int> knobPoint, juce::ModifierKeys keys = {});
    void dragTo (juce::Point<int> knobPoint, juce::ModifierKeys keys = {});
    void release (juce::Point<int> knobPoint, juce::ModifierKeys keys = {});
    /** A wheel step with the pointer at the knob point (by default the knob's centre). */
    void wheel (float deltaY, juce::ModifierKeys keys = {}, std::optional<juce::Point<int>> at = {});

    /** Waits for the frame ticks to deliver pending parameter changes to the knob. */
    void settle();

    float processorValue() const;
    int undoSteps() const;
    UndoHistory& history() const;
    void lock (bool locked);

    /** The middle of the knob image and of the value text, in knob coordinates. */
    static juce::Point<int> knobCentre() { return { 30, 30 }; }
    static juce::Point<int> textCentre() { return { 30, 80 }; }

    std::unique_ptr<PluginCore> core;
    std::unique_ptr<OwningEditor> editor;
    std::unique_ptr<editortest::EditorWindow> window;
    WexRotary* knob = nullptr;
    int boundParameter = tune;
    GestureLog gestures;
    bool listening = false;
};
} // namespace rotarytest
