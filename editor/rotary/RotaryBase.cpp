#include "editor/rotary/RotaryBase.h"

#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/undo/AbstractAction.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/ParamChangeAction.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Drag rates per pixel, as multiples of the drag sensitivity. */
constexpr float coarseDragRate = 75.0f;
constexpr float fineSteppedDragRate = 5.0f;
constexpr float fineFreeDragRate = 1.0f;

/** Wheel rates per unit of the wheel's vertical delta. */
constexpr float coarseWheelRate = 0.3f;
constexpr float fineWheelRate = 0.02f;

/** A press on the value text that moves further than this is no click on it any more. */
constexpr int valueTextClickSlop = 2;

float clampUnit (float x) { return juce::jlimit (0.0f, 1.0f, x); }
} // namespace

RotaryBase::RotaryBase() = default;

RotaryBase::~RotaryBase()
{
    // The knob may go while its button is still down (the editor closes, the panel holding it is
    // rebuilt): the host must still see the end of the gesture it was shown the start of, and the
    // values already sent belong in the undo history.
    if (dragging)
        endDrag (isParameterLocked());
}

//==============================================================================
void RotaryBase::setKnobBounds (juce::Rectangle<int> bounds)
{
    if (bounds == knobBounds)
        return;

    knobBounds = bounds;
    repaint();
}

void RotaryBase::setValueTextBounds (juce::Rectangle<int> bounds)
{
    if (bounds == valueTextBounds)
        return;

    valueTextBounds = bounds;
    repaint();
}

void RotaryBase::setValueTextColour (juce::Colour colour)
{
    if (colour == valueTextColour)
        return;

    valueTextColour = colour;
    repaint (valueTextBounds);
}

void RotaryBase::setValueTextFont (const juce::Font& font)
{
    if (font == valueTextFont)
        return;

    valueTextFont = font;
    repaint (valueTextBounds);
}

void RotaryBase::setNumSteps (std::optional<int> steps)
{
    // One step would divide by zero; it is taken as no quantisation.
    if (steps && *steps >= 2)
    {
        numSteps = steps;
        setShownValue (quantise (value));
    }
    else
    {
        numSteps.reset();
    }

    dragValue = value;
}

void RotaryBase::setEditorCustomiser (std::function<void (juce::TextEditor&)> customiser)
{
    editorCustomiser = std::move (customiser);
}

bool RotaryBase::valueTextContains (juce::Point<int> point) const noexcept
{
    return point.x >= valueTextBounds.getX() && point.y >= valueTextBounds.getY() &&
        point.x < valueTextBounds.getX() + valueTextBounds.getWidth() &&
        point.y < valueTextBounds.getY() + valueTextBounds.getHeight();
}

bool RotaryBase::isOverValueText (juce::Point<int> point) const noexcept
{
    return valueTextShown && valueTextContains (point);
}

//==============================================================================
float RotaryBase::quantise (float x) const
{
    if (! numSteps)
        return x;

    const auto n = *numSteps;
    const float scaled = x * static_cast<float> (n);
    const auto step = std::min (n - 1, static_cast<int> (scaled));
    return static_cast<float> (step) / static_cast<float> (n - 1);
}

float RotaryBase::findNearestDetent (float x) const
{
    if (detents.empty())
        return x;

    const auto upper = std::lower_bound (detents.begin(), detents.end(), x);

    if (upper == detents.begin())
        return *upper;

    if (upper == detents.end())
        return detents.back();

    const auto lower = *(upper - 1);
    return (x - lower) > (*upper - x) ? *upper : lower;
}

float RotaryBase::snapValue (float x, bool fine) const
{
    if (numSteps)
        return quantise (x);

    if (fine)
        return x;

    if (snapMode == nearestDetent)
        return findNearestDetent (x);

    if (snapMode == detentWithinTolerance)
    {
        for (const auto d : detents)
            if (d - snapTolerance <= x && x <= d + snapTolerance)
                return d;
    }

    return x;
}

//==============================================================================
void RotaryBase::mouseMove (const juce::MouseEvent& e)
{
    if (isParameterLocked())
        return;

    setMouseCursor (isOverValueText (e.getPosition()) ? juce::MouseCursor::IBeamCursor
                                                      : juce::MouseCursor::NormalCursor);
}

void RotaryBase::mouseDown (const juce::MouseEvent& e)
{
    if (isParameterLocked() || ! e.mods.isLeftButtonDown())
        return;

    // The same pointer pressing again means its release never reached this knob (a modal
    // component or another window took it): that press is over, and holding on to it would leave
    // the knob deaf to this pointer for good.
    if (pressSource.isHeldBy (e))
    {
        if (dragging)
            endDrag (false);

        pressedOnValueText = false;
        pressSource.reset();
    }

    if (! pressSource.capture (e))
        return;

    valueEditor.cancel();

    const bool reset = e.mods.isCtrlDown();

    if (reset)
    {
        pressedOnValueText = false;
        dragging = false;
    }
    else
    {
        pressedOnValueText = isOverValueText (e.getPosition());
        dragging = ! pressedOnValueText;
    }

    dragValue = valueAtPress = value;
    lastDragY = e.getScreenY();

    if (! pressedOnValueText)
        beginGesture();

    if (reset)
    {
        if (auto* reader = getParameterReader(); reader != nullptr && getParameterIndex() >= 0)
            setShownValue (reader->getDefaultValue (getParameterIndex()));

        sendValue (value);
        endGesture();
    }
}

void RotaryBase::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressSource.isHeldBy (e))
        return;

    const auto screenY = e.getScreenY();

    // While locked the pointer's travel is not an edit; following it keeps the knob from jumping
    // by that distance when the lock goes during the same drag.
    if (isParameterLocked())
    {
        lastDragY = screenY;
        return;
    }

    if (pressedOnValueText && e.getDistanceFromDragStart() > valueTextClickSlop)
        pressedOnValueText = false;

    if (! dragging)
        return;

    const auto delta = static_cast<float> (lastDragY - screenY);
    lastDragY = screenY;

    const bool fine = e.mods.isShiftDown();
    const bool snapping = numSteps.has_value() || snapMode == nearestDetent || snapMode == detentWithinTolerance;
    const auto base = snapping ? dragValue : value;
    const auto rate = dragSensitivity * (fine ? (snapping ? fineSteppedDragRate : fineFreeDragRate) : coarseDragRate);

    dragValue = clampUnit (base + delta * rate);
    value = snapValue (dragValue, fine);
    sendValue (value);
    repaint();
}

void RotaryBase::mouseUp (const juce::MouseEvent& e)
{
    // The release is taken even while the parameter is locked: the press it ends opened a gesture
    // that must be closed, and the knob must be free for the next press.
    if (! pressSource.release (e))
        return;

    const bool locked = isParameterLocked();
    const bool openEditor = ! dragging && ! locked && pressedOnValueText && isOverValueText (e.getPosition());
    pressedOnValueText = false;

    if (dragging)
        endDrag (locked);
    else if (openEditor)
        showValueEditor();
}

void RotaryBase::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isParameterLocked())
        return;

    valueEditor.cancel();

    const bool ownGesture = ! dragging;

    if (ownGesture)
    {
        beginGesture();
        valueAtPress = value;
    }

    const bool fine = e.mods.isShiftDown();
    const auto step = wheel.deltaY * (fine ? fineWheelRate : coarseWheelRate);
    const auto base = (numSteps.has_value() || snapMode != noSnap) ? dragValue : value;

    dragValue = clampUnit (base + step);
    value = snapValue (dragValue, fine);
    repaint();
    sendValue (value);

    if (ownGesture)
    {
        endGesture();
        recordChange();
    }
}

void RotaryBase::paint (juce::Graphics& g) { paintValueText (g); }

void RotaryBase::paintValueText (juce::Graphics& g)
{
    if (! valueTextShown)
        return;

    g.setColour (valueTextColour);
    g.setFont (valueTextFont);
    g.drawText (valueText(), valueTextBounds, juce::Justification::centred, false);
}

//==============================================================================
void RotaryBase::showValueEditor()
{
    if (isParameterLocked())
        return;

    // The typed value's undo step starts from what the knob shows now.
    valueAtPress = value;
    valueEditor.show (valueText(), valueTextBounds, false, this, true, {});

    if (auto* editor = valueEditor.getTextEditor())
    {
        if (editorCustomiser)
            editorCustomiser (*editor);

        editor->setJustification (juce::Justification::centred);
        editor->applyFontToAllText (valueTextFont);
    }
}

void RotaryBase::init()
{
    if (auto* reader = getParameterReader(); reader != nullptr && getParameterIndex() >= 0)
        value = dragValue = quantise (clampUnit (reader->getValue (getParameterIndex())));
}

void RotaryBase::parameterChanged (int index, float normalisedValue)
{
    if (index != getParameterIndex())
        return;

    valueEditor.cancel();
    setShownValue (quantise (clampUnit (normalisedValue)));
}

juce::String RotaryBase::valueText()
{
    if (auto* reader = getParameterReader(); reader != nullptr && getParameterIndex() >= 0)
        return reader->getDisplayText (getParameterIndex());

    return {};
}

void RotaryBase::textEntered (InlineEditor*, bool changed, juce::String text)
{
    // A lock that came while the editor was open leaves the parameter as it is; an undo step
    // for a change the parameter refused would undo nothing.
    if (! changed || isParameterLocked())
        return;

    auto* reader = getParameterReader();
    auto* handler = getActionHandler();
    const auto index = getParameterIndex();

    if (reader == nullptr || index < 0)
        return;

    const auto typed = reader->getValueForText (index, text);

    if (! std::isfinite (typed))
        return;

    setShownValue (quantise (clampUnit (typed)));

    if (handler != nullptr)
        if (auto action = makeChangeAction (index, valueAtPress, value))
            handler->performAction (std::move (action), true);
}

std::shared_ptr<AbstractAction> RotaryBase::makeChangeAction (int index, float oldValue, float newValue)
{
    if (auto* changer = getParameterChanger())
        return makeParamChangeAction (*changer, index, oldValue, newValue);

    return nullptr;
}

//==============================================================================
bool RotaryBase::isParameterLocked()
{
    auto* reader = getParameterReader();
    return reader != nullptr && getParameterIndex() >= 0 && reader->isLocked (getParameterIndex());
}

void RotaryBase::setShownValue (float newValue)
{
    if (newValue == value)
        return;

    value = newValue;
    repaint();
}

void RotaryBase::endDrag (bool locked)
{
    dragging = false;
    endGesture();

    if (! locked || value != valueAtPress)
        recordChange();
}

void RotaryBase::sendValue (float normalisedValue)
{
    if (auto* changer = getParameterChanger(); changer != nullptr && getParameterIndex() >= 0)
        changer->setValueNotifyingHost (getParameterIndex(), normalisedValue);
}

void RotaryBase::beginGesture()
{
    if (auto* changer = getParameterChanger(); changer != nullptr && getParameterIndex() >= 0)
        changer->beginChangeGesture (getParameterIndex());
}

void RotaryBase::endGesture()
{
    if (auto* changer = getParameterChanger(); changer != nullptr && getParameterIndex() >= 0)
        changer->endChangeGesture (getParameterIndex());
}

void RotaryBase::recordChange()
{
    auto* handler = getActionHandler();

    if (handler == nullptr || getParameterIndex() < 0)
        return;

    if (auto action = makeChangeAction (getParameterIndex(), valueAtPress, value))
        handler->addAction (std::move (action), true);
}
