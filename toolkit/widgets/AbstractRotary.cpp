/*
 * Implements a ranged numeric control in which every value change goes through setValueSnapped.
 * That method rejects non-finite input, snaps, stores, notifies, and then refreshes the optional
 * text editor. Pointer, wheel, key and text gestures each bracket their changes with
 * rotaryDragStarted and rotaryDragEnded. A pointer drag keeps a DragState from the press until
 * endDrag, which release, hiding, disabling and destruction all reach. Listener calls may delete
 * the control, so SafePointer checks follow them. The text editor is created lazily by resized or
 * setTextEditorBounds, and typed text is applied only on return or focus loss.
 */
#include "toolkit/widgets/AbstractRotary.h"

#include "core/util/NumberMath.h"
#include "toolkit/controls/StyledTextEditor.h"
#include "toolkit/keyboard/Shortcuts.h"

#include <cmath>

AbstractRotary::AbstractRotary (LexicalConverter<double>* c) : converter (c)
{
    capture.reset();
    // Keyboard focus is what lets the arrow keys reach keyPressed.
    setWantsKeyboardFocus (true);
}

AbstractRotary::~AbstractRotary()
{
    // A listener that was told a gesture began is told it ended, even when the control goes away
    // in the middle of a drag.
    endDrag();

    // The editor stops reporting to this control before it is destroyed, the same order resized
    // uses.
    if (textEditor != nullptr)
        textEditor->removeListener (this);

    textEditor.reset();
}

//==============================================================================
void AbstractRotary::setValueSnapped (double newValue, int mode, bool notify)
{
    // NaN and infinities are dropped before snapping, leaving the value and listeners untouched.
    if (! std::isfinite (newValue))
        return;

    // Only snap mode 1 passes the interval to snapToInterval; any other mode passes 0.0, keeping
    // only the range.
    const double v = snapToInterval (newValue, minimum, maximum, mode == 1 ? interval : 0.0);

    // An unchanged result returns early, so no listener call, text refresh or repaint happens. A
    // drag that stays on one step sends one change, not one per event.
    if (v == value)
        return;

    value = v;

    if (notify)
        listeners.call (&Listener::rotaryValueChanged, this, v);

    updateTextEditor();
    repaint();
}

void AbstractRotary::setValue (double newValue, bool notify) { setValueSnapped (newValue, snapMode, notify); }

void AbstractRotary::reapply (bool notify)
{
    // Re-snaps the stored value under the new limits, interval or mode. The repaint runs even when
    // setValueSnapped returned early because the value did not move.
    setValueSnapped (value, snapMode, notify);
    repaint();
}

void AbstractRotary::setMinimum (double newMinimum, bool notify)
{
    if (newMinimum == minimum)
        return;

    minimum = newMinimum;
    reapply (notify);
}

void AbstractRotary::setMaximum (double newMaximum, bool notify)
{
    if (newMaximum == maximum)
        return;

    maximum = newMaximum;
    reapply (notify);
}

void AbstractRotary::setInterval (double newInterval, bool notify)
{
    // The condition is written as a negation so that NaN, for which every comparison is false, is
    // rejected along with negative intervals.
    if (! (newInterval >= 0.0) || newInterval == interval)
        return;

    interval = newInterval;
    reapply (notify);
}

void AbstractRotary::setSnapMode (int mode, bool notify)
{
    if (mode == snapMode)
        return;

    snapMode = mode;
    reapply (notify);
}

void AbstractRotary::setDefaultValue (std::optional<double> newDefault)
{
    if (newDefault == defaultValue)
        return;

    // Only the look changes; the value stays where it is until a reset gesture applies the
    // default.
    defaultValue = newDefault;
    repaint();
}

std::optional<double> AbstractRotary::snappedDefault() const
{
    if (! defaultValue.has_value())
        return std::nullopt;

    // Snapped on every call with the current limits and snap mode, so changing the range also
    // moves the target of Ctrl-click and double click.
    return snapToInterval (*defaultValue, minimum, maximum, snapMode == 1 ? interval : 0.0);
}

std::optional<double> AbstractRotary::getDefaultValue() const { return snappedDefault(); }

juce::String AbstractRotary::getValueText() const
{
    // Without a converter the text is empty, and commitText never applies anything.
    return converter != nullptr ? converter->toText (value) : juce::String();
}

//==============================================================================
void AbstractRotary::setOrientation (int newOrientation)
{
    if (newOrientation != orientation)
    {
        orientation = newOrientation;
        repaint();
    }
}

void AbstractRotary::setHitMargin (int margin)
{
    if (margin != hitMargin)
    {
        hitMargin = margin;
        repaint();
    }
}

void AbstractRotary::setForegroundShown (bool shown)
{
    if (shown != foregroundShown)
    {
        foregroundShown = shown;
        repaint();
    }
}

void AbstractRotary::setForegroundArea (juce::Rectangle<int> area)
{
    if (area != foregroundArea)
    {
        foregroundArea = area;

        // paint draws the foreground only while it is shown, so moving a hidden area needs no
        // repaint.
        if (foregroundShown)
            repaint();
    }
}

void AbstractRotary::setTextEditable (bool editable)
{
    textEditable = editable;

    if (textEditor != nullptr)
        textEditor->setReadOnly (! editable);
}

void AbstractRotary::setEscapeAndReturnKeysConsumed (bool consumed)
{
    escapeAndReturnConsumed = consumed;

    if (textEditor != nullptr)
        textEditor->setEscapeAndReturnKeysConsumed (consumed);
}

// hasKeyboardFocus(false) counts only this component, so focus inside the text editor does not
// show the mark, and neither does focus from a click or from code.
bool AbstractRotary::isShowingFocus() const { return focusedByTab && isEnabled() && hasKeyboardFocus (false); }

bool AbstractRotary::isInForegroundArea (juce::Point<int> point) const
{
    if (! foregroundShown)
        return false;

    const auto grown = foregroundArea.expanded (hitMargin);
    // Width and height are clamped at zero, so a negative margin larger than half the area leaves
    // a rectangle that contains no point. Example: a 10-pixel-wide area with margin -6 yields
    // width 0.
    const juce::Rectangle<int> area (grown.getX(), grown.getY(), std::max (0, grown.getWidth()),
                                     std::max (0, grown.getHeight()));
    return area.contains (point);
}

//==============================================================================
void AbstractRotary::setTextEntryEnabled (bool enabled)
{
    if (enabled == textEntryEnabled)
        return;

    textEntryEnabled = enabled;
    // resized creates or destroys the editor to match the flag.
    resized();
}

void AbstractRotary::setTextEditorBounds (juce::Rectangle<int> bounds)
{
    if (bounds == textEditorBounds)
        return;

    textEditorBounds = bounds;

    if (textEntryEnabled)
    {
        // Created here so the new bounds reach the editor at once; resized is what adds it as a
        // child.
        makeTextEditor();
        textEditor->setBounds (textEditorBounds);
    }
}

void AbstractRotary::resized()
{
    if (textEntryEnabled)
    {
        // Created on first need, then added and placed on every layout.
        makeTextEditor();
        addAndMakeVisible (*textEditor);
        textEditor->setBounds (textEditorBounds);
    }
    else if (textEditor != nullptr)
    {
        // Detached before destruction, matching the destructor.
        textEditor->removeListener (this);
        textEditor.reset();
    }
}

juce::TextEditor* AbstractRotary::createTextEditor() { return brel::StyledTextEditor::create(); }

void AbstractRotary::makeTextEditor()
{
    if (textEditor != nullptr)
        return;

    // createTextEditor is virtual so subclasses can supply their own editor; the rotary owns
    // whatever it returns.
    textEditor.reset (createTextEditor());
    textEditor->setPopupMenuEnabled (false);
    textEditor->setEscapeAndReturnKeysConsumed (escapeAndReturnConsumed);
    textEditor->setSelectAllWhenFocused (true);
    textEditor->setReadOnly (! textEditable);
    // Passing false sends no change message, so textEdited stays false until the user types.
    textEditor->setText (getValueText(), false);
    textEditor->addListener (this);
    textEdited = false;
}

void AbstractRotary::updateTextEditor()
{
    if (textEditor != nullptr)
    {
        // This also sends no change message, and clearing textEdited means the shown text no
        // longer counts as pending input.
        textEditor->setText (getValueText(), false);
        textEdited = false;
    }
}

void AbstractRotary::commitText (const juce::String& text)
{
    if (textEditable && converter != nullptr)
    {
        // Text that fails to parse, or any text while not editable or without a converter, skips
        // this block; the editor then falls back to the current value's text.
        if (const auto parsed = converter->fromText (text))
        {
            // A typed value is reported as one gesture. Any listener call may delete this control,
            // so the SafePointer is checked after each one, and nothing touches members once it is
            // null.
            juce::Component::SafePointer<AbstractRotary> safe (this);
            listeners.call (&Listener::rotaryDragStarted, this);

            if (safe == nullptr)
                return;

            // An unchanged value still sends start and end, with no change message between them.
            setValueSnapped (*parsed, snapMode, true);

            if (safe == nullptr)
                return;

            listeners.call (&Listener::rotaryDragEnded, this);

            if (safe == nullptr)
                return;
        }
    }

    // Replaces the typed text with the stored, snapped value.
    updateTextEditor();
}

void AbstractRotary::commitPendingText()
{
    // Does nothing unless text was typed since the editor was last set.
    if (textEditor != nullptr && textEdited)
        commitText (textEditor->getText());
}

void AbstractRotary::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    juce::Component::SafePointer<AbstractRotary> safe (this);
    commitText (editor.getText());

    // A listener may have turned text entry off during the commit, so the editor pointer is
    // checked again.
    if (safe != nullptr && textEditor != nullptr)
        textEditor->moveCaretToEnd();
}

void AbstractRotary::textEditorFocusLost (juce::TextEditor& editor)
{
    juce::Component::SafePointer<AbstractRotary> safe (this);
    commitText (editor.getText());

    if (safe != nullptr && textEditor != nullptr)
    {
        // Collapses the select-all highlight to the caret, so the unfocused editor shows no
        // selection.
        const int caret = textEditor->getCaretPosition();
        textEditor->setHighlightedRegion ({ caret, caret });
    }
}

void AbstractRotary::textEditorTextChanged (juce::TextEditor&) { textEdited = true; }

//==============================================================================
void AbstractRotary::paint (juce::Graphics& g)
{
    paintBackground (g);

    if (foregroundShown)
        paintForeground (g);
}

double AbstractRotary::valueAt (juce::Point<int> point) const
{
    const double range = maximum - minimum;

    // Orientation 1 maps the foreground width, left to right, onto minimum to maximum. Every other
    // orientation maps the height bottom to top.
    if (orientation == 1)
    {
        // A track without length has no inner positions: the pointer is either before it or past it.
        if (foregroundArea.getWidth() <= 0)
            return point.x > foregroundArea.getX() ? maximum : minimum;

        // Not clamped: a pointer outside the track gives a value outside the range, which is left
        // for setValueSnapped to handle.
        return minimum + range * (point.x - foregroundArea.getX()) / static_cast<double> (foregroundArea.getWidth());
    }

    if (foregroundArea.getHeight() <= 0)
        return point.y < foregroundArea.getY() ? maximum : minimum;

    // Example: area y 10, height 100, range 0 to 1, pointer y 35 gives 1 - 25/100 = 0.75.
    return minimum +
        range * (1.0 - (point.y - foregroundArea.getY()) / static_cast<double> (foregroundArea.getHeight()));
}

void AbstractRotary::mouseDown (const juce::MouseEvent& e)
{
    // The pointer is captured before the button check, so a non-left press still holds the capture
    // until its release.
    if (! capture.capture (e))
        return;

    if (! e.mods.isLeftButtonDown())
        return;

    juce::Component::SafePointer<AbstractRotary> safe (this);

    // Ctrl-click resets to the snapped default; with no default set, only rotaryDragEnded is sent.
    if (e.mods.isCtrlDown())
    {
        if (const auto target = snappedDefault())
            setValueSnapped (*target, snapMode, true);

        if (safe != nullptr)
            listeners.call (&Listener::rotaryDragEnded, this);

        return;
    }

    // Presses outside the grown foreground area start no gesture and leave drag null, so mouseDrag
    // ignores them.
    if (! isInForegroundArea (e.getPosition()))
        return;

    listeners.call (&Listener::rotaryDragStarted, this);

    if (safe == nullptr)
        return;

    // The drag state exists from here on, so that the gesture is closed however it ends.
    drag = std::make_unique<DragState>();
    drag->value = value;
    // Orientation 0 tracks y; every other orientation tracks x.
    drag->last = orientation != 0 ? e.x : e.y;

    if (dragMode == 1)
    {
        // Drag mode 1 jumps to the pointer, snapping to the interval unless Shift selects the
        // configured snap mode.
        setValueSnapped (valueAt (e.getPosition()), e.mods.isShiftDown() ? snapMode : 1, true);

        // A listener may have deleted the control or ended the drag, for example by hiding it.
        if (safe == nullptr || drag == nullptr)
            return;
    }

    // Relative movement starts from the value as stored after snapping, not from the raw pointer
    // value.
    drag->value = value;
}

void AbstractRotary::mouseDrag (const juce::MouseEvent& e)
{
    // Only the pointer that pressed moves the value, and only after a press that began a drag.
    if (! capture.isHeldBy (e) || drag == nullptr)
        return;

    const bool fine = e.mods.isShiftDown();

    // Shift in drag mode 1 switches from jumping to fine relative movement.
    if (dragMode == 1 && ! fine)
    {
        drag->value = valueAt (e.getPosition());
        drag->last = orientation == 1 ? e.x : e.y;
        setValueSnapped (drag->value, 1, true);
        return;
    }

    int delta = 0;

    // Orientation 0: moving down lowers the value. Orientation 1: moving right raises it. Any
    // other value: moving right lowers it.
    if (orientation == 0)
    {
        delta = e.y - drag->last;
        drag->last = e.y;
    }
    else if (orientation == 1)
    {
        delta = drag->last - e.x;
        drag->last = e.x;
    }
    else
    {
        delta = e.x - drag->last;
        drag->last = e.x;
    }

    const double factor = fine ? fineFactor : 1.0;
    // drag->value accumulates unsnapped, so small moves add up across events even when each one
    // snaps to the same step. Example: range 0 to 1, dragDistance 150, 15 pixels up gives delta
    // -15 and +0.1; with Shift and fineFactor 50 it gives +0.002.
    drag->value -= (maximum - minimum) * delta / (factor * dragDistance);
    // Coarse drags always snap to the interval; fine drags use the configured snap mode.
    setValueSnapped (drag->value, fine ? snapMode : 1, true);
}

void AbstractRotary::mouseUp (const juce::MouseEvent& e)
{
    // release returns true only for the pointer that held the capture, so other pointers' releases
    // leave the drag running.
    if (capture.release (e))
        endDrag();
}

void AbstractRotary::endDrag()
{
    if (drag == nullptr)
        return;

    // Cleared before notifying, so a listener that hides or disables the control re-enters endDrag
    // harmlessly and rotaryDragEnded goes out once.
    drag.reset();
    listeners.call (&Listener::rotaryDragEnded, this);
}

void AbstractRotary::visibilityChanged()
{
    // A hidden or disabled control may never see the release, so its gesture ends here.
    if (! isVisible())
    {
        capture.reset();
        endDrag();
    }
}

void AbstractRotary::enablementChanged()
{
    if (! isEnabled())
    {
        // Disabling ends the gesture the same way hiding does.
        capture.reset();
        endDrag();
    }

    repaint();
}

void AbstractRotary::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    juce::Component::SafePointer<AbstractRotary> safe (this);

    // The same reset as Ctrl-click.
    if (const auto target = snappedDefault())
        setValueSnapped (*target, snapMode, true);

    if (safe != nullptr)
        listeners.call (&Listener::rotaryDragEnded, this);
}

void AbstractRotary::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! wheelEnabled)
    {
        // The base class passes the event on to the parent, so an enclosing view can scroll
        // instead.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    juce::Component::SafePointer<AbstractRotary> safe (this);
    listeners.call (&Listener::rotaryDragStarted, this);

    if (safe == nullptr)
        return;

    const double divisor = e.mods.isShiftDown() ? dragDistance * fineFactor : dragDistance;
    const double d = wheel.deltaY / divisor;
    double target = value;

    // With an interval, each wheel event moves exactly one interval in the direction of its sign,
    // whatever its size. A zero delta still sends start and end.
    if (interval > 0.0)
    {
        if (d > 0.0)
            target += interval;
        else if (d < 0.0)
            target -= interval;
    }
    else
    {
        // Without an interval the move is proportional. Example: range 1, dragDistance 150, deltaY
        // 0.1 gives 40 × 0.1 / 150 ≈ 0.027; with Shift and fineFactor 50, about 0.00053.
        target += (maximum - minimum) * 40.0 * d;
    }

    // Wheel changes always snap to the interval, whatever the snap mode.
    setValueSnapped (target, 1, true);

    if (safe != nullptr)
        listeners.call (&Listener::rotaryDragEnded, this);
}

void AbstractRotary::step (int steps)
{
    juce::Component::SafePointer<AbstractRotary> safe (this);
    listeners.call (&Listener::rotaryDragStarted, this);

    if (safe == nullptr)
        return;

    // One step is the interval, or 4% of the range when there is none: a range of 0 to 10 steps by
    // 0.4.
    const double size = interval > 0.0 ? interval : 0.04 * (maximum - minimum);
    setValueSnapped (value + steps * size, 1, true);

    if (safe != nullptr)
        listeners.call (&Listener::rotaryDragEnded, this);
}

bool AbstractRotary::keyPressed (const juce::KeyPress& key)
{
    // Down and left lower the value, up and right raise it. Other keys return false and travel on
    // to the parent.
    if (keyboard::isDown (key) || keyboard::isLeft (key))
    {
        step (-1);
        return true;
    }

    if (keyboard::isUp (key) || keyboard::isRight (key))
    {
        step (1);
        return true;
    }

    return false;
}

void AbstractRotary::focusGained (FocusChangeType cause)
{
    // Remembered so that isShowingFocus shows the focus mark only for keyboard navigation.
    focusedByTab = cause == focusChangedByTabKey;
    repaint();
}

// focusedByTab is left as is; isShowingFocus also requires current focus, so the mark still goes
// away.
void AbstractRotary::focusLost (FocusChangeType) { repaint(); }
