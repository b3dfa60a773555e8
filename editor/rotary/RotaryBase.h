#pragma once

#include "core/params/UsesParameters.h"
#include "editor/text/InlineEditor.h"
#include "editor/widgets/ActionInvoker.h"
#include "editor/widgets/Widget.h"
#include "toolkit/widgets/PointerCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AbstractAction;

/**
    The parameter-bound knob of the editor. It shows its parameter's normalised value, changes it
    by vertical drag and by the mouse wheel, resets it to the default on a Ctrl-click, snaps values
    to steps or detents, draws the parameter's value text and opens an InlineEditor over that text
    for typed values.

    Edits reach the processor through the ParameterChanger: a drag opens a gesture at the press,
    sets values while it moves and closes the gesture at the release, and then records one undo
    step with ActionHandler::addAction (melding allowed, so quick successive edits become one step).
    Typed values go through ActionHandler::performAction instead, which brings its own gesture.
    A gesture that was opened is always closed: at the release wherever it happens, when the
    parameter was locked meanwhile, when the mouse-up never came, and when the knob is deleted.

    While the parameter is locked the knob ignores the user. It draws no knob itself; WexRotary
    does. Message thread only.
*/
class RotaryBase : public Widget, public InlineEditor::Listener, public ActionInvoker, public UsesParameters
{
public:
    /** Values of setSnapMode. */
    enum SnapMode
    {
        noSnap = 0,
        nearestDetent = 1,
        detentWithinTolerance = 2
    };

    RotaryBase();
    /** Closes an open value editor silently and ends a gesture still open, recording its edit. */
    ~RotaryBase() override;

    //==============================================================================
    // Configuration.
    void setKnobBounds (juce::Rectangle<int> bounds);
    void setValueTextBounds (juce::Rectangle<int> bounds);
    void setValueTextColour (juce::Colour colour);
    void setValueTextFont (const juce::Font& font);
    /** With a count, the value is quantised to that many equally spaced values (counts below 2
        quantise nothing); the shown value is quantised at once and the drag restarts from it. */
    void setNumSteps (std::optional<int> steps);
    void setSnapMode (int mode) noexcept { snapMode = mode; }
    void setSnapTolerance (float tolerance) noexcept { snapTolerance = tolerance; }
    void setDragSensitivity (float sensitivity) noexcept { dragSensitivity = sensitivity; }
    /** Snap mode 1 expects the detents in ascending order. */
    void addDetent (float detent) { detents.push_back (detent); }
    /** Called with the value editor's text editor each time it opens. */
    void setEditorCustomiser (std::function<void (juce::TextEditor&)> customiser);

    juce::Rectangle<int> getKnobBounds() const noexcept { return knobBounds; }
    juce::Rectangle<int> getValueTextBounds() const noexcept { return valueTextBounds; }
    juce::Colour getValueTextColour() const noexcept { return valueTextColour; }
    const juce::Font& getValueTextFont() const noexcept { return valueTextFont; }
    bool isValueTextShown() const noexcept { return valueTextShown; }
    std::optional<int> getNumSteps() const noexcept { return numSteps; }
    int getSnapMode() const noexcept { return snapMode; }
    float getSnapTolerance() const noexcept { return snapTolerance; }
    float getDragSensitivity() const noexcept { return dragSensitivity; }
    const std::vector<float>& getDetents() const noexcept { return detents; }

    /** Inside valueTextBounds (left and top edges included, right and bottom excluded). */
    bool valueTextContains (juce::Point<int> point) const noexcept;
    bool isOverValueText (juce::Point<int> point) const noexcept;

    //==============================================================================
    // State.
    /** The shown normalised value, the last one sent. */
    float getValue() const noexcept { return value; }
    /** The unsnapped value that drags and wheel steps accumulate. */
    float getDragValue() const noexcept { return dragValue; }
    bool isDragging() const noexcept { return dragging; }
    bool isPressedOnValueText() const noexcept { return pressedOnValueText; }
    /** The mouse input source holding the knob, -1 when none. */
    int getPressSource() const noexcept { return pressSource.getIndex(); }
    InlineEditor& getValueEditor() noexcept { return valueEditor; }

    /** The value after the steps, then (unless fine) the detents of the snap mode. */
    float snapValue (float x, bool fine) const;
    /** The detent nearest to x, a tie going to the lower one; x without detents. */
    float findNearestDetent (float x) const;

    /** Opens the value editor over the value text; nothing while the parameter is locked. */
    void showValueEditor();

    //==============================================================================
    // juce::Component
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    //==============================================================================
    /** Reads the parameter's value, quantised to the steps. */
    void init() override;
    /** A change made elsewhere: closes the value editor without applying it and shows the value
        quantised to the steps (detents are not applied); the drag value stays. */
    void parameterChanged (int index, float normalisedValue) override;
    /** The parameter's display text. */
    virtual juce::String valueText();
    /** Applies a changed typed value as one undo step. */
    void textEntered (InlineEditor* editor, bool changed, juce::String text) override;
    virtual std::shared_ptr<AbstractAction> makeChangeAction (int index, float oldValue, float newValue);

protected:
    /** The value text in its bounds, colour and font, centred, without ellipsis. */
    void paintValueText (juce::Graphics& g);

private:
    bool isParameterLocked();
    /** The quantisation of the steps alone. */
    float quantise (float x) const;
    void setShownValue (float newValue);
    /** Ends the drag gesture opened at the press and records its edit; a lock that arrived during
        the press keeps the undo step only when the value did change. */
    void endDrag (bool locked);
    void sendValue (float normalisedValue);
    void beginGesture();
    void endGesture();
    void recordChange();

    InlineEditor valueEditor { this };
    float value = 0.0f;
    float dragValue = 0.0f;
    bool dragging = false;
    int lastDragY = 0;
    float dragSensitivity = 0.0001f;
    std::optional<int> numSteps;
    int snapMode = noSnap;
    float snapTolerance = 0.025f;
    std::vector<float> detents;
    juce::Rectangle<int> knobBounds;
    bool valueTextShown = true;
    juce::Rectangle<int> valueTextBounds;
    juce::Colour valueTextColour;
    juce::Font valueTextFont;
    bool pressedOnValueText = false;
    PointerCapture pressSource;
    std::function<void (juce::TextEditor&)> editorCustomiser;
    float valueAtPress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (RotaryBase)
};
