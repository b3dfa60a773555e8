#pragma once

#include "toolkit/widgets/PointerCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brel
{
/** The base of the library's buttons: three visual states, a one-pointer hold from press to
    release, activation by the Return key and a focus mark shown only when the focus came by Tab.
    Subclasses draw the states and react to the press, click and release hooks. [message thread] */
class Button : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum State
    {
        normal = 0,
        over = 1,
        down = 2
    };

    Button();
    ~Button() override = default;

    State getState() const noexcept { return state; }
    void setState (State newState);

    /** Down when pressed and not blocked by a modal component, else over or normal; always
        normal while disabled. */
    void updateState (bool isDown, bool isOver);

    /** Whether the point lies in the bounds, on the shape, and is not blocked by a modal box. */
    bool isInside (juce::Point<int> point);

    /** True while the button has the focus, is enabled and the focus last came by the Tab key. */
    bool isShowingFocus() const;

    void paintFocusBackground (juce::Graphics& g) const;

    virtual bool isOverShape (juce::Point<int> point);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    /** The left button went down inside the button. */
    virtual void pressed() {}

    /** A click completed, by the mouse or by the Return key. */
    virtual void clicked() {}

    /** The left button came up after a press, inside or not. */
    virtual void released() {}

    PointerCapture& getPointerCapture() noexcept { return capture; }

private:
    void hover (juce::Point<int> position);

    State state = normal;
    bool focusedByTab = false;
    PointerCapture capture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};
} // namespace brel
