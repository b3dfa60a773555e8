/*
 * Declares the rotary's state: range, value, optional default, interval and snap mode, the
 * settings that map pointer motion to values, an optional owned text editor, and a DragState that
 * exists only during a pointer drag. Setters that change the range, interval or snap mode re-snap
 * the stored value, while display setters only repaint. Subclasses supply painting through
 * paintBackground and paintForeground, and may replace the text editor through createTextEditor.
 */
#pragma once

#include "toolkit/widgets/LexicalConverter.h"
#include "toolkit/widgets/ListenerVector.h"
#include "toolkit/widgets/PointerCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** A continuous value in a range, changed by dragging, the wheel, the arrow keys or typed text, and
    reset to its default by Ctrl-click or double click. Each gesture that changes the value is
    reported between rotaryDragStarted and rotaryDragEnded, so that an owner can group its changes.
    Subclasses paint. [message thread] */
class AbstractRotary : public juce::Component, public juce::TextEditor::Listener, public juce::SettableTooltipClient
{
public:
    /* The rotary checks for its own deletion after each call into these. rotaryValueChanged fires
       only for values that really change, and only when notify is set. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void rotaryDragStarted (AbstractRotary*) {}
        virtual void rotaryValueChanged (AbstractRotary*, double /*value*/) {}
        virtual void rotaryDragEnded (AbstractRotary*) {}
    };

    /** The converter is not owned and may be null. */
    explicit AbstractRotary (LexicalConverter<double>* converter);
    ~AbstractRotary() override;

    /* Snap mode 1 applies the interval, while any other mode passes no interval; non-finite values
       are ignored. */
    void setValueSnapped (double value, int snapMode, bool notify);
    /* Uses the current snap mode. */
    void setValue (double value, bool notify);
    double getValue() const noexcept { return value; }
    /* Changing a limit re-snaps the current value and may notify. */
    void setMinimum (double minimum, bool notify);
    void setMaximum (double maximum, bool notify);
    double getMinimum() const noexcept { return minimum; }
    double getMaximum() const noexcept { return maximum; }
    /** Negative or NaN intervals are ignored. */
    void setInterval (double interval, bool notify);
    double getInterval() const noexcept { return interval; }
    /* Re-snaps the current value under the new mode. */
    void setSnapMode (int mode, bool notify);
    int getSnapMode() const noexcept { return snapMode; }
    void setDefaultValue (std::optional<double> value);
    /** The default snapped into the range (with the interval in snap mode 1). */
    std::optional<double> getDefaultValue() const;
    juce::String getValueText() const;

    /* In valueAt, 1 is horizontal and any other value is vertical; relative drags measure 0 along
       y and any other value along x. */
    void setOrientation (int orientation);
    int getOrientation() const noexcept { return orientation; }
    /* Grows the foreground area, or shrinks it when negative, for hit tests only. */
    void setHitMargin (int margin);
    int getHitMargin() const noexcept { return hitMargin; }
    /* Mode 1 jumps to the pointer position on press and during unshifted drags; other modes follow
       pointer motion relatively. */
    void setDragMode (int mode) noexcept { dragMode = mode; }
    int getDragMode() const noexcept { return dragMode; }
    void setWheelEnabled (bool enabled) noexcept { wheelEnabled = enabled; }
    bool isWheelEnabled() const noexcept { return wheelEnabled; }
    /* The pixels of motion that cross the whole range in a relative drag; wheel deltas are divided
       by it too. */
    void setDragDistance (double distance) noexcept { dragDistance = distance; }
    double getDragDistance() const noexcept { return dragDistance; }
    /* Shift divides drag and wheel speed by this factor. */
    void setFineFactor (double factor) noexcept { fineFactor = factor; }
    double getFineFactor() const noexcept { return fineFactor; }
    void setForegroundShown (bool shown);
    bool isForegroundShown() const noexcept { return foregroundShown; }
    /* Also the track that maps pointer positions to values in drag mode 1. */
    void setForegroundArea (juce::Rectangle<int> area);
    juce::Rectangle<int> getForegroundArea() const noexcept { return foregroundArea; }
    /* A read-only editor still shows the value, but commits are ignored while not editable. */
    void setTextEditable (bool editable);
    bool isTextEditable() const noexcept { return textEditable; }
    void setEscapeAndReturnKeysConsumed (bool consumed);
    bool areEscapeAndReturnKeysConsumed() const noexcept { return escapeAndReturnConsumed; }
    bool isShowingFocus() const;
    bool isInForegroundArea (juce::Point<int> point) const;
    bool isDragging() const noexcept { return drag != nullptr; }

    /* resized reads this flag to decide whether the editor exists. */
    void setTextEntryEnabled (bool enabled);
    bool isTextEntryEnabled() const noexcept { return textEntryEnabled; }
    void setTextEditorBounds (juce::Rectangle<int> bounds);
    juce::Rectangle<int> getTextEditorBounds() const noexcept { return textEditorBounds; }
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }
    /* Parses with the converter and applies the result as one gesture, then resets the editor text
       to the stored value. */
    void commitText (const juce::String& text);
    /* Commits only when the user has typed since the editor was last set. */
    void commitPendingText();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void visibilityChanged() override;
    void enablementChanged() override;

protected:
    /* paintForeground is called after paintBackground, and only while the foreground is shown. */
    virtual void paintBackground (juce::Graphics&) {}
    virtual void paintForeground (juce::Graphics&) {}
    /* Returns a new editor that the rotary takes ownership of. */
    virtual juce::TextEditor* createTextEditor();

    bool isFocusedByTab() const noexcept { return focusedByTab; }

private:
    /* Exists from an accepted press until endDrag. value holds the unsnapped running value, last
       the previous pointer coordinate. */
    struct DragState
    {
        double value;
        int last;
    };

    double valueAt (juce::Point<int> point) const;
    void reapply (bool notify);
    void step (int steps);
    void makeTextEditor();
    void updateTextEditor();
    void endDrag();
    std::optional<double> snappedDefault() const;

    /* May be null; then the text is empty and typed text is never applied. */
    LexicalConverter<double>* converter;
    std::unique_ptr<juce::TextEditor> textEditor;
    ListenerVector<Listener> listeners;
    PointerCapture capture;
    bool textEntryEnabled = true;
    juce::Rectangle<int> textEditorBounds;
    bool foregroundShown = true;
    juce::Rectangle<int> foregroundArea;
    double minimum = 0.0;
    double maximum = 1.0;
    double value = 0.0;
    /* Zero by default; nullopt makes reset gestures leave the value unchanged. */
    std::optional<double> defaultValue = 0.0;
    /* Zero means no step, so the wheel and keys use amounts proportional to the range. */
    double interval = 0.0;
    int orientation = 0;
    int dragMode = 0;
    int snapMode = 1;
    /* 150 pixels cross the full range; with fineFactor 50, a fine drag needs 7500. */
    double dragDistance = 150.0;
    double fineFactor = 50.0;
    std::unique_ptr<DragState> drag;
    int hitMargin = 0;
    bool textEditable = true;
    bool wheelEnabled = true;
    bool escapeAndReturnConsumed = true;
    /* Set by typing, and cleared whenever the editor text is set from the value. */
    bool textEdited = false;
    /* Records whether the last focus came from the Tab key. */
    bool focusedByTab = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractRotary)
};
