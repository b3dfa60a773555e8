#pragma once

#include "core/midi/MidiMappings.h"
#include "toolkit/perframe/PerFrame.h"
#include "toolkit/widgets/PushButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class ActionHandler;

namespace keyboard
{
class Shortcuts;
}

namespace brel
{
class SvgPushButton;
}

/**
    The MIDI-learn overlay of an editor: while learning is on, each registered control is covered
    by a translucent reticle that shows the controller mapped to its parameter. Clicking a reticle
    makes its parameter the learn target; a mapped reticle offers a delete button (and the
    "edit--delete" key) that removes the mapping as one undoable action.

    The manager only shows and hides the reticles. Each reticle is a child of the component it was
    added to and is deleted with that component's children, so the manager keeps weak references
    and may be destroyed before or after its reticles. Every service passed in must outlive the
    manager and all reticles. Message thread only.
*/
class MidiReticles : public MidiMappings::Listener
{
public:
    class MidiReticle;

    MidiReticles (MidiMappings& mappings, PerFrame& perFrame, ActionHandler& actionHandler,
                  keyboard::Shortcuts& shortcuts, juce::Colour reticleColour);
    ~MidiReticles() override;

    MidiReticles (const MidiReticles&) = delete;
    MidiReticles& operator= (const MidiReticles&) = delete;

    /** Creates a reticle for the parameter as a hidden child of the parent and shows it at once
        when learning is on and the control is null or showing. The caller sets its bounds,
        normally those of the control. The parent owns the reticle. */
    MidiReticle* add (juce::Component& parent, int parameterIndex, juce::Component* control);

    /** While learning is on, shows exactly the reticles whose control is null or showing. Call it
        after anything that shows or hides controls (layout, tab changes, document loads). */
    void refreshVisibility();

    /** The reticles still alive, in the order they were added. */
    std::vector<MidiReticle*> getReticles() const;

    // MidiMappings::Listener
    void learningStarted() override;
    void learningStopped() override;
    void learnTargetChanged (int index) override;
    void mappingSet (const MidiMappings::Mapping& mapping, int index) override;
    void mappingRemoved (int index) override;

private:
    void dropDeletedReticles();

    MidiMappings& mappings;
    PerFrame& perFrame;
    std::vector<juce::Component::SafePointer<MidiReticle>> reticles;
    ActionHandler& actionHandler;
    keyboard::Shortcuts& shortcuts;
    const juce::Colour reticleColour;
};

/**
    The cover of one control. Hidden while learning is off; visible and unmapped; visible and
    mapped (label and delete button); or the learn target (pulsing outline and spinner).
*/
class MidiReticles::MidiReticle : public juce::Component,
                                  public MidiMappings::Listener,
                                  public brel::PushButton::Listener,
                                  public PerFrame::Listener,
                                  public juce::SettableTooltipClient
{
public:
    /** The command message that removes the mapping. */
    static constexpr int deleteMappingCommand = 1;

    /** Registers with the mappings and the per-frame list until destroyed. A null control stands
        for a parameter that no single component shows; the reticle then follows learning only. */
    MidiReticle (MidiMappings& mappings, PerFrame& perFrame, ActionHandler& actionHandler,
                 keyboard::Shortcuts& shortcuts, juce::Colour reticleColour, int parameterIndex,
                 juce::Component* control);
    ~MidiReticle() override;

    MidiReticle (const MidiReticle&) = delete;
    MidiReticle& operator= (const MidiReticle&) = delete;

    int getParameterIndex() const noexcept { return parameterIndex; }
    bool isTarget() const noexcept { return isLearnTarget; }
    const std::optional<MidiMappings::Mapping>& getMapping() const noexcept { return mapping; }
    int getFrameCount() const noexcept { return frameCount; }
    /** The covered control; null when none was given or it was deleted since. */
    juce::Component* getControl() const noexcept { return control.getComponent(); }
    /** Whether the reticle should show while learning: no control was given, or it is showing. */
    bool wantsToBeVisible() const;
    brel::SvgPushButton* getDeleteButton() const noexcept { return deleteButton.get(); }
    juce::Component* getSpinner() const noexcept { return spinner.get(); }
    /** The label the reticle draws now: empty for the learn target or an unmapped parameter. */
    juce::String getLabelText() const;

    /** Creates the children the current state asks for: the delete button when mapped, the
        spinner when this is the learn target. */
    void updateChildren();

    // juce::Component
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    // PerFrame::Listener
    void onFrame() override;

    // MidiMappings::Listener
    void learningStarted() override;
    void learningStopped() override;
    void learnTargetChanged (int index) override;
    void mappingSet (const MidiMappings::Mapping& newMapping, int index) override;
    void mappingRemoved (int index) override;

    // brel::PushButton::Listener
    void pushButtonClicked (brel::PushButton* button) override;

private:
    class Spinner;

    void updateDeleteButton();
    void createSpinner();
    void removeMapping();

    MidiMappings* mappings;
    const int parameterIndex;
    bool isLearnTarget;
    std::optional<MidiMappings::Mapping> mapping;
    std::unique_ptr<brel::SvgPushButton> deleteButton;
    int frameCount = 0;
    PerFrame* perFrame;
    ActionHandler* actionHandler;
    keyboard::Shortcuts* shortcuts;
    const juce::Colour reticleColour;
    const bool hasControl;
    juce::Component::SafePointer<juce::Component> control;
    std::unique_ptr<juce::Component> spinner;

    JUCE_LEAK_DETECTOR (MidiReticle)
};

/** The tooltip of a mapped reticle, such as "Mapped to controller 7, omni channel". */
juce::String getMappingText (const MidiMappings::Mapping& mapping);

/** The label of a mapped reticle: the first of "CC7/CH3" (or "CC7/OMNI"), "7/3" (or "7/X") and
    "7" narrower than the limit in the font, else the last. */
juce::String chooseMappingLabel (const MidiMappings::Mapping& mapping, const juce::Font& font, float limit);
